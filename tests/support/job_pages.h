#pragma once

#include <QApplication>
#include <QDateTime>
#include <QWebEngineView>

namespace qn::test {

// Whether a job's engine window is still on its way to its first loaded page. A scraper on the
// virtual clock injects its script a fixed time after the window opens; a test that runs that clock
// faster than real time holds it while the page loads, so the script meets a loaded page as it does
// in real time. A window that has not loaded after ten real seconds no longer holds the clock.
inline bool jobPageLoading()
{
    constexpr const char* kLoaded = "qnTestPageLoaded";
    constexpr const char* kWatched = "qnTestPageWatched";
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* view = qobject_cast<QWebEngineView*>(widget);
        if (!view || view->property(kLoaded).toBool())
            continue;
        if (!view->property(kWatched).isValid()) {
            view->setProperty(kWatched, QDateTime::currentMSecsSinceEpoch());
            QObject::connect(view, &QWebEngineView::loadFinished, view, [view] { view->setProperty(kLoaded, true); });
        }
        if (QDateTime::currentMSecsSinceEpoch() - view->property(kWatched).toLongLong() < 10000)
            return true;
    }
    return false;
}

} // namespace qn::test
