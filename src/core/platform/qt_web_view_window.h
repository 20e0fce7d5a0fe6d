#pragma once

#include "core/network/address_policy.h"
#include "core/platform/web_sandbox.h"
#include "core/platform/web_view_window.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QWebEngineProfile;
class QWebEngineView;

namespace qn {

// Web-view windows on Qt WebEngine: top-level views whose pages share one browser profile per data
// folder (the process's kept profile of that folder), so concurrent windows share one browser
// process; windows without a data folder share one profile that keeps nothing. A window that is not to be seen is
// still shown, but never mapped: the engine throttles pages that were never shown. Every page is
// sandboxed: its requests go through the address policy, and it gets no downloads, new windows,
// permissions or dialogs.
class QtWebViewWindowService final : public WebViewWindowService {
public:
    // `policy`: where pages may go (the build's own unless given).
    explicit QtWebViewWindowService(AddressPolicy policy = AddressPolicy::forJobs());
    ~QtWebViewWindowService() override;

    QCoro::Task<std::shared_ptr<WebViewWindow>> create(WebViewWindowOptions options) override;
    QCoro::Task<bool> renewProfiles() override;

    // The evaluation wrapper: runs `script` in the page's main world and returns a tagged value
    // (null, ["s", text], ["j", json] or ["e", error]).
    [[nodiscard]] static QString evaluationWrapper(const QString& script);

    // The engine keeps a little memory (about 2.3 KiB) for every page that has shown a document
    // and is then destroyed, whatever its profile, for as long as the process runs: a node that runs
    // jobs for weeks would only grow. So a window's page, once the window closes, is emptied (an
    // empty document, no history) and kept for the next window of its profile; each window is
    // still a window of its own. A kept page holds a renderer process, so one that no window took
    // within a minute goes, and one whose renderer a big document left holding much memory is not
    // kept at all. Off: every window gets a new page.
    void setPageReuse(bool reuse) { m_reusePages = reuse; }
    // Pages made so far: one for each window that found no kept page of its profile.
    [[nodiscard]] int pagesMade() const { return m_pagesMade; }
    // Pages kept for the next windows now.
    [[nodiscard]] qsizetype keptPages() const { return m_idle.size() - m_idle.count(nullptr); }

private:
    std::shared_ptr<QWebEngineProfile> profileFor(const QString& dataFolder);
    // A closed window's view goes; its page is kept for the next window, or goes too.
    void release(QWebEngineView* view, SandboxedPage* page, bool onScreen);
    // Whether the service still keeps the profile of `page` (not one being erased or started afresh).
    [[nodiscard]] bool keepsProfileOf(const SandboxedPage& page) const;
    // Keeps a closed window's page for the next window, for a while.
    void keep(SandboxedPage* page);
    // A kept page of `profile`, taken from the kept ones, or none.
    SandboxedPage* idlePage(QWebEngineProfile* profile);
    // Lets go of the kept pages of `profile` (of every profile when none).
    void dropIdlePages(QWebEngineProfile* profile);

    // As many as the most job windows that may be open at once.
    static constexpr qsizetype kMostIdlePages = 8;

    AddressPolicy m_policy; // pages and their interceptors refer to it: it outlives them

    // The kept profiles this service's windows use, held until they are erased or started afresh.
    QHash<QString, std::shared_ptr<QWebEngineProfile>> m_kept;
    std::shared_ptr<QWebEngineProfile> m_offTheRecord;
    QObject m_guard; // the connections of this service end with it
    QList<QPointer<QWebEngineView>> m_views;
    QList<QPointer<SandboxedPage>> m_pages; // every page this service made that still exists
    QList<QPointer<SandboxedPage>> m_idle;  // pages kept for the next windows
    QList<QPointer<SandboxedPage>> m_parked; // pages drawing tiny before they are kept
    QHash<const SandboxedPage*, quint64> m_idleToken; // since when each is kept (a count)
    quint64 m_idleTokens = 0;
    bool m_reusePages = true;
    int m_pagesMade = 0;
};

} // namespace qn
