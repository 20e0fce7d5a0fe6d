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

// The proxy that carries the backend's connections, as the dashboard names it ("No proxy",
// "SOCKS5 proxy proxy.example:1080 (login a•••)").
[[nodiscard]] QString proxyInUseText();
// A "Proxy: …" line that follows the proxy setting.
[[nodiscard]] RowText* makeProxyLine(QWidget* parent);

// "7.50Mbps": always two decimals.
[[nodiscard]] QString networkQualityText(double megabitsPerSecond);
// "42ms".
[[nodiscard]] QString pingText(qint64 milliseconds);

} // namespace qn
