#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QList>
#include <QScrollArea>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <vector>

namespace qn::test {

// What Tab reaches in a window, in order, from the focus it has: each control once, and those of
// them that have no accessible name ("Class#objectName").
struct TabWalk {
    QList<QWidget*> visited;
    QStringList unnamed;

    [[nodiscard]] QStringList names() const
    {
        QStringList out;
        for (QWidget* w : visited)
            out << w->accessibleName();
        return out;
    }
};

// Activates `window` and presses Tab until the focus comes back round (at most `limit` presses).
inline TabWalk walkByTab(QWidget* window, int limit = 60)
{
    window->activateWindow();
#if QT_VERSION >= QT_VERSION_CHECK(6, 5, 0)
    // From Qt 6.5 the platform activates the window: the walk starts once it has.
    (void)QTest::qWaitForWindowActive(window, 2000);
#else
    QApplication::setActiveWindow(window);
#endif
    QCoreApplication::processEvents();
    TabWalk walk;
    for (int i = 0; i < limit; ++i) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window, Qt::Key_Tab);
        QCoreApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        if (!focused || walk.visited.contains(focused))
            break;
        walk.visited << focused;
        if (focused->accessibleName().trimmed().isEmpty())
            walk.unnamed << QString::fromLatin1(focused->metaObject()->className()) + QLatin1Char('#') + focused->objectName();
    }
    return walk;
}

// Whether `control` looks different with the keyboard's focus than without it: the theme shows
// where the focus is. The window is grabbed a little around the control, for rings its frame draws.
inline bool showsFocus(QWidget* control)
{
    QWidget* window = control->window();
    control->setFocus(Qt::TabFocusReason);
    // Into view, as Tab brings it: scroll areas scroll to the control they pass the focus to.
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w))
            area->ensureWidgetVisible(control);
    QCoreApplication::processEvents();
    const QRect around(control->mapTo(window, QPoint(-4, -4)), control->size() + QSize(8, 8));
    control->clearFocus();
    QCoreApplication::processEvents();
    const QImage without = window->grab(around).toImage();
    control->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    return window->grab(around).toImage() != without;
}

// Walks `window` by Tab and checks what a keyboard user needs of what it reaches: every control
// says what it is, the `expected` ones are among them, and each shows when it has the focus.
inline TabWalk expectKeyboardReady(QWidget* window, const std::vector<const char*>& expected)
{
    const TabWalk walk = walkByTab(window);
    EXPECT_TRUE(walk.unnamed.isEmpty()) << "controls without a name: " << walk.unnamed.join(QStringLiteral(", ")).toStdString();
    const QStringList names = walk.names();
    for (const char* name : expected)
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name << " not reached; reached: " << names.join(QStringLiteral(" | ")).toStdString();
    QStringList unseen;
    for (QWidget* control : walk.visited)
        if (!showsFocus(control))
            unseen << QString::fromLatin1(control->metaObject()->className()) + QLatin1Char('#') + control->accessibleName();
    EXPECT_TRUE(unseen.isEmpty()) << "focus not shown on: " << unseen.join(QStringLiteral(", ")).toStdString();
    return walk;
}

} // namespace qn::test
