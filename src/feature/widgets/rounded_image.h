#pragma once

#include "theme/metrics.h"

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <functional>

namespace qn {

// A network picture through the platform's image cache, in a square on a grey background, clipped
// to a circle (48 × 48 unless given another size).
class RoundedImage final : public QWidget {
    Q_OBJECT
public:
    explicit RoundedImage(QString address, int size = Metrics::largeAvatarSize, QWidget* parent = nullptr);

    void setAddress(const QString& address);
    [[nodiscard]] QString address() const { return m_url.toString(); }
    [[nodiscard]] bool hasPicture() const { return !m_image.isNull(); }
    // Makes the picture tappable.
    void setAction(std::function<void()> action);

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QUrl m_url;
    QImage m_image;
    std::function<void()> m_action;
    bool m_keyboardFocus = false; // focus that came from the keyboard: the ring shows
};

} // namespace qn
