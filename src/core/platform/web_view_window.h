#pragma once

#include <QCoroTask>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace qn {

// A script evaluation that threw inside the page, or a page that went away while evaluating.
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a web-view window is created.
struct WebViewWindowOptions {
    QSize size;
    QPoint position;
    // Place the window at `position` with `size`; otherwise the platform places it.
    bool usePositionAndSize = true;
    QString title;
    // Where the browser keeps its data (cookies, cache, storage); empty: it keeps none.
    QString userDataFolder;
    bool visible = false;
    // Where the window's own documents must stay (none: wherever the address policy allows); a
    // navigation of the window or a redirect elsewhere is refused with `documentScopeRule`.
    std::function<bool(const QUrl& address)> documentScope;
    QString documentScopeRule;
};

// One top-level browser window.
class WebViewWindow {
public:
    virtual ~WebViewWindow() = default;
    virtual void setVisible(bool visible) = 0;
    // Starts loading `url` and returns at once.
    virtual void load(const QUrl& url) = 0;
    virtual void openDevTools() = 0;
    // Evaluates `script` in the page: none for null or undefined, a text value as it is, anything
    // else as its JSON text (converted inside the page, so key order is kept). Throws ScriptError.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> evaluate(QString script) = 0;
    // Closes the window (and its developer tools). Later calls do nothing.
    virtual void close() = 0;
    [[nodiscard]] virtual bool isClosed() const = 0;
    // The window's page is no longer needed (its result was taken): a window off the screen lets go
    // of it and of what its renderer holds at once, and stays open, empty, until it is closed; one
    // on the screen keeps showing it. Later evaluations fail as in a closed window.
    virtual void letGoOfPage() {}
    // The renderer process of the window's page and the memory it holds, once the page the window
    // loaded is in (none before, without a page, or where the system does not tell).
    struct RendererReading {
        qint64 pid = 0;
        qint64 kiB = 0;
    };
    [[nodiscard]] virtual std::optional<RendererReading> rendererReading() const { return std::nullopt; }

    // Where the window tells what its page was refused: an address (empty for a new window or a
    // file chooser) and the rule. Windows that refuse nothing never call it.
    using RefusalHandler = std::function<void(const QUrl& address, const QString& rule)>;
    virtual void setRefusalHandler(RefusalHandler handler) { (void)handler; }
    // How the page's own document came in (the one the window loaded, or where the page went since):
    // a page refused or failed is no page of the job.
    struct DocumentOutcome {
        enum class Kind {
            loading, // not in yet
            loaded,  // a document of the page's own, answered without an error
            refused, // refused by the address policy, the window's scope or the egress guard
            failed,  // an error page, or an HTTP error of the document
        };
        Kind kind = Kind::loading;
        // Why it was refused or failed (a rule text).
        QString rule;
    };
    [[nodiscard]] virtual DocumentOutcome documentOutcome() const { return {DocumentOutcome::Kind::loaded, {}}; }
};

// Creates browser windows.
class WebViewWindowService {
public:
    virtual ~WebViewWindowService() = default;
    [[nodiscard]] virtual QCoro::Task<std::shared_ptr<WebViewWindow>> create(WebViewWindowOptions options) = 0;
    // Why no window may be opened for a job's page here (a rule text); none when they may.
    [[nodiscard]] virtual std::optional<QString> pagesRefused() const { return std::nullopt; }
    // Starts the browser profiles its windows share afresh (what a profile keeps on disk, cookies
    // among it, stays): called while none of its windows is open. False when a profile could not
    // be renewed now, being in use elsewhere.
    [[nodiscard]] virtual QCoro::Task<bool> renewProfiles() { co_return true; }
};

} // namespace qn
