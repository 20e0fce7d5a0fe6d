#pragma once

#include "core/network/address_policy.h"
#include "core/platform/web_page_pool.h"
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
// process; windows without a data folder share one profile that keeps nothing, made afresh
// whenever none of them is open (so a job cannot shape the pages of later jobs: what it left in
// cookies and storage goes with the profile), refusing third-party cookies, and whose pages are
// never kept for a later window. A window that is not to be seen is still shown, but never
// mapped: the engine throttles pages that were never shown. Every page is sandboxed: its requests
// go through the address policy, and it gets no downloads, new windows, permissions, dialogs or
// service workers.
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
    // Evaluations whose answer is still held somewhere (waited for, or not yet let go of).
    [[nodiscard]] static int pendingEvaluations();

    // Whether a closed window's page is kept for the next window of its profile (see WebPagePool).
    // Off: every window gets a new page.
    void setPageReuse(bool reuse) { m_pool.setReuse(reuse); }
    // Pages made so far: one for each window that found no kept page of its profile.
    [[nodiscard]] int pagesMade() const { return m_pagesMade; }
    // Pages kept for the next windows now.
    [[nodiscard]] qsizetype keptPages() const { return m_pool.keptPages(); }
    // Profiles that keep nothing made so far (one for each time a window of one opened while none was open).
    [[nodiscard]] int freshProfiles() const { return m_freshProfiles; }

private:
    std::shared_ptr<QWebEngineProfile> profileFor(const QString& dataFolder);
    // Whether the service still keeps the profile of `page` (not one being erased or started afresh).
    [[nodiscard]] bool keepsProfileOf(const SandboxedPage& page) const;

    AddressPolicy m_policy; // pages and their interceptors refer to it: it outlives them

    // The kept profiles this service's windows use, held until they are erased or started afresh.
    QHash<QString, std::shared_ptr<QWebEngineProfile>> m_kept;
    std::shared_ptr<QWebEngineProfile> m_offTheRecord;
    int m_offTheRecordWindows = 0; // the windows open now that use it
    int m_freshProfiles = 0;
    QObject m_guard; // the connections of this service end with it
    QList<QPointer<QWebEngineView>> m_views;
    QList<QPointer<SandboxedPage>> m_pages; // every page this service made that still exists
    WebPagePool m_pool; // the pages of closed windows, kept for the next ones
    int m_pagesMade = 0;
};

} // namespace qn
