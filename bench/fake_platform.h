/*
 * Fills the Platform registry with what a screen asks for: fake paths, a fixed version string, and
 * the clipboard, image cache, deep links and settings, with images and settings under one folder.
 * The secure store is not among them, so a bench registers its own.
 */
#pragma once

#include "fakes.h"

#include "core/platform/app_info.h"
#include "core/platform/deep_links.h"
#include "core/platform/platform.h"
#include "core/platform/qt_services.h"
#include "core/storage/app_settings.h"

#include <QDir>

namespace qn::bench {

class BenchVersion final : public AppInfo {
public:
    [[nodiscard]] QString version() const override { return QStringLiteral("bench"); }
};

// The platform services a screen needs, with a throwaway support directory.
inline void registerFakePlatform()
{
    // The name is fixed and nothing here empties it.
    const QString dir = QDir::tempPath() + QStringLiteral("/quenlo-bench");
    Platform::registerPaths(std::make_shared<test::FakePaths>(dir));
    Platform::registerAppInfo(std::make_shared<BenchVersion>());
    Platform::registerClipboard(std::make_shared<QtClipboard>());
    Platform::registerImageCache(std::make_shared<QtImageCache>(dir + QStringLiteral("/images")));
    Platform::registerDeepLinks(std::make_shared<DeepLinkService>());
    Platform::registerSettings(std::make_shared<AppSettings>(dir + QStringLiteral("/settings.ini")));
}

} // namespace qn::bench
