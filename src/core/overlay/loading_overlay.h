#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace qn {

// How the modal loading overlay looks and behaves; set once at start-up.
struct LoadingOverlayStyle {
    int indicatorSize = 75;         // the square box, logical pixels
    int indicatorRadius = 16;       // its corner radius
    QColor indicatorColor = QColor(0xFF, 0xEE, 0x54);
    int spinnerSize = 25;           // the circular progress indicator at its centre
    QColor spinnerColor = Qt::black;
    QColor maskColor = QColor(0, 0, 0, 128);
    bool userInteractions = false;  // whether the window beneath takes input while shown
    bool dismissOnTap = false;
};

// The process-wide modal loading overlay: a mask over the whole window with a spinning indicator.
// One host widget (the root view) carries it; show() and dismiss() work from anywhere.
class LoadingOverlay final : public QWidget {
    Q_OBJECT
public:
    // Creates the overlay over `host`, which it follows in size. The newest overlay is the one
    // that show() and dismiss() act on.
    explicit LoadingOverlay(QWidget* host);
    ~LoadingOverlay() override;

    static void configure(const LoadingOverlayStyle& style);
    [[nodiscard]] static LoadingOverlayStyle style();

    static void show();
    static void dismiss();
    [[nodiscard]] static bool isShown();
    [[nodiscard]] static LoadingOverlay* current();

    [[nodiscard]] qreal spinnerAngle() const { return m_angle; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void setActive(bool active);
    [[nodiscard]] bool blocks(QObject* watched, QEvent* event) const;

    QPointer<QWidget> m_host;
    QVariantAnimation* m_spin = nullptr;
    qreal m_angle = 0;
    bool m_active = false;
    QPointer<QWidget> m_focusBefore; // where the focus was when the overlay took it
};

// Shows the loading overlay for as long as it lives: from the start of an operation the user waits
// for to every end of it, returns and exceptions alike.
class OverlayScope {
public:
    OverlayScope() { LoadingOverlay::show(); }
    ~OverlayScope() { LoadingOverlay::dismiss(); }
    OverlayScope(const OverlayScope&) = delete;
    OverlayScope& operator=(const OverlayScope&) = delete;
};

} // namespace qn
