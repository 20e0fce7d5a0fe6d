#pragma once

#include <QColor>
#include <QWidget>

namespace qn {

// A rounded, filled surface (card, panel, pill) that holds other widgets in its layout.
class Panel : public QWidget {
    Q_OBJECT
public:
    explicit Panel(QColor fill, qreal radius = 0, QWidget* parent = nullptr);

    void setFill(const QColor& fill);
    [[nodiscard]] QColor fill() const { return m_fill; }
    void setRadius(qreal radius);
    void setBorder(const QColor& color, qreal width = 1);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill;
    qreal m_radius;
    QColor m_border = Qt::transparent;
    qreal m_borderWidth = 0;
};

} // namespace qn
