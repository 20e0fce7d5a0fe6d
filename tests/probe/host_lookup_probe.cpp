// Ends its event loop while a name lookup waits for a resolver that never answers (it blocks until
// the process is gone): exit code 0 once the program has ended, 3 if the lookup was answered.
#include "core/network/host_lookup.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QObject context;
    qn::HostLookup::start(
        QStringLiteral("never.example"), &context, [](QList<QHostAddress>) { std::_Exit(3); },
        [](const QString&) {
            std::this_thread::sleep_for(std::chrono::hours(1));
            return QList<QHostAddress>{};
        });
    QTimer::singleShot(100, &app, &QCoreApplication::quit);
    return app.exec();
}
