/*
 * Gives a test its own platform services over a temporary folder and takes them down afterwards.
 * SetUp() registers the services and then installs a virtual clock, keeping the one it replaces.
 * TearDown() lets queued work finish while the services still exist, then resets them and puts the
 * earlier clock back. The log helpers read below the same folder.
 */
#include "app_fixture.h"

#include "fakes.h"

#include "core/injection/service_registry.h"
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "core/navigation/navigator.h"
#include "core/platform/deep_links.h"
#include "core/platform/qt_services.h"
#include "core/platform/secure_key_value_store.h"
#include "core/storage/app_settings.h"
#include "feature/widgets/default_snack_bar.h"
#include "app/crash_capture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTimeZone>

namespace qn::test {

void AppFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    Platform::registerPaths(std::make_shared<FakePaths>(m_dir.path()));
    store = std::make_shared<MemoryStore>();
    Platform::registerSecureStore(store);
    Platform::registerClipboard(std::make_shared<QtClipboard>());
    Platform::registerImageCache(std::make_shared<QtImageCache>(m_dir.path() + QStringLiteral("/image_cache")));
    Platform::registerDeepLinks(std::make_shared<DeepLinkService>());
    Platform::registerSettings(std::make_shared<AppSettings>(m_dir.path() + QStringLiteral("/settings.ini")));
    // Screens appear in their final place at once (no slide-in) in tests.
    Navigator::setAnimationsEnabled(false);
    clock = std::make_shared<VirtualClock>(startTime());
    m_previousClock = Clock::install(clock);
}

void AppFixture::TearDown()
{
    // A test's console writer refers to the test's own variables, gone by now: lines logged by
    // work that ends below must not reach it.
    Log::setConsoleWriter({});
    DefaultSnackBar::instance().reset();
    // Comes before the resets, because objects deleted here may still use the registry or the
    // platform services.
    processEvents();
    ServiceRegistry::instance().reset();
    CrashCapture::reset();
    Log::setRemoteSink({});
    Platform::reset();
    Clock::install(m_previousClock);
}

QDateTime AppFixture::startTime() const { return QDateTime(QDate(2025, 3, 7), QTime(14, 5, 9, 123)); }

QString AppFixture::logDir() const { return QDir(m_dir.path()).filePath(QStringLiteral("QuenloNetwork/logs")); }

QString AppFixture::readLog(const QString& name) const
{
    QFile f(QDir(logDir()).filePath(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

bool AppFixture::logExists(const QString& name) const { return QFile::exists(QDir(logDir()).filePath(name)); }

void AppFixture::processEvents()
{
    // Handling one event can post another, so one round may not be enough. Deferred deletes are
    // sent explicitly, since processEvents() alone can leave them waiting when no event loop is
    // running.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

} // namespace qn::test
