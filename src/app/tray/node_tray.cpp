#include "app/tray/node_tray.h"

#include "core/injection/service_registry.h"
#include "core/platform/platform.h"
#include "core/storage/app_settings.h"
#include "theme/palette.h"
#include "feature/node/home_controller.h"
#include "feature/node/node_switch.h"
#include "feature/widgets/default_image.h"

#include <QAction>
#include <QCoreApplication>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QSystemTrayIcon>

namespace qn {

namespace {

QPointer<NodeTray>& current()
{
    static QPointer<NodeTray> tray;
    return tray;
}

// The application's mark on yellow with a dot for the node's state.
QIcon statusIcon(NodeTray::Status status)
{
    QIcon icon;
    for (const int size : {16, 22, 24, 32, 48, 64}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath face;
        face.addRoundedRect(QRectF(0, 0, size, size), size * 0.24, size * 0.24);
        p.fillPath(face, AppColors::color(AppColors::accentYellow));
        const int inset = size / 6;
        p.drawPixmap(inset, inset, DefaultImage::render(QStringLiteral("assets/icons/ic_quenlo.svg"), QSize(size - 2 * inset, size - 2 * inset),
                                                        QColor(0x13, 0x13, 0x13), 1));
        QColor dot = AppColors::color(AppColors::mutedGrey);
        if (status == NodeTray::Status::connecting)
            dot = AppColors::color(AppColors::pendingOrange);
        else if (status == NodeTray::Status::on)
            dot = AppColors::color(AppColors::successGreen);
        const qreal r = size * 0.19;
        p.setPen(QPen(QColor(0x13, 0x13, 0x13), std::max(1.0, size / 16.0)));
        p.setBrush(dot);
        p.drawEllipse(QPointF(size - r - 0.5, size - r - 0.5), r, r);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

NodeTray::NodeTray(std::function<void()> openWindow, QObject* parent)
    : QObject(parent)
    , m_openWindow(std::move(openWindow))
{
    current() = this;
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_menu = std::make_unique<QMenu>();
    QAction* open = m_menu->addAction(QCoreApplication::translate("Tray", "Open Quenlo Network"));
    connect(open, &QAction::triggered, this, [this] {
        if (m_openWindow)
            m_openWindow();
    });
    m_menu->addSeparator();
    m_toggle = m_menu->addAction(QCoreApplication::translate("Tray", "Switch On"));
    connect(m_toggle, &QAction::triggered, this, [this] { ServiceRegistry::instance().get<NodeSwitch>().set(m_status == Status::off); });
    m_menu->addSeparator();
    QAction* quit = m_menu->addAction(QCoreApplication::translate("Tray", "Quit"));
    connect(quit, &QAction::triggered, this, [] { QCoreApplication::quit(); });

    m_icon = new QSystemTrayIcon(statusIcon(Status::off), this);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if ((reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) && m_openWindow)
            m_openWindow();
    });
    HomeController& home = ServiceRegistry::instance().get<HomeController>();
    apply(home.state());
    home.listen(this, [this](const HomeState& state) { apply(state); });
    m_icon->show();
}

NodeTray::~NodeTray() = default;

NodeTray* NodeTray::instance() { return current(); }

bool NodeTray::keepsRunning()
{
    NodeTray* tray = current();
    return tray && tray->isShown() && Platform::settings().keepRunningInTray();
}

bool NodeTray::isShown() const { return m_icon && m_icon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable(); }

NodeTray::Status NodeTray::statusOf(const NodeStatus& node)
{
    if (node.isConnecting())
        return Status::connecting;
    return node.isConnected() ? Status::on : Status::off;
}

QString NodeTray::toolTip() const
{
    switch (m_status) {
    case Status::connecting:
        return QCoreApplication::translate("Tray", "Quenlo Network: connecting…");
    case Status::on:
        return QCoreApplication::translate("Tray", "Quenlo Network: the node is on");
    default:
        return QCoreApplication::translate("Tray", "Quenlo Network: the node is off");
    }
}

void NodeTray::apply(const HomeState& state)
{
    const Status next = statusOf(state.node);
    if (next != m_status || m_icon->toolTip().isEmpty()) {
        m_status = next;
        m_icon->setIcon(statusIcon(next));
        m_icon->setToolTip(toolTip());
    }
    m_toggle->setText(m_status == Status::off ? QCoreApplication::translate("Tray", "Switch On") : QCoreApplication::translate("Tray", "Switch Off"));
    m_toggle->setEnabled(ServiceRegistry::instance().get<NodeSwitch>().available());
}

bool NodeTray::showMessage(const QString& summary, const QString& body)
{
    if (!isShown())
        return false;
    m_icon->showMessage(summary, body, QSystemTrayIcon::Information, 8000);
    return true;
}

} // namespace qn
