#include "feature/profile/node_settings_card.h"

#include "core/platform/platform.h"
#include "core/platform/start_at_login.h"
#include "core/storage/app_settings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "core/injection/service_registry.h"
#include "feature/node/home_controller.h"
#include "feature/widgets/default_snack_bar.h"
#include "feature/widgets/dropdown.h"
#include "feature/widgets/text_view.h"
#include "feature/widgets/toggle_switch.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace qn {

namespace {

// A row of a settings card: its title and explanation, with room at the end for its control.
QHBoxLayout* settingRow(QWidget* card, QVBoxLayout* column, const QString& title, const QString& detail)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(Metrics::sectionGap);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(Metrics::tightGap);
    auto* heading = new TextView(title, urbanistSemiBold(TextSize::body), card);
    heading->setMaxLines(2);
    texts->addWidget(heading);
    auto* note = new TextView(detail, urbanistRegular(TextSize::caption, AppColors::color(AppColors::mutedGrey)), card);
    note->setMaxLines(3);
    texts->addWidget(note);
    row->addLayout(texts, 1);
    column->addLayout(row);
    return row;
}

ToggleSwitch* addRow(QWidget* card, QVBoxLayout* column, const QString& name, const QString& title, const QString& detail, bool on)
{
    QHBoxLayout* row = settingRow(card, column, title, detail);
    auto* toggle = new ToggleSwitch(card, true);
    toggle->setObjectName(name);
    toggle->setAccessibleName(title);
    toggle->setChecked(on);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    return toggle;
}

// A settings card: its title over its rows.
QVBoxLayout* cardColumn(Panel* card, const QString& title)
{
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding);
    column->setSpacing(Metrics::sectionGap);
    column->addWidget(new TextView(title, urbanistSemiBold(TextSize::subtitle), card));
    return column;
}

// The stored limits reach the running node (when there is one yet).
void applyLimits()
{
    ServiceRegistry& registry = ServiceRegistry::instance();
    if (registry.isInstantiated<HomeController>())
        registry.get<HomeController>().setLimits(NodeLimits::fromSettings(Platform::settings()));
}

} // namespace

NodeSettingsCard::NodeSettingsCard(QWidget* parent)
    : Panel(AppColors::color(AppColors::panelBlack), Metrics::cardRadius, parent)
{
    setObjectName(QStringLiteral("nodeSettingsCard"));
    QVBoxLayout* column = cardColumn(this, QCoreApplication::translate("Profile", "Settings"));
    AppSettings& settings = Platform::settings();
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();

    if (StartAtLogin* login = Platform::startAtLogin()) {
        m_startAtLogin = addRow(this, column, QStringLiteral("startAtLoginSwitch"), QCoreApplication::translate("Profile", "Start at login"),
                                tray ? QCoreApplication::translate("Profile", "The node starts in the tray when you log in.")
                                     : QCoreApplication::translate("Profile", "The node starts when you log in."),
                                login->isEnabled());
        connect(m_startAtLogin, &QAbstractButton::toggled, this, [this, login](bool on) {
            if (login->setEnabled(on))
                return;
            const QSignalBlocker quiet(m_startAtLogin);
            m_startAtLogin->setChecked(login->isEnabled());
            showSnackBar(this, QCoreApplication::translate("Profile", "Could not change the start at login"), true);
        });
    }
    if (tray) {
        m_tray = addRow(this, column, QStringLiteral("keepRunningInTraySwitch"), QCoreApplication::translate("Profile", "Keep running in the tray when the window is closed"),
                        QCoreApplication::translate("Profile", "The node keeps working; quit from the tray menu."), settings.keepRunningInTray());
        connect(m_tray, &QAbstractButton::toggled, this, [](bool on) { Platform::settings().setKeepRunningInTray(on); });
    }
    m_rememberOn = addRow(this, column, QStringLiteral("rememberOnSwitch"), QCoreApplication::translate("Profile", "Switch the node on at start"),
                          QCoreApplication::translate("Profile", "When you left it on, the node is switched on again the next time the app starts."),
                          settings.rememberOn());
    connect(m_rememberOn, &QAbstractButton::toggled, this, [](bool on) { Platform::settings().setRememberOn(on); });
}

NotificationSettingsCard::NotificationSettingsCard(QWidget* parent)
    : Panel(AppColors::color(AppColors::panelBlack), Metrics::cardRadius, parent)
{
    setObjectName(QStringLiteral("notificationSettingsCard"));
    QVBoxLayout* column = cardColumn(this, QCoreApplication::translate("Profile", "Notifications"));
    AppSettings& settings = Platform::settings();
    struct Row {
        AppSettings::Notice kind;
        const char* name;
        const char* title;
        const char* detail;
    };
    const Row rows[] = {
        {AppSettings::Notice::xSession, "notifyXSessionSwitch", QT_TRANSLATE_NOOP("Profile", "X session ended"),
         QT_TRANSLATE_NOOP("Profile", "When X signs this computer out, with a way to sign in again.")},
        {AppSettings::Notice::signedOut, "notifySignedOutSwitch", QT_TRANSLATE_NOOP("Profile", "Signed out"),
         QT_TRANSLATE_NOOP("Profile", "When the network no longer accepts this session.")},
        {AppSettings::Notice::limits, "notifyLimitsSwitch", QT_TRANSLATE_NOOP("Profile", "Paused and resumed by a limit"),
         QT_TRANSLATE_NOOP("Profile", "When one of your limits pauses the node, and when it takes jobs again.")},
        {AppSettings::Notice::channel, "notifyChannelSwitch", QT_TRANSLATE_NOOP("Profile", "Offline for a long while"),
         QT_TRANSLATE_NOOP("Profile", "When the node has been offline for 10 minutes, and when it is back.")},
    };
    for (const Row& row : rows) {
        ToggleSwitch* toggle = addRow(this, column, QString::fromLatin1(row.name), QCoreApplication::translate("Profile", row.title),
                                      QCoreApplication::translate("Profile", row.detail), settings.notifies(row.kind));
        connect(toggle, &QAbstractButton::toggled, this, [kind = row.kind](bool on) { Platform::settings().setNotifies(kind, on); });
        m_switches.append(toggle);
    }
}

NodeLimitsCard::NodeLimitsCard(QWidget* parent)
    : Panel(AppColors::color(AppColors::panelBlack), Metrics::cardRadius, parent)
{
    setObjectName(QStringLiteral("nodeLimitsCard"));
    QVBoxLayout* column = cardColumn(this, QCoreApplication::translate("Profile", "Limits"));
    AppSettings& settings = Platform::settings();
    m_battery = addRow(this, column, QStringLiteral("pauseOnBatterySwitch"), QCoreApplication::translate("Profile", "Pause on battery power"),
                       QCoreApplication::translate("Profile", "The node stays connected but declines jobs while the computer runs on battery."), settings.pauseOnBattery());
    connect(m_battery, &QAbstractButton::toggled, this, [](bool on) {
        Platform::settings().setPauseOnBattery(on);
        applyLimits();
    });
    m_metered = addRow(this, column, QStringLiteral("pauseOnMeteredSwitch"), QCoreApplication::translate("Profile", "Pause on a metered connection"),
                       QCoreApplication::translate("Profile", "The node declines jobs while the network is metered, such as a phone's hotspot."), settings.pauseOnMetered());
    connect(m_metered, &QAbstractButton::toggled, this, [](bool on) {
        Platform::settings().setPauseOnMetered(on);
        applyLimits();
    });
    const QString windowsTitle = QCoreApplication::translate("Profile", "Job windows at once");
    QHBoxLayout* row = settingRow(this, column, windowsTitle,
                                  QCoreApplication::translate("Profile", "More windows finish more jobs, and use more memory and data. Further jobs wait their turn."));
    m_windows = new Dropdown({AppSettings::kAutomaticJobWindows, 1, 2, 3, 4}, [](int windows) {
        Platform::settings().setMaxJobWindows(windows);
        applyLimits();
    }, this);
    // As many as this computer's cores and memory take for the pages at hand (the default).
    m_windows->setItemText(0, QCoreApplication::translate("Profile", "Automatic"));
    m_windows->setObjectName(QStringLiteral("jobWindowsDropdown"));
    m_windows->setAccessibleName(windowsTitle);
    m_windows->showValue(settings.maxJobWindows());
    row->addWidget(m_windows, 0, Qt::AlignVCenter);
}

} // namespace qn
