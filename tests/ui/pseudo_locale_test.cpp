// Every text a screen shows goes through the translator. A pseudo-translation marks each text it is
// asked for ("⟦Start⟧"); every screen is then shown against localnet, at both widths, and the
// widget tree is read: what is left unmarked must be the user's own data (names, numbers, dates,
// codes) or one of the few texts that stay as they are (the product's name, "Mbps" and "ms").
#include "await.h"
#include "screen_fixture.h"

#include "app/app.h"
#include "core/navigation/navigator.h"
#include "core/overlay/loading_overlay.h"
#include "core/storage/storage_keys.h"
#include "feature/activity/activity_page.h"
#include "feature/dashboard/presentation/views/mobile_dashboard_view.h"
#include "feature/app/data/twitter_entity.h"
#include "feature/app/presentation/app_controller.h"
#include "feature/auth/presentation/pages/auth_x_page.h"
#include "feature/auth/presentation/pages/referral_register_page.h"
#include "core/injection/service_registry.h"
#include "feature/node/home_controller.h"
#include "feature/profile/profile_page.h"
#include "feature/referral/presentation/referral_controller.h"
#include "feature/referral/presentation/referral_page.h"
#include "feature/rewards/presentation/reward_page.h"
#include "feature/shell/home_desktop_view.h"
#include "feature/shell/home_mobile_view.h"
#include "feature/widgets/browser_setting_modal.h"
#include "feature/widgets/error_log_modal.h"
#include "feature/widgets/status_pill.h"
#include "feature/widgets/text_table.h"
#include "feature/widgets/text_view.h"
#include "integration/ed25519_key_identity.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTranslator>

namespace qn {
namespace {

using test::waitUntil;

// Gives every text it is asked for back between marks.
class PseudoTranslator final : public QTranslator {
public:
    using QTranslator::QTranslator;
    [[nodiscard]] bool isEmpty() const override { return false; }
    [[nodiscard]] QString translate(const char*, const char* source, const char*, int) const override
    {
        return source && *source ? QStringLiteral("⟦") + QString::fromUtf8(source) + QStringLiteral("⟧") : QString();
    }
};

// What is left of `text` once the marked parts (also one cut with an ellipsis), the data and the
// texts that stay as they are have been taken out; empty when nothing untranslated remains.
QString untranslatedRest(QString text)
{
    static const QRegularExpression marked(QStringLiteral("⟦[^⟧]*(⟧|…)"));
    static const QList<QRegularExpression> data = {
        QRegularExpression(QStringLiteral("Quenlo Network|X \\(Twitter\\)")),       // names
        QRegularExpression(QStringLiteral("\\d+(\\.\\d+)?(Mbps|ms)")),            // fixed units of the figures
        QRegularExpression(QStringLiteral("@\\w+")),                              // the X account
        QRegularExpression(QStringLiteral("\\b[a-z0-9]{5}(-[a-z0-9]{1,5})+\\b")), // a principal
        QRegularExpression(QStringLiteral("\\bQNL-[0-9A-Z]+\\b")),                // a referral code
    };
    text.remove(marked);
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
    void look(const QString& screen)
    {
        ASSERT_TRUE(waitUntil([] { return !LoadingOverlay::isShown(); })) << screen.toStdString();
        processEvents();
        for (const QString& text : untranslatedTexts(window.get(), screen))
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
        ASSERT_TRUE(waitUntil([&] { return app->findChild<ActivityPage*>() != nullptr; }));
        look(QStringLiteral("activity") + width);
        navigator()->popToFirst();
        ProfilePage::push(app);
        ASSERT_TRUE(waitUntil([&] { return app->findChild<ProfilePage*>() != nullptr; }));
        look(QStringLiteral("profile") + width);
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
    };
    for (const Case& c : cases)
        EXPECT_EQ(!untranslatedRest(QString::fromUtf8(c.text)).isEmpty(), c.untranslated) << c.text;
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
    accountScreens(true);
    navigator()->popToFirst();
    window->resize(600, 900); // the narrow layout of the same app
    accountScreens(false);

    EXPECT_EQ(looked.size(), 18) << looked.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(QLatin1Char('\n')).toStdString();
}

} // namespace
} // namespace qn
