/*
 * Platform interfaces answered with fixed values, so that results do not depend on the machine
 * running the test.
 */
#pragma once

#include "core/platform/app_info.h"
#include "core/platform/path_provider.h"
#include "core/platform/screen_info.h"

#include <QString>

namespace qn::test {

class FakePaths final : public PathProvider {
public:
    explicit FakePaths(QString dir)
        : m_dir(std::move(dir))
    {
    }
    // Handed back as given, neither checked nor created. AppFixture passes the path of its
    // temporary folder, which goes away with the fixture.
    [[nodiscard]] QString applicationSupportDirectory() const override { return m_dir; }

private:
    QString m_dir;
};

class FakeScreen final : public ScreenInfo {
public:
    explicit FakeScreen(QSize size)
        : m_size(size)
    {
    }
    [[nodiscard]] QSize primaryDisplaySize() const override { return m_size; }

private:
    QSize m_size;
};

// The version the screens show in tests and pictures.
class FixedVersion final : public AppInfo {
public:
    [[nodiscard]] QString version() const override { return QStringLiteral("4.0.6"); }
};

} // namespace qn::test
