#include "feature/widgets/rounded_image.h"

#include "core/platform/image_cache.h"
#include "core/platform/platform.h"
#include "theme/palette.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace qn {

RoundedImage::RoundedImage(QString address, int size, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    ImageCache& cache = Platform::imageCache();
    connect(&cache, &ImageCache::loaded, this, [this](const QUrl& url, const QImage& image) {
        if (url == m_url) {
            m_image = image;
            update();
        }
    });
    setAddress(address);
}

void RoundedImage::setAddress(const QString& address)
{
    const QUrl url(address);
    if (url == m_url && !m_url.isEmpty())
        return;
    m_url = url;
    m_image = QImage();
    ImageCache& cache = Platform::imageCache();
    if (const std::optional<QImage> hit = cache.cached(url))
        m_image = *hit;
    else
        cache.request(url);
    update();
}

void RoundedImage::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(rect()));
    p.setClipPath(circle);
    p.fillRect(rect(), AppColors::color(AppColors::placeholderGrey));
    if (!m_image.isNull()) {
        // Cover the square, keeping the picture's proportions.
        const QSizeF scaled = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        QRectF target(QPointF(0, 0), scaled);
        target.moveCenter(QRectF(rect()).center());
        p.drawImage(target, m_image);
    }
    if (m_action && hasFocus() && m_keyboardFocus) {
        p.setClipping(false);
        p.setPen(QPen(AppColors::color(AppColors::accentYellow), 2));
        p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

} // namespace qn

namespace qn {

void RoundedImage::setAction(std::function<void()> action)
{
    m_action = std::move(action);
    setCursor(m_action ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(m_action ? Qt::StrongFocus : Qt::NoFocus);
}

void RoundedImage::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_action && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_action();
    QWidget::mouseReleaseEvent(event);
}

// The ring marks where the keyboard is, not the focus a window hands its first control when it opens
// or a click gives.
void RoundedImage::focusInEvent(QFocusEvent* event)
{
    const Qt::FocusReason reason = event->reason();
    m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    QWidget::focusInEvent(event);
}

void RoundedImage::focusOutEvent(QFocusEvent* event)
{
    m_keyboardFocus = false;
    QWidget::focusOutEvent(event);
}

void RoundedImage::keyPressEvent(QKeyEvent* event)
{
    if (m_action && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        m_action();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace qn
