// cleanHtml throughput on a generated page of about 5 MB in the escaped form a web engine may return.
//   bench_clean_html [megabytes=5]
#include "feature/utils/scraper_utils.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 5.0;
    QString page = QStringLiteral("\"");
    int i = 0;
    while (page.size() < megabytes * 1024 * 1024) { // ASCII: one UTF-8 byte a character
        page += QStringLiteral("\\u003Cdiv class=\\\"cell\\\" data-i=\\\"%1\\\"\\u003E\\n    \\u003Cspan\\u003Epost %1 text  with   spaces\\u003C/span\\u003E\\n"
                               "  \\u003C/div\\u003E\\n")
                    .arg(i++);
    }
    page += QLatin1Char('"');
    const double inputMb = page.toUtf8().size() / 1048576.0;
    QElapsedTimer timer;
    int runs = 0;
    qsizetype outSize = 0;
    timer.start();
    while (runs < 3 || timer.elapsed() < 2000) {
        outSize = qn::cleanHtml(page).size();
        ++runs;
    }
    const double seconds = timer.nsecsElapsed() / 1e9 / runs;
    std::printf("cleanHtml: %.2f MB in, %.2f MB out, %.1f ms per page, %.1f MB/s (%d runs)\n", inputMb, outSize / 1048576.0,
                seconds * 1000, inputMb / seconds, runs);
    return 0;
}
