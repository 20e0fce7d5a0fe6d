// The engine alone, without any code of the app: pages made, shown a small document and let go,
// four at a time, in one profile that keeps nothing, and the memory in use in this process (as
// glibc's allocator counts it) every 400 pages. It tells what a page costs the browser process
// after it is gone.
//
//   bench_page_churn [new|reuse|never-loaded] [pages, 2400]
//
//   new           a new page for every document, let go of afterwards (as job windows once did)
//   reuse         four pages, each showing one document after another (as job windows do now)
//   never-loaded  a new page each time that never shows a document
//
// Measured here (Qt WebEngine 6.4, 2026-12-29): new +2.2 to 2.6 KiB per page, growing without end;
// reuse and never-loaded flat.
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <array>
#include <cstdio>
#include <vector>

namespace {

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double inUseMiB()
{
#ifdef __GLIBC__
    const struct mallinfo2 heap = ::mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
#else
    return 0;
#endif
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("new");
    const int total = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 2400;
    if (mode != QLatin1String("new") && mode != QLatin1String("reuse") && mode != QLatin1String("never-loaded")) {
        std::fputs("one of: new, reuse, never-loaded\n", stderr);
        return 2;
    }
    QWebEngineProfile profile; // keeps nothing
    std::array<QWebEnginePage*, 4> kept{};
    const QString html = QStringLiteral("<html><body><p>a page</p><script>window.records = [1, 2, 3];</script></body></html>");
    int pages = 0;
    const auto report = [&] {
        pause(3000); // the pages let go of, their engine side gone
#ifdef __GLIBC__
        ::malloc_trim(0);
#endif
        std::printf("%-13s %6d pages  %7.2f MiB in use\n", qPrintable(mode), pages, inUseMiB());
        std::fflush(stdout);
    };
    report();
    while (pages < total) {
        std::vector<QWebEnginePage*> round;
        for (QWebEnginePage*& slot : kept) {
            QWebEnginePage* page = mode == QLatin1String("reuse") ? (slot ? slot : (slot = new QWebEnginePage(&profile))) : new QWebEnginePage(&profile);
            if (mode != QLatin1String("never-loaded"))
                page->setHtml(html, QUrl(QStringLiteral("http://example.test/page%1").arg(pages + static_cast<int>(round.size()))));
            round.push_back(page);
        }
        pause(400);
        if (mode != QLatin1String("reuse"))
            for (QWebEnginePage* page : round)
                page->deleteLater();
        pages += static_cast<int>(round.size());
        if (pages % 400 == 0)
            report();
    }
    for (QWebEnginePage* page : kept)
        delete page;
    return 0;
}
