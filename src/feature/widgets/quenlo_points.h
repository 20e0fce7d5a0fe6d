#pragma once

#include "theme/metrics.h"
#include "theme/textstyle.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

namespace qn {

class TextView;

// A points figure: an optional title line, then the points token in a circle beside the value.
class QuenloPoints final : public QWidget {
    Q_OBJECT
public:
    struct Style {
        std::optional<QString> title = std::nullopt;
        qreal valueSize = TextSize::subtitle;
        QColor textColor = Qt::white;
        int iconSize = Metrics::iconSize;
        QColor iconColor = Qt::white;
        QColor iconBackground = Qt::black;
        Qt::Alignment alignment = Qt::AlignLeft; // of the value row: start or centre
    };

    QuenloPoints(double value, Style style, QWidget* parent = nullptr);

    void setValue(double value);
    [[nodiscard]] double value() const { return m_value; }
    // The text shown for the value.
    [[nodiscard]] QString valueText() const;
    [[nodiscard]] TextView* valueView() const { return m_text; }
    // What assistive technology reads for the figure: "<label>: <value> points" (the title is the
    // label unless one is given).
    void setAccessibleLabel(const QString& label);
    // Screen readers read the figure as one static text with its unit.
    static void installAccessibility();

    // The value in the en_US pattern "#,##0.00#" (the third fraction digit rounded half away from
    // zero) when it is greater than zero; "0" for zero, negative values and NaN.
    [[nodiscard]] static QString format(double value);

private:
    void updateAccessibleName();

    double m_value;
    QString m_label;
    TextView* m_text = nullptr;
};

} // namespace qn
