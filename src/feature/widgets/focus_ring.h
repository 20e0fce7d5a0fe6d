#pragma once

#include <QWidget>

namespace qn {

// A ring drawn over a control while it has the keyboard's focus, for controls that paint no focus
// of their own (a scroll area whose contents cover it). It lets the mouse through.
class FocusRing final : public QWidget {
public:
    // Puts a ring with corners of `radius` on `target`, which owns it.
    static FocusRing* attach(QWidget* target, int radius);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FocusRing(QWidget* target, int radius);

    QWidget* m_target;
    int m_radius;
};

} // namespace qn
