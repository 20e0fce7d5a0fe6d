#pragma once

#include <QApplication>
#include <QList>
#include <QStringList>
#include <QTest>
#include <QWidget>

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
    QApplication::setActiveWindow(window);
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

} // namespace qn::test
