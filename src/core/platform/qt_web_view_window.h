#pragma once

#include "core/network/address_policy.h"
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

private:
    std::shared_ptr<QWebEngineProfile> profileFor(const QString& dataFolder);

    AddressPolicy m_policy; // pages and their interceptors refer to it: it outlives them

    // The kept profiles this service's windows use, held until they are erased or started afresh.
    QHash<QString, std::shared_ptr<QWebEngineProfile>> m_kept;
    std::shared_ptr<QWebEngineProfile> m_offTheRecord;
    QObject m_guard; // the connections of this service end with it
    QList<QPointer<QWebEngineView>> m_views;
};

} // namespace qn
