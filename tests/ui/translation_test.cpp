// The German translation: complete, installed from the locale, and shown by the screens; English
// again when the locale says so.
#include "app_fixture.h"

#include "app/data_folder_notice.h"
#include "app/translations.h"
#include "core/network/address_policy.h"
#include "core/platform/renderer_sandbox.h"
#include "core/platform/web_sandbox.h"
#include "core/injection/service_registry.h"
#include "feature/activity/activity_texts.h"
#include "feature/activity/activity_views.h"
#include "feature/dashboard/presentation/views/desktop_application_status.h"
#include "feature/dashboard/presentation/views/paused_notice.h"
#include "feature/node/node_status.h"
#include "feature/node/scraper/desktop_scrap_service.h"
#include "feature/profile/node_settings_card.h"
#include "feature/referral/presentation/referral_tiers_picture.h"
#include "feature/rewards/presentation/reward_history_view.h"
#include "feature/rewards/presentation/reward_rows.h"
#include "feature/utils/timer_utils.h"
#include "feature/widgets/text_view.h"
#include "feature/shell/x_session_notice.h"
#include "feature/widgets/default_button.h"
#include "feature/widgets/toggle_switch.h"

#include <QDomDocument>
#include <QFile>
#include <QMessageBox>

namespace qn {
namespace {

// Reads the translation source itself and needs no running app, hence a plain TEST. A text added
// to the program without its German wording is caught here once it is in the .ts file.
TEST(TranslationFileTest, EveryTextHasItsGermanTranslation)
{
    // The macro is a string literal, so the compiler joins it with the file name into one path.
    QFile file(QStringLiteral(QUENLO_TRANSLATIONS_DIR "/quenlonetwork_de.ts"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QDomDocument ts;
    ASSERT_TRUE(ts.setContent(&file));
    const QDomNodeList messages = ts.elementsByTagName(QStringLiteral("message"));
    // Without this lower bound a file with no messages would pass, since the loop would find
    // nothing untranslated.
    ASSERT_GT(messages.size(), 100);
    QStringList untranslated;
    for (int i = 0; i < messages.size(); ++i) {
        const QDomElement message = messages.at(i).toElement();
        // Qt Linguist marks a translation that is not finished with a type attribute and drops it
        // when the text is done. So a draft such as type="unfinished" is listed even when it has
        // wording. A message with no translation element yields a null element, whose text is
        // empty, and is listed too.
        const QDomElement translation = message.firstChildElement(QStringLiteral("translation"));
        if (translation.text().isEmpty() || translation.hasAttribute(QStringLiteral("type")))
            untranslated << message.firstChildElement(QStringLiteral("source")).text();
    }
    // The gaps are collected first, so one failure names all of them and not just the first.
    EXPECT_TRUE(untranslated.isEmpty()) << untranslated.join(QStringLiteral(" | ")).toStdString();
}

// Installed translations act on the whole process and outlive the test that set them. This fixture
// therefore puts English back after each test, even one that a fatal check ended early, so that no
// later test reads German by accident.
class TranslationTest : public test::AppFixture {
protected:
    void TearDown() override
    {
        // Done before the base class tears down. The result is ignored, because false is the
        // normal answer for English.
        installTranslations(QLocale(QLocale::English, QLocale::UnitedStates));
        AppFixture::TearDown();
    }
};

// The German widgets live in an inner block and are gone before the language changes; the English
// checks build a new ActivityView. So the test covers views made after a change of language, not
// views that are open while it happens.
TEST_F(TranslationTest, AGermanLocaleShowsTheScreensInGermanAndEnglishComesBack)
{
    // True means a translation was installed. A locale without one gives false, and so does
    // English, whose texts are the ones in the source.
    ASSERT_TRUE(installTranslations(QLocale(QLocale::German, QLocale::Germany)));
    {
        // The three callbacks do nothing, as only the texts matter. With no records given, row 0
        // is the placeholder row, and its message stands in the third cell.
        ActivityView activity({[](int, int) {}, [] {}, [] {}});
        EXPECT_EQ(activity.buttons()->exportButton()->text(), QStringLiteral("CSV exportieren"));
        EXPECT_EQ(activity.buttons()->clearButton()->text(), QStringLiteral("Aktivität löschen"));
        EXPECT_EQ(activity.table()->columns().first().title, QStringLiteral("Zeit"));
        EXPECT_EQ(activity.table()->cellTexts(0).at(2), QStringLiteral("Noch keine Aktivität"));
        // The outcome and its reason are translated separately and joined by a colon: "Abgelehnt"
        // and "private Adresse" give "Abgelehnt: private Adresse".
        ActivityRecord refused;
        refused.outcome = ActivityOutcome::refused;
        refused.reason = QStringLiteral("private address");
        EXPECT_EQ(activityTexts(refused).outcome, QStringLiteral("Abgelehnt: private Adresse"));
        // Here the reason already says what went wrong, so no outcome word is put before it. Its
        // fixed beginning is translated, while the quoted page title comes through unchanged.
        ActivityRecord unreadable;
        unreadable.outcome = ActivityOutcome::unknownLayout;
        unreadable.reason = QStringLiteral("unknown page layout: \"Rate limit / X\"");
        EXPECT_EQ(activityTexts(unreadable).outcome, QStringLiteral("Unbekanntes Seitenlayout: \"Rate limit / X\""));
        // The same record is used again, so both the outcome and the reason have to be set anew.
        unreadable.outcome = ActivityOutcome::failed;
        unreadable.reason = QStringLiteral("the post was not found on its page");
        EXPECT_EQ(activityTexts(unreadable).outcome, QStringLiteral("Fehlgeschlagen: der Beitrag war auf seiner Seite nicht zu finden"));

        RewardHistoryView rewards([](int, int) {});
        // Again the placeholder row of an empty table, this time with its message in the second
        // cell.
        EXPECT_EQ(rewards.table()->cellTexts(0).at(1), QStringLiteral("Kein Belohnungsverlauf gefunden"));
        EXPECT_EQ(rewards.table()->columns().at(1).title, QStringLiteral("Belohnungsart"));

        NodeLimitsCard limits;
        // The accessible name is what a screen reader speaks, so it has to be translated like
        // visible text.
        EXPECT_EQ(limits.batterySwitch()->accessibleName(), QStringLiteral("Im Akkubetrieb pausieren"));
        // textFor takes the reason in English, as the node records it, whatever the language
        // shown. A limit such as battery power has a sentence of its own, without a colon.
        EXPECT_EQ(PausedNotice::textFor(QStringLiteral("on battery power")),
                  QStringLiteral("Pausiert im Akkubetrieb. Neue Aufträge werden abgelehnt, bis sich das ändert."));
        // A pause that is none of the limits: the reason after a colon, in German too.
        EXPECT_EQ(PausedNotice::textFor(QString::fromLatin1(RendererSandbox::kJobsRefused)),
                  QStringLiteral("Pausiert: die Sandbox des Browsers kann auf diesem Computer nicht laufen. Neue Aufträge werden abgelehnt, bis sich das ändert."));
        EXPECT_EQ(PausedNotice::textFor(QString::fromLatin1(nodeReason::stopping)),
                  QStringLiteral("Pausiert: der Node wird beendet. Neue Aufträge werden abgelehnt, bis sich das ändert."));
        QString status;
        QColor fill;
        // The status comes back through the reference arguments; only the text is checked, since
        // the fill colour does not depend on the language.
        DesktopApplicationStatus::statusFor(false, false, status, fill);
        EXPECT_EQ(status, QStringLiteral("Getrennt"));
        // A notice of the node itself.
        QWidget frame;
        // The frame is the notice's parent and deletes it when the block ends.
        auto* lapsed = new XSessionNotice([] {}, &frame);
        EXPECT_TRUE(lapsed->accessibleName().startsWith(QStringLiteral("Deine X-Sitzung"))) << lapsed->accessibleName().toStdString();
    }

    // A language without a translation, and English again: the texts as written.
    EXPECT_FALSE(installTranslations(QLocale(QLocale::Japanese, QLocale::Japan)));
    ActivityView activity({[](int, int) {}, [] {}, [] {}});
    EXPECT_EQ(activity.buttons()->exportButton()->text(), QStringLiteral("Export CSV"));
    // English is asked for by name here, where the Japanese case only fell back to it; both return
    // false.
    EXPECT_FALSE(installTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
    QString status;
    QColor fill;
    DesktopApplicationStatus::statusFor(false, false, status, fill);
    EXPECT_EQ(status, QStringLiteral("Disconnected"));
    EXPECT_EQ(PausedNotice::textFor(QString::fromLatin1(RendererSandbox::kJobsRefused)),
              QStringLiteral("Paused: the browser's sandbox cannot run on this computer. New jobs are declined until that changes."));
    // Metered is one of the limits and so gets its own sentence, while the sandbox reason above
    // follows a colon.
    EXPECT_EQ(PausedNotice::textFor(QString::fromLatin1(nodeReason::metered)),
              QStringLiteral("Paused on a metered connection. New jobs are declined until that changes."));
}

// Covers the shapes a reason can have. A fixed text is translated whole; one with a number keeps
// the number, so "within 30 s" becomes "innerhalb von 30 s"; one with outside words after a colon
// has only its first part translated, as in "Zertifikatsfehler: The certificate has expired".
TEST_F(TranslationTest, TheNodesReasonsReadInGermanAndThePagesOwnWordsStayAsTheyCame)
{
    ASSERT_TRUE(installTranslations(QLocale(QLocale::German, QLocale::Germany)));
    // The reasons as the node records them (in English, numbers filled in), and how the activity
    // page shows them.
    const std::pair<QString, QString> reasons[] = {
        {QString::fromLatin1(AddressPolicy::kPrivateAddress), QStringLiteral("private Adresse")},
        {QString::fromLatin1(AddressPolicy::kHostNotFound), QStringLiteral("Host nicht gefunden")},
        {QString::fromLatin1(DesktopScrapService::kLoginWallReason), QStringLiteral("X verlangt eine Anmeldung")},
        {QString::fromLatin1(sandboxRule::download), QStringLiteral("Download nicht erlaubt")},
        {QStringLiteral("the page gave no answer within 30 s"), QStringLiteral("die Seite antwortete nicht innerhalb von 30 s")},
        {QStringLiteral("the page was still working on its answer after 1200 s"), QStringLiteral("die Seite arbeitete nach 1200 s noch an ihrer Antwort")},
        {QStringLiteral("the page did not finish loading within 60 s"), QStringLiteral("die Seite wurde nicht innerhalb von 60 s fertig geladen")},
        {QStringLiteral("on a metered connection"), QStringLiteral("bei einer getakteten Verbindung")},
        {QStringLiteral("the user signed out"), QStringLiteral("der Benutzer hat sich abgemeldet")},
        {QStringLiteral("the node was switched off"), QStringLiteral("der Node wurde ausgeschaltet")},
        {QStringLiteral("the page could not be loaded"), QStringLiteral("die Seite konnte nicht geladen werden")},
        {QStringLiteral("the page could not be loaded: net::ERR_CONNECTION_REFUSED"),
         QStringLiteral("die Seite konnte nicht geladen werden: net::ERR_CONNECTION_REFUSED")},
        // A rule with the engine's words after it: the rule translated, the words kept.
        {QStringLiteral("certificate error: The certificate has expired"), QStringLiteral("Zertifikatsfehler: The certificate has expired")},
        // A script's own error, numbers and all, and an empty reason.
        {QStringLiteral("TypeError: x is undefined at line 12"), QStringLiteral("TypeError: x is undefined at line 12")},
        {QString(), QString()},
    };
    // A reason that matches nothing known comes back as it was given, which is what the script
    // error and the empty reason check. The English text is printed on failure to tell which row
    // it was.
    for (const auto& [english, german] : reasons)
        EXPECT_EQ(reasonText(english), german) << english.toStdString();
}

// The uptime's letters and words, the backend's reward states and the referral picture's labels
// read in German; in English as the screens have always written them.
TEST_F(TranslationTest, UptimeRewardStatesAndTheReferralPictureFollowTheLanguage)
{
    // One state the program knows and one it does not. "COMPLETED" is replaced by a translated
    // word; "on hold" has none, so it is shown with a capital first letter, "On hold", in both
    // languages.
    RewardHistoryEntity completed;
    completed.state = QStringLiteral("COMPLETED");
    RewardHistoryEntity unknown;
    unknown.state = QStringLiteral("on hold");
    // Gathers the texts anew on each call, with a new picture each time, so that the labels are
    // made in the language installed at that moment. The order of this list is the order of the
    // expected lists below.
    const auto texts = [&] {
        ReferralTiersPicture picture;
        QStringList labels;
        for (TextView* label : picture.labels())
            labels << label->text();
        // 27 hours are 1 day and 3 hours, and the 59 seconds are dropped, not rounded up, so the
        // minutes stay at 5. With true as the second argument the day part is left out: "03:05:59"
        // gives "H:03 M:05". A missing duration reads as zero.
        return QStringList{formatDuration(QStringLiteral("27:05:59")),
                           formatDuration(QStringLiteral("03:05:59"), true),
                           formatDurationHumanReadable(QStringLiteral("27:05:59")),
                           formatDurationHumanReadable(std::nullopt),
                           rewardRowTexts(completed).status,
                           rewardRowTexts(unknown).status,
                           labels.join(QLatin1Char('/'))};
    };
    ASSERT_TRUE(installTranslations(QLocale(QLocale::German, QLocale::Germany)));
    // The long form also checks singular and plural: "1 Tag" for the first duration, "0 Tage" for
    // the missing one.
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("T:01 S:03 M:05"), QStringLiteral("S:03 M:05"), QStringLiteral("1 Tag, 3 Std., 5 Min."),
                                    QStringLiteral("0 Tage, 0 Std., 0 Min."), QStringLiteral("Abgeschlossen"), QStringLiteral("On hold"),
                                    QStringLiteral("Du/Stufe 1/Stufe 2")}));
    // False is the expected answer for English. The calls after it must read as the source texts,
    // with nothing left of the German.
    EXPECT_FALSE(installTranslations(QLocale(QLocale::English, QLocale::UnitedStates)));
    EXPECT_EQ(texts(), (QStringList{QStringLiteral("D:01 H:03 M:05"), QStringLiteral("H:03 M:05"), QStringLiteral("1 day, 3 hrs, 5 mins"),
                                    QStringLiteral("0 days, 0 hrs, 0 mins"), QStringLiteral("Completed"), QStringLiteral("On hold"),
                                    QStringLiteral("You/Tier 1/Tier 2")}));
}

// The window of a desktop app whose data folder another node holds, in German.
TEST_F(TranslationTest, TheDataFolderNoticeReadsInGerman)
{
    // A folder held by a node whose process number is known; that number, 4242, has to appear in
    // the text.
    const DataFolderRefusal held{.folder = QStringLiteral("/home/ada/.local/share/quenlonetwork"), .held = true, .holder = 4242, .error = {}};
    ASSERT_TRUE(installTranslations(QLocale(QLocale::German, QLocale::Germany)));
    // The box is only built and read, never run, so no dialog blocks the test. The unique_ptr
    // frees it at the end.
    const std::unique_ptr<QMessageBox> notice = dataFolderNotice(held);
    EXPECT_EQ(notice->windowTitle(), QStringLiteral("Der Datenordner wird schon verwendet"));
    EXPECT_EQ(notice->text(), QStringLiteral("Ein anderer Node (Prozess 4242) läuft mit dem Datenordner /home/ada/.local/share/quenlonetwork."));
    // Only the opening sentence is compared, so the advice after it can be reworded without
    // touching this test.
    EXPECT_TRUE(notice->informativeText().startsWith(QStringLiteral("Einen Datenordner kann nur ein Node verwenden."))) << notice->informativeText().toStdString();
    // A holder of 0 stands for a process that is not known. The text then leaves out the whole
    // bracket and does not say "Prozess 0".
    const DataFolderRefusal unknown{.folder = QStringLiteral("/data"), .held = true, .holder = 0, .error = {}};
    EXPECT_EQ(dataFolderNotice(unknown)->text(), QStringLiteral("Ein anderer Node läuft mit dem Datenordner /data."));
}

} // namespace
} // namespace qn
