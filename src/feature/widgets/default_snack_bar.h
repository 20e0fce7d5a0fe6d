#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>

namespace qn {

class TextView;

// One notification: a rounded box with the message, green for success, red for failure.
class SnackBarToast final : public QWidget {
    Q_OBJECT
public:
    SnackBarToast(const QString& message, bool error, QWidget* window);

    [[nodiscard]] QString message() const;
    [[nodiscard]] bool isError() const { return m_error; }
    [[nodiscard]] qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity);
    // Places the box at the bottom right of its window: 50 above the bottom edge, 24 from the right.
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TextView* m_text = nullptr;
    bool m_error;
    qreal m_opacity = 1;
};

// The process-wide queue of notifications: one at a time, each shown for 5 seconds and then faded
// out over 350 milliseconds (on the installed clock).
class DefaultSnackBar final {
public:
    static constexpr std::chrono::milliseconds kShown{5000};
    static constexpr std::chrono::milliseconds kFade{350};
    static constexpr int kFadeSteps = 14;

    static DefaultSnackBar& instance();

    // Queues `message` over the window of `context`. Never throws: a failure is logged
    // ("Failed on Show SnackBar …") and nothing is shown.
    void showToastMsg(QWidget* context, bool error, const QString& message);

    // The notification on screen, if any, and how many wait behind it.
    [[nodiscard]] SnackBarToast* current() const { return m_current; }
    [[nodiscard]] int waiting() const { return static_cast<int>(m_queue.size()); }
    // Drops every notification (tests, between cases).
    void reset();

    // Greatest width of a notification in a window of `windowWidth`: 320 from 400 up, else 0.9 × width.
    [[nodiscard]] static qreal maxWidthFor(qreal windowWidth);

private:
    DefaultSnackBar() = default;
    struct Item {
        QPointer<QWidget> window;
        QString message;
        bool error = false;
    };
    void start();

    QList<Item> m_queue;
    QPointer<SnackBarToast> m_current;
    bool m_running = false;
    quint64 m_generation = 0;
};

// Shows a notification over the window of `context` (success style unless `error`).
void showSnackBar(QWidget* context, const QString& message, bool error = false);

} // namespace qn
