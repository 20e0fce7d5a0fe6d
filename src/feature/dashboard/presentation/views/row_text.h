#pragma once

#include <QColor>
#include <QWidget>

namespace qn {

class TextView;

// A label directly followed by its value ("Ping: " "42ms"), one line, as wide as the text.
class RowText final : public QWidget {
    Q_OBJECT
public:
    RowText(QString label, QString value, QColor color, QWidget* parent = nullptr);

    void setValue(const QString& value);
    [[nodiscard]] QString value() const;
    [[nodiscard]] QString label() const;

private:
    TextView* m_label;
    TextView* m_value;
};

// "7.50Mbps": always two decimals.
[[nodiscard]] QString networkQualityText(double megabitsPerSecond);
// "42ms".
[[nodiscard]] QString pingText(qint64 milliseconds);

} // namespace qn
