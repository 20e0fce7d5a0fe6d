#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>

namespace qn {

// A picture from the application's assets ("assets/icons/….svg" or "assets/images/….png") at a
// given size. A path that contains ".svg" anywhere is drawn as a vector picture, tinted with the
// tint colour in source-in blending when one is given; any other path is a raster picture. Drawn at
// the screen's pixel density, so vector pictures stay sharp at 2×.
class DefaultImage final : public QWidget {
    Q_OBJECT
public:
    DefaultImage(QString path, int width, int height, std::optional<QColor> tint = std::nullopt, QWidget* parent = nullptr);

    void setTint(std::optional<QColor> tint);
    [[nodiscard]] QString path() const { return m_path; }
    [[nodiscard]] std::optional<QColor> tint() const { return m_tint; }
    [[nodiscard]] QSize sizeHint() const override { return m_size; }

    // The asset drawn into a pixmap of `size` logical pixels at `devicePixelRatio`; cached.
    // A missing asset gives an empty (transparent) pixmap.
    [[nodiscard]] static QPixmap render(const QString& path, QSize size, std::optional<QColor> tint, qreal devicePixelRatio);
    // Whether `path` takes the vector branch.
    [[nodiscard]] static bool isVector(const QString& path) { return path.contains(QLatin1String(".svg")); }
    // The resource path of an asset path.
    [[nodiscard]] static QString resourcePath(const QString& path);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_path;
    QSize m_size;
    std::optional<QColor> m_tint;
};

} // namespace qn
