#include "feature/node/home_web_view.h"

#include "core/async/spawn.h"
#include "core/env/app_env.h"
#include "core/injection/service_registry.h"
#include "core/log/log.h"
#include "core/platform/web_engine_start.h"
#include "core/platform/web_sandbox.h"
#include "feature/node/home_controller.h"

#include <QFile>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace qn {

ConsolePrintChannel::ConsolePrintChannel(Handler handler, QObject* parent)
    : QObject(parent)
    , m_handler(std::move(handler))
{
}

void ConsolePrintChannel::postMessage(const QString& message)
{
    // Handled on the event loop; a malformed message is reported as an uncaught error there.
    spawn([](Handler handler, QString text) -> QCoro::Task<> {
        handler(text);
        co_return;
    }(m_handler, message));
}

HomeWebView::HomeWebView(ResultHandler onResult, QWidget* parent, AddressPolicy policy)
    : QWidget(parent)
    , m_policy(std::move(policy))
    , m_onResult(std::move(onResult))
{
    if (!m_onResult) {
        m_onResult = [](const QString& data, const QString& jobId) {
            spawn(ServiceRegistry::instance().get<HomeController>().sendScrapResult(data, jobId));
        };
    }
    prepareEngineStart();
    m_profile = new QWebEngineProfile(this); // off the record
    SandboxedPage::sandboxProfile(m_profile, m_policy);
    m_view = new QWebEngineView(this);
    auto* page = new SandboxedPage(m_profile, m_policy, m_view);
    page->setRefusalHandler([](const QUrl& address, const QString& rule, bool) {
        Log::error(QStringLiteral("The home page's web view was refused %1 (%2)").arg(AddressPolicy::forLog(address), rule));
    });
    m_view->setPage(page);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
}

HomeWebView::~HomeWebView()
{
    // The page goes before its profile.
    delete m_view;
}

void HomeWebView::initWebView()
{
    QWebEnginePage* page = m_view->page();
    page->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, true);
    m_profile->setHttpUserAgent(QString::fromLatin1(kUserAgent));

    connect(page, &QWebEnginePage::loadingChanged, this, [](const QWebEngineLoadingInfo& info) {
        if (info.status() == QWebEngineLoadingInfo::LoadSucceededStatus)
            Log::info(QStringLiteral("Loaded ") + info.url().toString() + QStringLiteral(" page"));
        // A failed load, or an answer with an error status (a loaded page reports its 200 as well).
        const bool httpError = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain && info.errorCode() >= 400;
        if (httpError || (info.status() == QWebEngineLoadingInfo::LoadFailedStatus && info.errorDomain() != QWebEngineLoadingInfo::HttpStatusCodeDomain))
            Log::error(QStringLiteral("%1 (%2) at %3").arg(info.errorString()).arg(info.errorCode()).arg(info.url().toString()));
    });

    // The channel "consolePrint", reachable from page scripts as consolePrint.postMessage(text).
    m_channel = new QWebChannel(this);
    m_channel->registerObject(QStringLiteral("consolePrint"), new ConsolePrintChannel([this](const QString& m) { deliver(m); }, m_channel));
    page->setWebChannel(m_channel);
    QFile channelJs(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!channelJs.open(QIODevice::ReadOnly))
        throw std::logic_error("qwebchannel.js is missing from the Qt installation");
    QWebEngineScript bootstrap;
    bootstrap.setName(QStringLiteral("consolePrint"));
    bootstrap.setInjectionPoint(QWebEngineScript::DocumentCreation);
    bootstrap.setWorldId(QWebEngineScript::MainWorld);
    bootstrap.setRunsOnSubFrames(false);
    bootstrap.setSourceCode(QString::fromUtf8(channelJs.readAll())
                            + QStringLiteral("\nnew QWebChannel(qt.webChannelTransport, function (channel) {"
                                             " window.consolePrint = channel.objects.consolePrint; });"));
    page->scripts().insert(bootstrap);

    m_view->load(QUrl(appEnv().webViewStartPage()));
}

void HomeWebView::deliver(const QString& message) const
{
    const QByteArray utf8 = message.toUtf8();
    const auto json = nlohmann::ordered_json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (json.is_discarded() || !json.is_object())
        throw std::invalid_argument("consolePrint: the message is not a JSON object");
    const auto jobId = json.find("jobId");
    if (jobId == json.end() || !jobId->is_string())
        throw std::invalid_argument("consolePrint: the message's jobId is not text");
    const nlohmann::ordered_json data = json.contains("data") ? json["data"] : nlohmann::ordered_json();
    m_onResult(QString::fromStdString(data.dump()), QString::fromStdString(jobId->get<std::string>()));
}

QCoro::Task<> HomeWebView::clearCache()
{
    m_profile->clearHttpCache();
    co_return;
}

} // namespace qn
