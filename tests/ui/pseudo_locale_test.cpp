// Every text a screen shows goes through the translator and has its German entry. A pseudo-translation
// marks each text it is asked for that the German catalogue holds in the room it is asked in
// ("⟦Start⟧"); every screen is then shown against localnet, at both widths, with the node's notices
// and the activity's outcomes, and the widget tree is read: what is left unmarked must be the
// user's own data (names, numbers, dates, codes, addresses) or one of the few texts that stay as
// they are (the product's name, "Mbps" and "ms").
#include "await.h"
#include "screen_fixture.h"

#include "app/app.h"
#include "core/navigation/navigator.h"
#include "core/overlay/loading_overlay.h"
#include "core/storage/storage_keys.h"
#include "core/network/address_policy.h"
#include "core/network/proxy_settings.h"
#include "core/platform/renderer_sandbox.h"
#include "feature/activity/activity_controller.h"
#include "feature/activity/activity_page.h"
#include "feature/dashboard/presentation/views/desktop_application_status.h"
#include "feature/dashboard/presentation/views/earning_container.h"
#include "feature/dashboard/presentation/views/mobile_dashboard_view.h"
#include "feature/app/data/twitter_entity.h"
#include "feature/app/presentation/app_controller.h"
#include "feature/auth/presentation/pages/auth_x_page.h"
#include "feature/auth/presentation/pages/referral_register_page.h"
#include "core/injection/service_registry.h"
#include "feature/node/activity/activity_log.h"
#include "feature/node/home_controller.h"
#include "feature/node/job_outcome.h"
#include "feature/node/job_runner.h"
#include "feature/node/node_status.h"
#include "feature/node/scraper/desktop_scrap_service.h"
#include "feature/node/scraper/x_web.h"
#include "feature/profile/profile_page.h"
#include "feature/profile/proxy_card.h"
#include "feature/referral/presentation/referral_controller.h"
#include "feature/referral/presentation/referral_page.h"
#include "feature/rewards/presentation/reward_page.h"
#include "feature/shell/home_desktop_view.h"
#include "feature/shell/home_mobile_view.h"
#include "feature/shell/x_session_notice.h"
#include "feature/widgets/browser_setting_modal.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/dropdown.h"
#include "feature/widgets/error_log_modal.h"
#include "feature/widgets/status_pill.h"
#include "feature/widgets/text_table.h"
#include "feature/widgets/text_view.h"
#include "integration/ed25519_key_identity.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTranslator>

namespace qn {
namespace {

using test::waitUntil;

// Gives back between marks every text that the German catalogue (the app's, or Qt's own for its
// widgets) translates in the room it is asked in; any other text comes back as it was written, so a
// text without its German entry, or one looked up in another room than its entry's, stays unmarked.
class PseudoTranslator final : public QTranslator {
public:
    PseudoTranslator()
    {
        m_loaded = m_app.load(QStringLiteral(":/i18n/quenlonetwork_de.qm"));
        (void)m_qt.load(QLocale(QLocale::German), QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    }
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] bool isEmpty() const override { return false; }
    [[nodiscard]] QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        if (!source || !*source)
            return {};
        if (m_app.translate(context, source, disambiguation, n).isEmpty() && m_qt.translate(context, source, disambiguation, n).isEmpty())
            return {};
        // The placeholders stay outside the marks: what is put there ("Paused %1.": a reason) must
        // be translated, or data, by itself.
        static const QRegularExpression placeholder(QStringLiteral("%L?\\d+|%n"));
        const QString text = QString::fromUtf8(source);
        QString marked;
        qsizetype at = 0;
        const auto mark = [&](qsizetype end) {
            if (end > at)
                marked += QStringLiteral("⟦") + text.mid(at, end - at) + QStringLiteral("⟧");
        };
        for (auto it = placeholder.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            mark(m.capturedStart());
            marked += m.captured();
            at = m.capturedEnd();
        }
        mark(text.size());
        return marked;
    }

private:
    QTranslator m_app;
    QTranslator m_qt;
    bool m_loaded = false;
};

// What is left of `text` once the marked parts (also one cut with an ellipsis), the data and the
// texts that stay as they are have been taken out; empty when nothing untranslated remains.
QString untranslatedRest(QString text)
{
    static const QRegularExpression marked(QStringLiteral("⟦[^⟧]*(⟧|…)"));
    static const QList<QRegularExpression> data = {
        QRegularExpression(QStringLiteral("Quenlo Network|X \\(Twitter\\)")),          // names
        QRegularExpression(QStringLiteral("\\d+(\\.\\d+)?(Mbps|ms)")),                 // fixed units of the figures
        QRegularExpression(QStringLiteral("@\\w+")),                                   // the X account
        QRegularExpression(QStringLiteral("\\b[a-z0-9]{5}(-[a-z0-9]{1,5})+\\b")),      // a principal
        QRegularExpression(QStringLiteral("\\bQNL-[0-9A-Z]+\\b")),                     // a referral code
        QRegularExpression(QStringLiteral("\\b[\\w-]+(\\.[\\w-]+)+(:\\d+)?(/\\S*)?")), // a job's address
        QRegularExpression(QStringLiteral("\\bnet::ERR_\\w+")),                        // the engine's name of an error
    };
    text.remove(marked);
    // Dates and times as the locale writes them (its month names, its AM and PM), and durations in
    // the units German writes the same ("3 min 5 s").
    static const QRegularExpression months([] {
        const QLocale locale;
        QStringList names{QRegularExpression::escape(locale.amText()), QRegularExpression::escape(locale.pmText())};
        for (int month = 1; month <= 12; ++month)
            names << QRegularExpression::escape(locale.monthName(month, QLocale::ShortFormat))
                  << QRegularExpression::escape(locale.monthName(month, QLocale::LongFormat));
        names.removeAll(QString());
        return QStringLiteral("\\b(%1)\\b").arg(names.join(QLatin1Char('|')));
    }());
    static const QRegularExpression durations(QStringLiteral("\\b\\d+ (h|min|s)\\b"));
    text.remove(months);
    text.remove(durations);
    for (const QRegularExpression& pattern : data)
        text.remove(pattern);
    static const QRegularExpression letter(QStringLiteral("\\p{L}"));
    return text.contains(letter) ? text.trimmed() : QString();
}

// The texts of the shown widgets under `root` that did not pass through the translator.
QStringList untranslatedTexts(QWidget* root, const QString& screen)
{
    QStringList found;
    const auto check = [&](QWidget* widget, const QString& what, const QString& text) {
        if (!untranslatedRest(text).isEmpty())
            found << QStringLiteral("%1: %2 %3 \"%4\"").arg(screen, QString::fromLatin1(widget->metaObject()->className()), what, text);
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : std::as_const(widgets)) {
        if (!widget->isVisibleTo(root->window()) || !widget->isVisible())
            continue;
        check(widget, QStringLiteral("accessible name"), widget->accessibleName());
        check(widget, QStringLiteral("accessible description"), widget->accessibleDescription());
        check(widget, QStringLiteral("tool tip"), widget->toolTip());
        if (auto* view = qobject_cast<TextView*>(widget))
            check(widget, QStringLiteral("text"), view->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            check(widget, QStringLiteral("text"), button->text());
        else if (auto* label = qobject_cast<QLabel*>(widget))
            check(widget, QStringLiteral("text"), label->text());
        else if (auto* pill = qobject_cast<StatusPill*>(widget))
            check(widget, QStringLiteral("text"), pill->text());
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            check(widget, QStringLiteral("hint"), edit->placeholderText());
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i)
                check(widget, QStringLiteral("choice"), combo->itemText(i));
        if (auto* table = qobject_cast<TextTableBody*>(widget)) {
            for (const TableColumn& column : table->columns())
                check(widget, QStringLiteral("column"), column.title);
            for (int row = 0; row < table->rowCount(); ++row)
                for (const QString& cell : table->cellTexts(row))
                    check(widget, QStringLiteral("cell"), cell);
        }
    }
    return found;
}

class PseudoLocaleTest : public test::ScreenFixture {
protected:
    [[nodiscard]] QStringList localnetArguments() const override { return {QStringLiteral("--auto-register")}; }
    void SetUp() override
    {
        ScreenFixture::SetUp();
        ASSERT_TRUE(translator.loaded()) << "the German catalogue is built into the app";
        QCoreApplication::installTranslator(&translator);
    }
    void TearDown() override
    {
        QCoreApplication::removeTranslator(&translator);
        ScreenFixture::TearDown();
    }
    // One of localnet's users with rewards, a chart and referral figures, signed in with X.
    void signIn()
    {
        const Ed25519KeyIdentity key = Ed25519KeyIdentity::generate();
        store->set(StorageKeys::pubKey, key.derPublicKeyHex());
        store->set(StorageKeys::privKey, key.secretKeyHex());
        registerUser(key.principal().toText());
        TwitterEntity twitter;
        twitter.authToken = QStringLiteral("t");
        twitter.authTokenSecret = QStringLiteral("s");
        twitter.userName = QStringLiteral("Ada Lovelace");
        twitter.screenName = QStringLiteral("ada_quenlo");
        store->set(StorageKeys::twitterSession, QString::fromStdString(twitter.toJson().dump()));
    }
    // One job of every outcome in the app's activity, with the node's own reasons (the words of a
    // page or of the engine stay as they came, and are data here: an engine's error name).
    void recordEveryOutcome()
    {
        auto& log = ServiceRegistry::instance().get<ActivityLog>();
        const QDateTime now = QDateTime::currentDateTime();
        const auto job = [&](int n) {
            ScrapJob j;
            j.type = n % 2 ? QStringLiteral("TWITTER_PROFILE") : QStringLiteral("TWITTER_POST");
            j.url = QStringLiteral("https://x.com/ada_quenlo/status/%1").arg(n);
            j.jobId = QStringLiteral("pseudo-%1").arg(n);
            j.receivedAt = now.addSecs(n);
            return j;
        };
        const std::pair<ActivityOutcome, const char*> ended[] = {
            {ActivityOutcome::sent, ""},
            {ActivityOutcome::waiting, ""},
            {ActivityOutcome::failed, "the page gave no result"},
            {ActivityOutcome::failed, "the page did not finish loading within 60 s"},
            {ActivityOutcome::failed, "the page could not be loaded: net::ERR_CONNECTION_REFUSED"},
            {ActivityOutcome::refused, AddressPolicy::kPrivateAddress},
            {ActivityOutcome::refused, XWeb::kLeftX},
            {ActivityOutcome::loginWall, DesktopScrapService::kLoginWallReason},
            {ActivityOutcome::unknownLayout, kUnknownLayoutReason},
            {ActivityOutcome::stopped, "stopped"},
            {ActivityOutcome::lost, "the node was switched off"},
        };
        int n = 0;
        log.jobStarted(job(++n)); // still running
        for (const auto& [outcome, reason] : ended) {
            log.jobStarted(job(++n));
            log.jobEnded(job(n).jobId, outcome, now.addSecs(n + 3), outcome == ActivityOutcome::sent ? std::optional<int>(12) : std::nullopt,
                         QString::fromLatin1(reason));
        }
        for (const char* reason : {nodeReason::onBattery, RendererSandbox::kJobsRefused})
            log.jobDeclined(job(++n), ActivityOutcome::paused, QString::fromLatin1(reason));
        log.jobDeclined(job(++n), ActivityOutcome::declined, QString::fromLatin1(JobRunner::kTooManyJobsReason));
        log.flush();
        recorded = n;
    }
    // The parts of the home screens that say what the node is doing, in each state that has words
    // of its own: paused for each reason, offline for each, the X session ended.
    void nodeNotices()
    {
        const QString pauses[] = {QString::fromLatin1(nodeReason::onBattery), QString::fromLatin1(nodeReason::metered),
                                  QString::fromLatin1(nodeReason::stopping), QString::fromLatin1(RendererSandbox::kJobsRefused)};
        const QString downs[] = {QString::fromLatin1(nodeReason::noNetwork), QString::fromLatin1(nodeReason::proxyUnreachable),
                                 QString::fromLatin1(nodeReason::proxyLogin), QString::fromLatin1(nodeReason::proxyRefused)};
        QList<NodeStatus> states{NodeStatus::off(), NodeStatus::connecting(), NodeStatus::retrying(QString::fromLatin1(nodeReason::channelLost))};
        for (const QString& reason : pauses)
            states << NodeStatus::paused(reason);
        for (const QString& reason : downs)
            states << NodeStatus::offline(reason);
        QWidget frame;
        auto* wide = new DesktopApplicationStatus(&frame);
        auto* narrow = new EarningContainer(&frame);
        narrow->move(0, 400);
        auto* lapse = new XSessionNotice([] {}, &frame);
        lapse->move(0, 800);
        frame.resize(600, 1000);
        frame.show();
        for (const NodeStatus& node : std::as_const(states)) {
            const HomeState state = HomeState{}.copyWith({.node = node});
            wide->setState(state);
            narrow->setState(state);
            look(QStringLiteral("node ") + node.text(), &frame);
        }
    }
    // The proxy card with its fields, after a save that says what is missing.
    void manualProxy()
    {
        auto* card = app->findChild<ProxyCard*>();
        ASSERT_NE(card, nullptr);
        const int http = card->modeDropdown()->findData(static_cast<int>(ProxyMode::http));
        card->modeDropdown()->setCurrentIndex(http);
        emit card->modeDropdown()->activated(http);
        card->hostField()->clear();
        QTest::mouseClick(card->saveButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return card->saveButton()->isEnabled() && card->statusText().startsWith(QStringLiteral("⟦Enter")); }))
            << card->statusText().toStdString();
        look(QStringLiteral("profile with a proxy of its own"));
        const int system = card->modeDropdown()->findData(static_cast<int>(ProxyMode::system));
        card->modeDropdown()->setCurrentIndex(system);
        emit card->modeDropdown()->activated(system);
    }
    void look(const QString& screen, QWidget* root = nullptr)
    {
        ASSERT_TRUE(waitUntil([] { return !LoadingOverlay::isShown(); })) << screen.toStdString();
        processEvents();
        for (const QString& text : untranslatedTexts(root ? root : window.get(), screen))
            if (!untranslated.contains(text))
                untranslated << text;
        looked << screen;
    }
    void openWide(int id)
    {
        auto* desktop = app->findChild<HomeDesktopView*>();
        ASSERT_NE(desktop, nullptr);
        for (const DesktopMenu& menu : desktop->menus())
            if (menu.id == id)
                desktop->onChangeMenu(menu);
    }
    void accountScreens(bool wide)
    {
        const QString width = wide ? QStringLiteral(" (wide)") : QStringLiteral(" (narrow)");
        ASSERT_TRUE(waitUntil([&] {
            const HomeState& state = ServiceRegistry::instance().get<HomeController>().state();
            QWidget* home = wide ? static_cast<QWidget*>(app->findChild<HomeDesktopView*>()) : app->findChild<HomeMobileView*>();
            return home && home->isVisible() && state.userDataEntity.has_value() && !state.chartData.isEmpty();
        }));
        look(QStringLiteral("home") + width);
        if (wide)
            openWide(2);
        else
            RewardPage::push(app);
        ASSERT_TRUE(waitUntil([&] {
            auto* table = app->findChild<TextTableBody*>();
            return table && table->rowCount() > 1;
        }));
        look(QStringLiteral("reward history") + width);
        if (wide) {
            openWide(3);
        } else {
            navigator()->pop();
            ReferralPage::push(app);
        }
        ASSERT_TRUE(waitUntil([] { return ServiceRegistry::instance().get<ReferralController>().state().status == RequestStatus::success; }));
        look(QStringLiteral("referral") + width);
        if (wide) {
            openWide(4);
        } else {
            navigator()->pop();
            ActivityPage::push(app);
        }
        ASSERT_TRUE(waitUntil([&] {
            auto* page = app->findChild<ActivityPage*>();
            return page && page->controller().state().slice.totalRows == recorded;
        }));
        look(QStringLiteral("activity") + width);
        navigator()->popToFirst();
        ProfilePage::push(app);
        ASSERT_TRUE(waitUntil([&] { return app->findChild<ProfilePage*>() != nullptr; }));
        look(QStringLiteral("profile") + width);
        if (wide)
            manualProxy();
        if (!wide) {
            MobileDashboardView::push(app, [] {});
            look(QStringLiteral("dashboard (narrow)"));
            navigator()->pop();
        }
        navigator()->showBottomSheet(new BrowserSettingModal, {});
        look(QStringLiteral("developer settings") + width);
        navigator()->pop();
        navigator()->showBottomSheet(new ErrorLogModal, {.heightFactor = 0.8});
        look(QStringLiteral("error log") + width);
        navigator()->pop();
    }

    PseudoTranslator translator;
    QStringList untranslated;
    QStringList looked;
    qint64 recorded = 0;
};

TEST(PseudoLocaleCheckTest, TellsMarkedTextsAndDataFromUntranslatedOnes)
{
    struct Case {
        const char* text;
        bool untranslated;
    };
    const Case cases[] = {
        {"⟦Start⟧", false},
        {"⟦Network Quality: ⟧7.50Mbps", false},
        {"⟦Referral Code ⟧QNL-7F3K⟦ Copied to Clipboard⟧", false},
        {"⟦A very long text cut…", false},
        {"@ada_quenlo", false},
        {"12/31/26 23:58", false},
        {"1,523.75", false},
        {"Quenlo Network", false},
        {"em77e-bvlzu-aq", false},
        {"Completed", true},
        {"D:00 H:00 M:00", true},
        {"⟦Version: ⟧4.0.6 beta", true},
        {"Tier 1", true},
        // A job's address and the engine's words are data; the words of an outcome are not.
        {"x.com/ada_quenlo/status/1", false},
        {"127.0.0.1:18083/ada_quenlo", false},
        {"⟦Failed⟧: ⟦the page could not be loaded⟧: net::ERR_CONNECTION_REFUSED", false},
        {"⟦Failed⟧: the page could not be loaded: error page", true},
        // A translated text around another: what was put in must be marked by itself.
        {"⟦Offline: ⟧⟦no network⟧⟦. The node tries again on its own.⟧", false},
        {"⟦Paused: ⟧the node is stopping⟦. New jobs are declined until that changes.⟧", true},
        {"3 min 5 s", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!untranslatedRest(QString::fromUtf8(c.text)).isEmpty(), c.untranslated) << c.text;
    // A moment as the activity writes it, in whatever locale the test runs.
    const QString moment = QLocale().toString(QDateTime(QDate(2027, 1, 1), QTime(16, 30, 10)), QLocale::ShortFormat);
    EXPECT_TRUE(untranslatedRest(moment).isEmpty()) << moment.toStdString();
}

TEST_F(PseudoLocaleTest, EveryScreenShowsOnlyTranslatedTextsAndData)
{
    openApp({1440, 900});
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("startButton")) != nullptr; }));
    look(QStringLiteral("sign-in"));
    navigator()->push(new AuthXPage);
    look(QStringLiteral("connect X"));
    navigator()->push(new ReferralRegisterPage);
    look(QStringLiteral("referral code"));
    window.reset();

    signIn();
    openApp({1440, 900});
    recordEveryOutcome();
    accountScreens(true);
    navigator()->popToFirst();
    window->resize(600, 900); // the narrow layout of the same app
    accountScreens(false);
    nodeNotices();

    EXPECT_EQ(looked.size(), 19 + 11) << looked.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace qn
