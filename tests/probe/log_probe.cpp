// Logs one line at every level into the support directory given as the first argument, then exits.
// Built twice by the tests, as a development and as a release build, to see what each writes.
#include "core/log/log.h"
#include "core/platform/platform.h"
#include "support/fakes.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    qn::Platform::registerPaths(std::make_shared<qn::test::FakePaths>(QString::fromLocal8Bit(argv[1])));
    qn::Log::trace(QStringLiteral("probe trace line"));
    qn::Log::debug(QStringLiteral("probe debug line"));
    qn::Log::info(QStringLiteral("probe info line"));
    qn::Log::warning(QStringLiteral("probe warning line"));
    qn::Log::error(QStringLiteral("probe error line"));
    QCoreApplication::processEvents();
    return 0;
}
