#include "feature/profile/node_settings_card.h"

#include "core/platform/platform.h"
#include "core/platform/start_at_login.h"
#include "core/storage/app_settings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "feature/widgets/default_snack_bar.h"
#include "feature/widgets/text_view.h"
#include "feature/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QSystemTrayIcon>
#include <QVBoxLayout>

namespace qn {

namespace {

ToggleSwitch* addRow(QWidget* card, QVBoxLayout* column, const QString& name, const QString& title, const QString& detail, bool on)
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
    auto* toggle = new ToggleSwitch(card, true);
    toggle->setObjectName(name);
    toggle->setAccessibleName(title);
    toggle->setChecked(on);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    column->addLayout(row);
    return toggle;
}

} // namespace

NodeSettingsCard::NodeSettingsCard(QWidget* parent)
    : Panel(AppColors::color(AppColors::panelBlack), Metrics::cardRadius, parent)
{
    setObjectName(QStringLiteral("nodeSettingsCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding, Metrics::cardPadding);
    column->setSpacing(Metrics::sectionGap);
    column->addWidget(new TextView(QStringLiteral("Settings"), urbanistSemiBold(TextSize::subtitle), this));
    AppSettings& settings = Platform::settings();
    const bool tray = QSystemTrayIcon::isSystemTrayAvailable();

    if (StartAtLogin* login = Platform::startAtLogin()) {
        m_startAtLogin = addRow(this, column, QStringLiteral("startAtLoginSwitch"), QStringLiteral("Start at login"),
                                tray ? QStringLiteral("The node starts in the tray when you log in.")
                                     : QStringLiteral("The node starts when you log in."),
                                login->isEnabled());
        connect(m_startAtLogin, &QAbstractButton::toggled, this, [this, login](bool on) {
            if (login->setEnabled(on))
                return;
            const QSignalBlocker quiet(m_startAtLogin);
            m_startAtLogin->setChecked(login->isEnabled());
            showSnackBar(this, QStringLiteral("Could not change the start at login"), true);
        });
    }
    if (tray) {
        m_tray = addRow(this, column, QStringLiteral("keepRunningInTraySwitch"), QStringLiteral("Keep running in the tray when the window is closed"),
                        QStringLiteral("The node keeps working; quit from the tray menu."), settings.keepRunningInTray());
        connect(m_tray, &QAbstractButton::toggled, this, [](bool on) { Platform::settings().setKeepRunningInTray(on); });
    }
    m_rememberOn = addRow(this, column, QStringLiteral("rememberOnSwitch"), QStringLiteral("Switch the node on at start"),
                          QStringLiteral("When you left it on, the node is switched on again the next time the app starts."),
                          settings.rememberOn());
    connect(m_rememberOn, &QAbstractButton::toggled, this, [](bool on) { Platform::settings().setRememberOn(on); });
    if (tray) {
        m_notifications = addRow(this, column, QStringLiteral("desktopNotificationsSwitch"), QStringLiteral("Desktop notifications"),
                                 QStringLiteral("The node's notices also appear as notifications of the desktop."), settings.desktopNotifications());
        connect(m_notifications, &QAbstractButton::toggled, this, [](bool on) { Platform::settings().setDesktopNotifications(on); });
    }
}

} // namespace qn
