#include "core/platform/web_page_pool.h"

#include "core/async/clock.h"
#include "core/async/spawn.h"
#include "core/platform/process_readings.h"
#include "core/platform/web_sandbox.h"

#include <QCoreApplication>
#include <QSize>
#include <QTimer>
#include <QUrl>
#include <QWebEngineView>

#include <optional>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace qn {

namespace {

using namespace std::chrono_literals;

// A closed window's page, kept for the next window, draws at this size for this long before its window goes.
constexpr QSize kParkedSize(16, 16);
constexpr std::chrono::milliseconds kParkingTime = 300ms;
// A page whose renderer holds more anonymous memory than this is not kept.
constexpr qint64 kHeaviestKeptRendererKiB = 128 * 1024;
// How long a kept page waits for the next window before it goes.
constexpr std::chrono::milliseconds kIdlePageLimit = 60s;

} // namespace

WebPagePool::WebPagePool(KeepsProfile keepsProfile)
    : m_keepsProfile(std::move(keepsProfile))
{
}

void WebPagePool::letGo(QWebEngineView* view, SandboxedPage* page)
{
    view->hide();
    view->deleteLater();
    if (page)
        page->deleteLater();
}

void WebPagePool::trimFreedMemorySoon()
{
#ifdef __GLIBC__
    static QPointer<QTimer> timer;
    if (!timer && QCoreApplication::instance()) {
        timer = new QTimer(QCoreApplication::instance());
        timer->setSingleShot(true);
        timer->setInterval(3000);
        QObject::connect(timer, &QTimer::timeout, [] { ::malloc_trim(0); });
    }
    if (timer)
        timer->start();
#endif
}


void WebPagePool::release(QWebEngineView* view, SandboxedPage* page, bool onScreen)
{
    m_idle.removeAll(nullptr);
    // Only for a profile the service still keeps (not one being erased or started afresh), and
    // not from a window on the screen (a person would see it shrink).
    const bool kept = page && m_keepsProfile(*page);
    // Nor a page whose renderer a big document left holding much memory: it would keep that
    // memory for as long as the page is kept (a 5 MB page leaves hundreds of MiB).
    const std::optional<qint64> renderer = page ? process::residentAnonymousKiB(page->renderProcessPid()) : std::nullopt;
    const bool heavy = renderer && *renderer > kHeaviestKeptRendererKiB;
    // Nor a page that showed documents of more than one origin: its storage of the session
    // (sessionStorage, kept per page and origin) can be cleared for the last one only.
    const bool travelled = page && page->origins().size() > 1;
    if (!m_reusePages || !kept || onScreen || heavy || travelled || m_idle.size() >= kMostIdlePages) {
        letGo(view, page);
        return;
    }
    m_parked.removeAll(nullptr);
    m_parked.append(page);
    // What the document left for the next one of its origin goes first; then a page keeps the last
    // frames it drew at its window's size (some 18 MiB at 1366 by 1080): it draws its empty document
    // in a tiny window before that window goes.
    page->forgetSession([view = QPointer<QWebEngineView>(view), page = QPointer<SandboxedPage>(page)] {
        if (!view || !page)
            return;
        page->empty();
        view->resize(kParkedSize);
    });
    QTimer::singleShot(kParkingTime, view, [this, view, page = QPointer<SandboxedPage>(page), guard = QPointer<QObject>(&m_guard)] {
        if (guard)
            m_parked.removeAll(page);
        // Only a page that reached its empty document is kept, and only while its profile is (a
        // sign-out may have begun to erase it meanwhile).
        if (page && guard && page->url() == QUrl(QStringLiteral("about:blank")) && m_keepsProfile(*page)) {
            letGo(view, nullptr);
            keep(page);
        } else {
            letGo(view, page);
        }
    });
}

void WebPagePool::keep(SandboxedPage* page)
{
    // A kept page holds a renderer process of its own: a page no window took for a while goes.
    m_idle.append(page);
    const quint64 token = ++m_idleTokens;
    m_idleToken.insert(page, token);
    spawn([](QPointer<SandboxedPage> kept, quint64 token, QPointer<QObject> guard, WebPagePool* self) -> QCoro::Task<> {
        co_await Clock::current().sleep(kIdlePageLimit);
        if (!guard || !kept || self->m_idleToken.value(kept.data()) != token)
            co_return; // taken by a window since, or gone
        self->m_idle.removeAll(kept);
        self->m_idleToken.remove(kept.data());
        kept->deleteLater();
    }(page, token, &m_guard, this));
}

SandboxedPage* WebPagePool::take(QWebEngineProfile* profile)
{
    m_idle.removeAll(nullptr);
    for (qsizetype i = 0; i < m_idle.size(); ++i) {
        if (m_idle[i]->profile() == profile) {
            SandboxedPage* page = m_idle.takeAt(i).data();
            m_idleToken.remove(page);
            return page;
        }
    }
    return nullptr;
}

void WebPagePool::drop(QWebEngineProfile* profile)
{
    const auto drop = [this, profile](QList<QPointer<SandboxedPage>>& pages) {
        for (const QPointer<SandboxedPage>& page : std::exchange(pages, {})) {
            if (page && (!profile || page->profile() == profile)) {
                m_idleToken.remove(page.data());
                page->deleteLater();
            } else if (page) {
                pages.append(page);
            }
        }
    };
    // Pages still drawing tiny go at once too: a profile being erased must end as soon as it can.
    drop(m_parked);
    drop(m_idle);
}

} // namespace qn
