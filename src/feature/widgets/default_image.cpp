#include "feature/widgets/default_image.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace qn {

namespace {

QString cacheKey(const QString& path, QSize size, const std::optional<QColor>& tint, qreal dpr)
{
    return path + QLatin1Char('|') + QString::number(size.width()) + QLatin1Char('x') + QString::number(size.height())
        + QLatin1Char('|') + (tint ? QString::number(tint->rgba(), 16) : QStringLiteral("-")) + QLatin1Char('|') + QString::number(dpr);
}

} // namespace

DefaultImage::DefaultImage(QString path, int width, int height, std::optional<QColor> tint, QWidget* parent)
    : QWidget(parent)
    , m_path(std::move(path))
    , m_size(width, height)
    , m_tint(tint)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(m_size);
}

void DefaultImage::setTint(std::optional<QColor> tint)
{
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

QString DefaultImage::resourcePath(const QString& path)
{
    if (path.startsWith(QLatin1Char(':')))
        return path;
    return QStringLiteral(":/") + path;
}

QPixmap DefaultImage::render(const QString& path, QSize size, std::optional<QColor> tint, qreal devicePixelRatio)
{
    static QCache<QString, QPixmap> cache(400);
    const QString key = cacheKey(path, size, tint, devicePixelRatio);
    if (const QPixmap* hit = cache.object(key))
        return *hit;

    const QSize device(static_cast<int>(std::ceil(size.width() * devicePixelRatio)), static_cast<int>(std::ceil(size.height() * devicePixelRatio)));
    QImage image(device, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF target(QPointF(0, 0), QSizeF(device));
        if (isVector(path)) {
            QSvgRenderer svg(resourcePath(path));
            if (svg.isValid()) {
                svg.setAspectRatioMode(Qt::KeepAspectRatio);
                svg.render(&painter, target);
            }
        } else {
            const QImage raster(resourcePath(path));
            if (!raster.isNull()) {
                QSizeF fitted = QSizeF(raster.size()).scaled(target.size(), Qt::KeepAspectRatio);
                QRectF box(QPointF(0, 0), fitted);
                box.moveCenter(target.center());
                painter.drawImage(box, raster);
            }
        }
        if (tint) {
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(target, *tint);
        }
    }
    QPixmap pixmap = QPixmap::fromImage(std::move(image));
    pixmap.setDevicePixelRatio(devicePixelRatio);
    cache.insert(key, new QPixmap(pixmap));
    return pixmap;
}

void DefaultImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(QPointF(0, 0), render(m_path, m_size, m_tint, devicePixelRatioF()));
}

} // namespace qn
