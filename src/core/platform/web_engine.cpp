#include "core/platform/web_engine.h"

#include "core/log/log.h"
#include "core/platform/renderer_sandbox.h"
#include "core/shutdown.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibrary>
#include <QOpenGLContext>
#include <QStringList>

#include <dlfcn.h>

// QtGui's own (exported for the engine, declared in no public header): the OpenGL context that every
// context of the process shares with.
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace qn {

namespace {

QStringList& schemes()
{
    static QStringList list;
    return list;
}

WebEngineModule* loaded = nullptr;

// The directory this library was loaded from: the engine's library is installed beside it.
QString ownDirectory()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&webEngine::module), &info) == 0 || info.dli_fname == nullptr)
        return QCoreApplication::applicationDirPath();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}

using ModuleEntry = WebEngineModule* (*)();

// The engine draws through a context shared with Qt's and expects it to exist when it starts. Qt
// makes it with the application object when asked to (AA_ShareOpenGLContexts), but that loads the
// platform's OpenGL at start-up, and the engine comes much later, if at all; so it is made here,
// as Qt would have made it. It lives as long as the process, as Qt's own does.
void makeSharedContext()
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || qt_gl_global_share_context())
        return;
    auto* context = new QOpenGLContext;
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create())
        Log::debug(QStringLiteral("no OpenGL here: the web engine draws in software"));
    qt_gl_set_global_share_context(context);
}

// What the sandbox needs, and what is missing, for the log.
QString sandboxNotice(const RendererSandbox& sandbox)
{
    return QStringLiteral("Job pages are refused and no web page is opened: the browser's sandbox cannot run here (%1). It needs a user other "
                          "than root and unprivileged user namespaces (on Debian the kernel settings kernel.unprivileged_userns_clone = 1 and "
                          "user.max_user_namespaces above 0; in a container, a seccomp profile that allows them)")
        .arg(sandbox.why);
}

// Said once in the log, whoever asks first (a job, or a page of the app's own).
void tellSandboxUnavailable(const RendererSandbox& sandbox)
{
    static bool told = false;
    if (!std::exchange(told, true))
        Log::error(sandboxNotice(sandbox));
}

WebEngineModule* load()
{
    const RendererSandbox& sandbox = RendererSandbox::here();
    if (sandbox.state == RendererSandbox::State::unavailable) {
        tellSandboxUnavailable(sandbox);
        throw RendererSandboxUnavailable(sandboxNotice(sandbox).toStdString());
    }
    if (sandbox.state == RendererSandbox::State::turnedOff)
        Log::warning(QStringLiteral("The browser's sandbox is %1: job pages run without it").arg(sandbox.why));
    // A program linked with the engine's library (the tests) has its entry already.
    if (auto entry = reinterpret_cast<ModuleEntry>(::dlsym(RTLD_DEFAULT, "quenloWebEngineModule")))
        return entry();
    makeSharedContext();
    QLibrary library(ownDirectory() + QStringLiteral("/AppWebEngine"));
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load())
        throw WebEngineUnavailable("the web engine could not be loaded: " + library.errorString().toStdString());
    auto entry = reinterpret_cast<ModuleEntry>(library.resolve("quenloWebEngineModule"));
    if (!entry)
        throw WebEngineUnavailable("the web engine library has no entry point: " + library.fileName().toStdString());
    return entry();
}

// Loads the engine at its first window; the engine's own service makes and keeps the windows.
class LazyWindowService final : public WebViewWindowService {
public:
    [[nodiscard]] std::optional<QString> pagesRefused() const override { return webEngine::pagesRefused(); }

    QCoro::Task<std::shared_ptr<WebViewWindow>> create(WebViewWindowOptions options) override
    {
        if (!m_service)
            m_service = webEngine::module().createWindowService();
        co_return co_await m_service->create(std::move(options));
    }

private:
    std::shared_ptr<WebViewWindowService> m_service;
};

} // namespace

namespace webEngine {

void prepare()
{
    // The views draw with Qt Quick's software renderer: job pages are never on screen, and the one
    // page a person sees, the X sign-in form, needs no OpenGL. Under a display this keeps an OpenGL
    // context and its buffers per view out of the app process (under Xvfb, one job window: 245 ->
    // 166 MiB for the app and its engine processes; five: 549 -> 399 MiB). QUENLO_WEB_GRAPHICS=opengl,
    // or a QT_QUICK_BACKEND of one's own, keeps the platform's choice.
    if (qgetenv("QUENLO_WEB_GRAPHICS") != "opengl" && qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    // Asking Qt for the context the engine shares makes the application object load the platform's
    // OpenGL at start (under X without a GPU: Mesa and LLVM, about 250 ms and 15 MiB before the
    // first window); with the software renderer it is made when the engine is loaded instead.
    if (qgetenv("QT_QUICK_BACKEND") != "software")
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void registerScheme(const QString& scheme)
{
    if (!schemes().contains(scheme))
        schemes().append(scheme);
}

QStringList registeredSchemes() { return schemes(); }

namespace {

QString eraseMark(const QString& folder) { return QDir::cleanPath(folder) + QStringLiteral(".erase"); }

} // namespace

void markForErase(const QString& folder)
{
    QFile mark(eraseMark(folder));
    if (!mark.open(QIODevice::WriteOnly))
        Log::error(QStringLiteral("The browser data could not be marked for erasing: ") + folder);
}

bool removeBrowserFolder(const QString& folder)
{
    if (folder.isEmpty())
        return true;
    QDir dir(folder);
    if (dir.exists() && !dir.removeRecursively() && dir.exists()) {
        markForErase(folder);
        return false;
    }
    QFile::remove(eraseMark(folder));
    return true;
}

void finishErase(const QString& folder)
{
    if (QFileInfo::exists(eraseMark(folder)) && removeBrowserFolder(folder))
        Log::info(QStringLiteral("The browser data left by the last sign-out was erased"));
}

QCoro::Task<bool> eraseBrowserData(QString folder)
{
    // A program linked with the engine (the tests) has it without loading anything.
    if (loaded || ::dlsym(RTLD_DEFAULT, "quenloWebEngineModule"))
        co_return co_await module().eraseBrowserData(std::move(folder));
    co_return removeBrowserFolder(folder);
}

namespace {

// The engine, or none (said in the log) when it cannot be loaded.
WebEngineModule* loadedOrNone()
{
    try {
        return &module();
    } catch (const RendererSandboxUnavailable&) {
        return nullptr; // said in the log already
    } catch (const WebEngineUnavailable& e) {
        Log::error(QString::fromUtf8(e.what()));
        return nullptr;
    }
}

} // namespace

QCoro::Task<int> addSessionCookies(QString folder, QUrl origin, QByteArrayList cookies)
{
    WebEngineModule* engine = loadedOrNone();
    if (!engine)
        co_return 0;
    const int taken = co_await engine->addSessionCookies(std::move(folder), std::move(origin), std::move(cookies));
    co_return taken;
}

WebEngineModule& module()
{
    if (!loaded) {
        loaded = load();
        Shutdown::add(Shutdown::engine, QStringLiteral("the web engine"), []() -> QCoro::Task<> {
            loaded->shutdown();
            co_return;
        });
        Log::debug(QStringLiteral("web engine loaded"));
    }
    return *loaded;
}

bool isLoaded() { return loaded != nullptr; }

std::optional<QString> pagesRefused()
{
    const RendererSandbox& sandbox = RendererSandbox::here();
    if (sandbox.state != RendererSandbox::State::unavailable)
        return std::nullopt;
    tellSandboxUnavailable(sandbox);
    return QString::fromLatin1(RendererSandbox::kJobsRefused);
}

std::shared_ptr<WebViewWindowService> windowService() { return std::make_shared<LazyWindowService>(); }

} // namespace webEngine

} // namespace qn
