#pragma once

#include "core/network/address_policy.h"
#include "core/platform/embedded_web_view.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;

namespace qn {

// The page-side end of the "consolePrint" channel: pages call consolePrint.postMessage(text).
class ConsolePrintChannel : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QString& message)>;
    explicit ConsolePrintChannel(Handler handler, QObject* parent = nullptr);

    Q_INVOKABLE void postMessage(const QString& message);

private:
    Handler m_handler;
};

// The home page's embedded web view: a mobile user agent, page loads and errors logged, and the
// "consolePrint" message channel that hands {jobId, data} results to the node worker. Its page is
// sandboxed like a job's: navigations and requests go through the address policy, and it gets no
// downloads, new windows, permissions or dialogs.
class HomeWebView final : public QWidget, public EmbeddedWebView {
    Q_OBJECT
public:
    static constexpr const char* kUserAgent =
        "Mozilla/5.0 (Linux; Android 14; sdk_gphone64_arm64 Build/UE1A.230829.036; wv) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Version/4.0 Chrome/113.0.5672.136 Mobile Safari/537.36";

    // Receives each result: the data as JSON text and the job id.
    using ResultHandler = std::function<void(const QString& data, const QString& jobId)>;

    // `onResult` defaults to the registry's HomeController.sendScrapResult; `policy` to the build's.
    explicit HomeWebView(ResultHandler onResult = {}, QWidget* parent = nullptr, AddressPolicy policy = AddressPolicy::forJobs());
    ~HomeWebView() override;

    // Sets the view up and loads the start page (the build's neutral page).
    void initWebView();
    QCoro::Task<> clearCache() override;

    [[nodiscard]] QWebEngineView* view() const { return m_view; }
    // Decodes one channel message and passes it on; throws on a message that is not a JSON object
    // with a text "jobId".
    void deliver(const QString& message) const;

private:
    AddressPolicy m_policy; // the page refers to it: it outlives the page
    ResultHandler m_onResult;
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineView* m_view = nullptr;
    QWebChannel* m_channel = nullptr;
};

} // namespace qn
