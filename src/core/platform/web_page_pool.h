#pragma once

#include <QList>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>

class QWebEngineProfile;
class QWebEngineView;

namespace qn {

class SandboxedPage;

// The pages of closed job windows, kept for the next window of the same profile.
//
// The engine keeps a little memory (about 2.3 KiB) for every page that has shown a document and is
// then destroyed, whatever its profile, for as long as the process runs: a node that runs jobs for
// weeks would only grow. So a window's page, once the window closes, is emptied (an empty
// document, no history), drawn tiny for a moment so that it lets go of its frames, and kept for
// the next window of its profile. A kept page holds a renderer process, so one that no window took
// within a minute goes, and one whose renderer a big document left holding much memory is not kept
// at all.
class WebPagePool {
public:
    // Whether the window service still keeps the profile of a page (not one being erased or
    // started afresh): only such pages are kept.
    using KeepsProfile = std::function<bool(const SandboxedPage& page)>;
    explicit WebPagePool(KeepsProfile keepsProfile);

    // Off: every closed window's page goes, and every window gets a new page.
    void setReuse(bool reuse) { m_reusePages = reuse; }
    [[nodiscard]] bool reuses() const { return m_reusePages; }
    // Pages kept for the next windows now.
    [[nodiscard]] qsizetype keptPages() const { return m_idle.size() - m_idle.count(nullptr); }

    // A closed window's view goes; its page is kept for the next window, or goes too.
    void release(QWebEngineView* view, SandboxedPage* page, bool onScreen);
    // A kept page of `profile`, taken from the kept ones, or none.
    SandboxedPage* take(QWebEngineProfile* profile);
    // Lets go of the kept pages of `profile` (of every profile when none).
    void drop(QWebEngineProfile* profile);

    // A closed window's view and page go (the page after the view that showed it).
    static void letGo(QWebEngineView* view, SandboxedPage* page);

    // Pages pass through this process as strings of megabytes, and glibc keeps what they freed in
    // its heaps instead of giving it back, so a node that runs for days would only ever grow (in an
    // hour of jobs, 84 of the app process's 256 MiB were such free memory). A few seconds after a
    // job window is destroyed (the engine lets go of its page a little after the window) the free
    // memory is handed back; windows that close close together share one trim.
    static void trimFreedMemorySoon();

private:
    // Keeps a closed window's page for the next window, for a while.
    void keep(SandboxedPage* page);

    // As many as the most job windows that may be open at once.
    static constexpr qsizetype kMostIdlePages = 8;

    KeepsProfile m_keepsProfile;
    QObject m_guard; // the timers and tasks of the pool end with it
    QList<QPointer<SandboxedPage>> m_idle;   // pages kept for the next windows
    QList<QPointer<SandboxedPage>> m_parked; // pages drawing tiny before they are kept
    QHash<const SandboxedPage*, quint64> m_idleToken; // since when each is kept (a count)
    quint64 m_idleTokens = 0;
    bool m_reusePages = true;
};

} // namespace qn
