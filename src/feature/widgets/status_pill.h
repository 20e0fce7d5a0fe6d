#pragma once

#include <QColor>
#include <QWidget>

namespace qn {

// A status pill: 26 high, radius 20, its text in Urbanist SemiBold 12 black on a colour.
class StatusPill final : public QWidget {
    Q_OBJECT
public:
    StatusPill(QString text, QColor fill, QWidget* parent = nullptr);

    void set(const QString& text, const QColor& fill);
    [[nodiscard]] QString text() const { return m_text; }
    [[nodiscard]] QColor fill() const { return m_fill; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_fill;
};

} // namespace qn
