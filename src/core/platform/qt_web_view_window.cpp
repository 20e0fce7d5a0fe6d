#include "core/platform/qt_web_view_window.h"

#include "core/async/clock.h"
#include "core/async/spawn.h"
#include "core/async/wakeup.h"
#include "core/log/log.h"
#include "core/network/egress_guard.h"
#include "core/platform/browser_profiles.h"
#include "core/platform/process_readings.h"
#include "core/platform/web_engine_start.h"
#include "core/platform/web_sandbox.h"

#include <QCoreApplication>
#include <QPointer>
#include <QVariantList>
#include <QWebEnginePage>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace qn {

namespace {

using namespace std::chrono_literals;

// How long an evaluation may go unanswered. The engine drops an evaluation whose document goes
// away before it has run (or whose renderer ended), without a word: an answer that has not come
// while the page's renderer did nothing for kIdleLimit is lost, and the evaluation fails. A renderer
// that keeps working is busy with it (a page of megabytes is serialised for most of a minute on a
// loaded machine): its answer is waited for up to kBusyLimit.
constexpr std::chrono::milliseconds kIdleLimit = 30s;
constexpr std::chrono::milliseconds kBusyLimit = 120s;
constexpr std::chrono::milliseconds kAnswerCheck = 5s;

// How long the windows closed before a renewal of the profiles may take to go.
constexpr std::chrono::milliseconds kViewsGoneLimit = 5s;
constexpr std::chrono::milliseconds kRemovalPause = 50ms;

// The engine's code for a load cut short (net::ERR_ABORTED).
constexpr int kAborted = -3;

// One evaluation's answer: given by the engine's callback, waited for by the evaluation alone (its
// one waiter, woken by the answer or by a step of the clock).
struct PendingEvaluation {
    PendingEvaluation() { ++live; }
    ~PendingEvaluation() { --live; }
    PendingEvaluation(const PendingEvaluation&) = delete;
    PendingEvaluation& operator=(const PendingEvaluation&) = delete;

    Wakeup wakeup;
    QVariant value;
    bool answered = false;

    static inline int live = 0;
};

class QtWebViewWindow final : public WebViewWindow {
public:
    // `release` takes the view and its page once the window closes (the view to be let go of, the
    // page to be kept or let go of).
    using Release = std::function<void(QWebEngineView* view, SandboxedPage* page, bool onScreen)>;
    QtWebViewWindow(QWebEngineView* view, SandboxedPage* page, WebViewWindowOptions options, Release release)
        : m_view(view)
        , m_page(page)
        , m_options(std::move(options))
        , m_release(std::move(release))
    {
        // The page reports to the window's state, which the window shares with nobody; it goes with
        // the page, so a late refusal of a closed window reaches nothing.
        page->setRefusalHandler([state = m_refusals](const QUrl& address, const QString& rule, bool document) {
            if (document && !state->document)
                state->document = rule;
            if (state->handler)
                state->handler(address, rule);
        });
        page->setDocumentScope(m_options.documentScope, m_options.documentScopeRule);
        // How each document of the page's own comes in; a page kept from an earlier window has its
        // empty document in already.
        m_loadingConnection = QObject::connect(page, &QWebEnginePage::loadingChanged, page, [state = m_refusals](const QWebEngineLoadingInfo& info) {
            if (info.url() == QUrl(QStringLiteral("about:blank")))
                return;
            Document& document = state->loading;
            if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
                document = Document{.url = info.url(), .ended = false, .errorPage = false, .httpStatus = 0, .error = {}};
                return;
            }
            const bool failed = info.status() != QWebEngineLoadingInfo::LoadSucceededStatus;
            // A load cut short by the next one (or by a refusal, which says so itself) tells nothing.
            if (failed && info.errorCode() == kAborted && !info.isErrorPage())
                return;
            // The HTTP status comes as an "error" of its own domain, a 200 too.
            const bool http = info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
            document = Document{.url = info.url(),
                                .ended = true,
                                .errorPage = info.isErrorPage(),
                                .httpStatus = http ? info.errorCode() : 0,
                                .error = failed && !http ? info.errorString() : QString()};
        });
        // What the egress guard refused while the window is open, by "host:port": a document it
        // refused comes in as its error page (an https one) or its refusal text (a plain one).
        m_guardConnection = QObject::connect(&EgressGuard::instance(), &EgressGuard::refused, page, [state = m_refusals](const QString& address, const QString& rule) {
            if (state->guard.size() < 64)
                state->guard.insert(address, rule);
        });
        // Its renderer is worth measuring once the page it loaded for the window is in.
        m_loadedConnection = QObject::connect(page, &QWebEnginePage::loadFinished, page, [loaded = m_pageLoaded, page](bool ok) {
            if (ok && page->url() != QUrl(QStringLiteral("about:blank")))
                *loaded = true;
        });
    }
    ~QtWebViewWindow() override { close(); }

    [[nodiscard]] std::optional<RendererReading> rendererReading() const override
    {
        if (!m_page || !*m_pageLoaded)
            return std::nullopt;
        const qint64 pid = m_page->renderProcessPid();
        const std::optional<qint64> kiB = process::residentAnonymousKiB(pid);
        if (pid <= 0 || !kiB)
            return std::nullopt;
        return RendererReading{pid, *kiB};
    }

    void setVisible(bool visible) override
    {
        if (!m_view)
            return;
        // Shown either way, since a page that was never shown runs throttled; a hidden one is shown
        // without ever being mapped, so it stays off every screen (also where a client cannot place
        // its windows) while its page runs as a visible one.
        if (m_view->testAttribute(Qt::WA_DontShowOnScreen) == visible) {
            m_view->hide();
            m_view->setAttribute(Qt::WA_DontShowOnScreen, !visible);
        }
        // A hidden view is shown once the engine has put its render widget in it: adding that
        // widget changes the kind of surface the window needs, Qt then makes the window anew, and
        // a window made anew while shown is mapped after all.
        if (!visible && !m_loaded) {
            m_showOnLoad = true;
            return;
        }
        m_view->show();
    }

    void load(const QUrl& url) override
    {
        if (!m_view)
            return;
        m_view->load(url);
        m_loaded = true;
        if (std::exchange(m_showOnLoad, false))
            m_view->show();
    }

    void openDevTools() override
    {
        if (!m_view || m_devTools)
            return;
        m_devTools = new QWebEngineView();
        m_devTools->setAttribute(Qt::WA_DeleteOnClose);
        m_devTools->setWindowTitle(m_options.title + QStringLiteral(" — developer tools"));
        m_devTools->resize(1000, 700);
        m_view->page()->setDevToolsPage(m_devTools->page());
        m_devTools->show();
    }

    QCoro::Task<std::optional<QString>> evaluate(QString script) override
    {
        if (!m_view)
            throw ScriptError(QT_TRANSLATE_NOOP("Reasons", "the window is closed"));
        auto pending = std::make_shared<PendingEvaluation>();
        m_view->page()->runJavaScript(QtWebViewWindowService::evaluationWrapper(script), QWebEngineScript::MainWorld,
                                      [pending](const QVariant& value) {
                                          pending->value = value;
                                          pending->answered = true;
                                          pending->wakeup.notify();
                                      });
        // Waited for in steps: each step without an answer asks whether the renderer worked meanwhile.
        // One waiter for the whole evaluation, woken by the answer or by the step's tick: a step that
        // ends without the answer leaves nothing behind that would hold it (a page of megabytes) when
        // it comes.
        const qint64 renderer = m_view->page()->renderProcessPid();
        std::optional<qint64> lastTicks = process::cpuTicks(renderer);
        std::chrono::milliseconds waited{0};
        std::chrono::milliseconds idle{0};
        bool stepEnded = false;
        TimerHandle steps = Clock::current().periodic(kAnswerCheck, [weak = std::weak_ptr<PendingEvaluation>(pending), &stepEnded] {
            if (const auto alive = weak.lock()) {
                stepEnded = true;
                alive->wakeup.notify();
            }
        });
        while (!pending->answered) {
            co_await pending->wakeup.wait();
            if (pending->answered)
                break;
            if (!std::exchange(stepEnded, false))
                continue;
            if (!m_view)
                throw ScriptError(QT_TRANSLATE_NOOP("Reasons", "the window is closed"));
            waited += kAnswerCheck;
            const std::optional<QString> verdict = lostAnswer(renderer, lastTicks, idle, waited);
            if (verdict)
                throw ScriptError(verdict->toStdString());
        }
        // The answer taken, the engine's callback lets go of its share; only this copy remains.
        const QVariant value = std::exchange(pending->value, QVariant());
        if (!value.isValid() || value.isNull())
            co_return std::nullopt;
        const QVariantList tagged = value.toList();
        if (tagged.size() != 2)
            throw ScriptError(QT_TRANSLATE_NOOP("Reasons", "the page returned an unexpected value"));
        const QString tag = tagged[0].toString();
        const QString text = tagged[1].toString();
        // A page's error is the page's own words, of any length: one bounded line from here on.
        if (tag == QLatin1String("e"))
            throw ScriptError(Log::bounded(text).toStdString());
        co_return text;
    }

    void letGoOfPage() override
    {
        if (m_options.visible || !m_view)
            return;
        releaseViewAndPage();
        m_pageLetGo = true;
    }

    void close() override
    {
        releaseViewAndPage();
        m_pageLetGo = false;
    }

    [[nodiscard]] bool isClosed() const override { return !m_view && !m_pageLetGo; }

    void setRefusalHandler(RefusalHandler handler) override { m_refusals->handler = std::move(handler); }

    [[nodiscard]] DocumentOutcome documentOutcome() const override
    {
        using Kind = DocumentOutcome::Kind;
        if (m_refusals->document)
            return {Kind::refused, *m_refusals->document};
        const Document& document = m_refusals->loading;
        if (!document.ended)
            return {Kind::loading, {}};
        const bool failed = document.errorPage || document.httpStatus >= 400 || !document.error.isEmpty();
        if (failed) {
            const QString https = document.url.scheme() == QLatin1String("https") ? QStringLiteral("443") : QStringLiteral("80");
            const QString hostPort = AddressPolicy::canonicalHost(document.url) + QLatin1Char(':') + QString::number(document.url.port(https.toInt()));
            if (const auto refusal = m_refusals->guard.constFind(hostPort); refusal != m_refusals->guard.cend())
                return {Kind::refused, *refusal};
            if (document.httpStatus >= 400)
                return {Kind::failed, QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "the page answered with HTTP status %1")).arg(document.httpStatus)};
            // The engine's own words for the error, where it gave any, after the rule.
            const QString rule = QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "the page could not be loaded"));
            return {Kind::failed, document.error.isEmpty() ? rule : rule + QStringLiteral(": ") + document.error};
        }
        // Where the page is now, not only where it loaded: a document outside the window's scope is
        // none of its own (the navigation hook refuses such a move; this holds whatever way it came).
        if (m_options.documentScope && m_page && !m_page->url().isEmpty() && m_page->url() != QUrl(QStringLiteral("about:blank"))
            && !m_options.documentScope(m_page->url()))
            return {Kind::refused, m_options.documentScopeRule};
        return {Kind::loaded, {}};
    }

private:
    // The view and the page go to the service (which may keep the page for the next window).
    void releaseViewAndPage()
    {
        QObject::disconnect(m_loadedConnection);
        QObject::disconnect(m_loadingConnection);
        QObject::disconnect(m_guardConnection);
        if (m_page)
            m_page->setDocumentScope({}, {});
        if (m_devTools)
            m_devTools->deleteLater();
        if (m_page) {
            m_page->setDevToolsPage(nullptr);
            m_page->setRefusalHandler({});
        }
        if (m_view)
            m_release(m_view, m_page, m_options.visible);
        else if (m_page)
            m_page->deleteLater();
        m_view = nullptr;
        m_page = nullptr;
        m_devTools = nullptr;
    }

    // Why an evaluation unanswered for `waited` is given up, if it is: the renderer it was sent to
    // (`renderer`) ended, it did
    // nothing for kIdleLimit (the answer was dropped), or it worked past kBusyLimit.
    std::optional<QString> lostAnswer(qint64 renderer, std::optional<qint64>& lastTicks, std::chrono::milliseconds& idle,
                                      std::chrono::milliseconds waited)
    {
        const qint64 pid = m_view->page()->renderProcessPid();
        const std::optional<qint64> ticks = process::cpuTicks(pid);
        if (pid <= 0 || (renderer > 0 && pid != renderer) || (lastTicks && !ticks))
            return QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "the page's renderer ended before it answered"));
        const bool busy = ticks && lastTicks && *ticks > *lastTicks;
        lastTicks = ticks;
        idle = busy ? std::chrono::milliseconds(0) : idle + kAnswerCheck;
        if (idle >= kIdleLimit)
            return QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "the page gave no answer within %1 s")).arg(std::chrono::duration_cast<std::chrono::seconds>(waited).count());
        if (waited >= kBusyLimit)
            return QString::fromLatin1(QT_TRANSLATE_NOOP("Reasons", "the page was still working on its answer after %1 s")).arg(std::chrono::duration_cast<std::chrono::seconds>(kBusyLimit).count());
        return std::nullopt;
    }

    // The last document of the page's own: where it is, and how it came in once it ended.
    struct Document {
        QUrl url;
        bool ended = false;
        bool errorPage = false;
        int httpStatus = 0;
        QString error;
    };
    struct Refusals {
        RefusalHandler handler;
        std::optional<QString> document;
        Document loading;
        QHash<QString, QString> guard; // what the egress guard refused: "host:port" → rule
    };
    std::shared_ptr<Refusals> m_refusals = std::make_shared<Refusals>();
    QPointer<QWebEngineView> m_view;
    QPointer<SandboxedPage> m_page; // not the view's: it outlives the window
    QPointer<QWebEngineView> m_devTools;
    WebViewWindowOptions m_options;
    Release m_release;
    bool m_loaded = false;
    bool m_showOnLoad = false;
    bool m_pageLetGo = false; // the page went before the window closed
    std::shared_ptr<bool> m_pageLoaded = std::make_shared<bool>(false);
    QMetaObject::Connection m_loadedConnection;
    QMetaObject::Connection m_loadingConnection;
    QMetaObject::Connection m_guardConnection;
};

} // namespace

QtWebViewWindowService::QtWebViewWindowService(AddressPolicy policy)
    : m_policy(std::move(policy))
    , m_pool([this](const SandboxedPage& page) { return keepsProfileOf(page); })
{
    prepareEngineStart();
    // The user signed out: the windows still open keep the profile until they close.
    QObject::connect(&BrowserProfiles::instance(), &BrowserProfiles::retiring, &m_guard, [this](const QString& folder) {
        if (const std::shared_ptr<QWebEngineProfile> profile = m_kept.take(folder))
            m_pool.drop(profile.get());
    });
}

QtWebViewWindowService::~QtWebViewWindowService()
{
    // Views, then pages, then profiles (each page holds its own share of its profile).
    for (const QPointer<QWebEngineView>& view : m_views)
        delete view.data();
    for (const QPointer<SandboxedPage>& page : m_pages)
        delete page.data();
}

bool QtWebViewWindowService::keepsProfileOf(const SandboxedPage& page) const
{
    // The pages of the profile that keeps nothing are never kept: each holds the storage of the
    // session of every origin it showed.
    return std::ranges::any_of(m_kept, [&page](const std::shared_ptr<QWebEngineProfile>& p) { return p.get() == page.profile(); });
}

int QtWebViewWindowService::pendingEvaluations() { return PendingEvaluation::live; }

QString QtWebViewWindowService::evaluationWrapper(const QString& script)
{
    const std::string literal = nlohmann::json(script.toStdString()).dump();
    return QStringLiteral("(function(){try{var v=(0,eval)(") + QString::fromStdString(literal)
        + QStringLiteral(");if(v===null||v===undefined)return null;if(typeof v==='string')return ['s',v];"
                         "var j=JSON.stringify(v);return j===undefined?null:['j',j];}"
                         "catch(e){return ['e',String(e&&e.stack?e.stack:e)];}})()");
}

QCoro::Task<bool> QtWebViewWindowService::renewProfiles()
{
    // The windows closed a moment ago go in a moment (their pages kept), then every kept page goes:
    // their shares of the profiles with them.
    const qint64 deadline = Clock::current().steadyMs() + kViewsGoneLimit.count();
    const auto allGone = [](auto& list) {
        list.removeAll(nullptr);
        return list.isEmpty();
    };
    while (!allGone(m_views) && Clock::current().steadyMs() < deadline)
        co_await Clock::current().sleep(kRemovalPause);
    m_pool.drop(nullptr);
    while (!allGone(m_pages) && Clock::current().steadyMs() < deadline)
        co_await Clock::current().sleep(kRemovalPause);
    // Windows still open hold their own share of the profile that keeps nothing: it ends after them.
    m_offTheRecord.reset();
    bool renewed = true;
    for (const QString& folder : m_kept.keys()) {
        std::shared_ptr<QWebEngineProfile>& share = m_kept[folder];
        if (!BrowserProfiles::instance().renew(folder, share)) {
            renewed = false;
            continue;
        }
        m_kept.remove(folder);
        co_await BrowserProfiles::instance().closed(folder);
    }
    co_return renewed;
}

std::shared_ptr<QWebEngineProfile> QtWebViewWindowService::profileFor(const QString& dataFolder)
{
    if (dataFolder.isEmpty()) {
        if (!m_offTheRecord) {
            m_offTheRecord = std::make_shared<QWebEngineProfile>();
            ++m_freshProfiles;
            SandboxedPage::sandboxProfile(m_offTheRecord.get(), m_policy);
            // Cookies of the sites a page embeds are refused: no frame logs a page's site into an account.
            m_offTheRecord->cookieStore()->setCookieFilter([](const QWebEngineCookieStore::FilterRequest& request) { return !request.thirdParty; });
        }
        return m_offTheRecord;
    }
    if (const std::shared_ptr<QWebEngineProfile> held = m_kept.value(dataFolder))
        return held;
    std::shared_ptr<QWebEngineProfile> kept = BrowserProfiles::instance().kept(dataFolder); // may refuse: nothing held then
    m_kept.insert(dataFolder, kept);
    return kept;
}

QCoro::Task<std::shared_ptr<WebViewWindow>> QtWebViewWindowService::create(WebViewWindowOptions options)
{
    if (!options.userDataFolder.isEmpty())
        co_await BrowserProfiles::instance().closed(options.userDataFolder);
    const std::shared_ptr<QWebEngineProfile> profile = profileFor(options.userDataFolder);
    auto* view = new QWebEngineView();
    SandboxedPage* page = m_pool.reuses() ? m_pool.take(profile.get()) : nullptr;
    if (!page) {
        page = new SandboxedPage(profile.get(), m_policy, nullptr);
        ++m_pagesMade;
        // The page's share of its profile, held by a child (deleted after the page itself): the
        // connection, and the copy in it, go with the child.
        auto* share = new QObject(page);
        QObject::connect(share, &QObject::destroyed, [profile] { (void)profile; });
        m_pages.removeAll(nullptr);
        m_pages.append(page);
    }
    view->setPage(page);
    view->setWindowTitle(options.title);
    if (options.usePositionAndSize)
        view->setGeometry(QRect(options.position, options.size));
    else
        view->resize(options.size); // placed by the platform, at a usable size
    m_views.removeAll(nullptr);
    m_views.append(view);
    QObject::connect(view, &QObject::destroyed, [] { WebPagePool::trimFreedMemorySoon(); });
    const bool offTheRecord = options.userDataFolder.isEmpty();
    if (offTheRecord)
        ++m_offTheRecordWindows;
    auto window = std::make_shared<QtWebViewWindow>(
        view, page, options, [this, offTheRecord, guard = QPointer<QObject>(&m_guard)](QWebEngineView* closing, SandboxedPage* released, bool onScreen) {
            if (!guard) {
                WebPagePool::letGo(closing, released);
                return;
            }
            m_pool.release(closing, released, onScreen);
            // The last window of the profile that keeps nothing closed: the next one gets a new
            // profile (this one ends once its last page has gone).
            if (offTheRecord && --m_offTheRecordWindows == 0)
                m_offTheRecord.reset();
        });
    window->setVisible(options.visible);
    co_return window;
}

} // namespace qn
