#include "core/overlay/loading_overlay.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace qn {

namespace {

LoadingOverlayStyle& configuredStyle()
{
    static LoadingOverlayStyle s;
    return s;
}

QPointer<LoadingOverlay>& currentOverlay()
{
    static QPointer<LoadingOverlay> overlay;
    return overlay;
}

// show() before any overlay exists is remembered and applied when one is created.
bool& requestedShown()
{
    static bool shown = false;
    return shown;
}

} // namespace

LoadingOverlay::LoadingOverlay(QWidget* host)
    : QWidget(host)
    , m_host(host)
    , m_spin(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("loadingOverlay"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(360.0);
    m_spin->setDuration(1000);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_angle = v.toReal();
        update();
    });
    host->installEventFilter(this);
    setGeometry(host->rect());
    QWidget::hide();
    currentOverlay() = this;
    setActive(requestedShown());
}

LoadingOverlay::~LoadingOverlay()
{
    if (m_active)
        qApp->removeEventFilter(this);
}

void LoadingOverlay::configure(const LoadingOverlayStyle& style) { configuredStyle() = style; }

LoadingOverlayStyle LoadingOverlay::style() { return configuredStyle(); }

void LoadingOverlay::show()
{
    requestedShown() = true;
    if (auto* o = currentOverlay().data())
        o->setActive(true);
}

void LoadingOverlay::dismiss()
{
    requestedShown() = false;
    if (auto* o = currentOverlay().data())
        o->setActive(false);
}

bool LoadingOverlay::isShown() { return requestedShown(); }

LoadingOverlay* LoadingOverlay::current() { return currentOverlay().data(); }

void LoadingOverlay::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (active) {
        if (m_host)
            setGeometry(m_host->rect());
        raise();
        QWidget::show();
        m_spin->start();
        if (!configuredStyle().userInteractions) {
            qApp->installEventFilter(this);
            // Holds the keys while it blocks; the focus goes back where it was when it ends.
            if (QWidget* focus = QApplication::focusWidget(); focus != this)
                m_focusBefore = focus;
            setFocus(Qt::OtherFocusReason);
        }
    } else {
        qApp->removeEventFilter(this);
        m_spin->stop();
        // Given back before hiding (a hidden focus widget would pass it on to the first control of
        // the window, and Space would then press that one).
        if (hasFocus() && m_focusBefore && m_focusBefore->isVisible() && m_focusBefore->isEnabled())
            m_focusBefore->setFocus(Qt::OtherFocusReason);
        m_focusBefore = nullptr;
        QWidget::hide();
    }
}

bool LoadingOverlay::blocks(QObject* watched, QEvent* event) const
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::ContextMenu:
        break;
    default:
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !m_host || widget == this)
        return false;
    // Only the window that carries the overlay is blocked; other windows (a scraping window) are not.
    return widget->window() == m_host->window() && (widget == m_host || m_host->isAncestorOf(widget));
}

bool LoadingOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_host && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        setGeometry(m_host->rect());
    if (m_active && blocks(watched, event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void LoadingOverlay::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (configuredStyle().dismissOnTap)
        dismiss();
}

void LoadingOverlay::paintEvent(QPaintEvent*)
{
    const LoadingOverlayStyle& s = configuredStyle();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), s.maskColor);

    QRectF box(0, 0, s.indicatorSize, s.indicatorSize);
    box.moveCenter(QRectF(rect()).center());
    QPainterPath path;
    path.addRoundedRect(box, s.indicatorRadius, s.indicatorRadius);
    p.fillPath(path, s.indicatorColor);

    const qreal stroke = 3.0;
    QRectF arc(0, 0, s.spinnerSize - stroke, s.spinnerSize - stroke);
    arc.moveCenter(box.center());
    QPen pen(s.spinnerColor, stroke);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // A 270° arc turning once a second.
    p.drawArc(arc, static_cast<int>(-m_angle * 16), 270 * 16);
}

} // namespace qn
