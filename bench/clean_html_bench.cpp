// cleanHtml throughput on three inputs: a generated page of about 5 MB in the escaped form a web
// engine may return, a page of plain markup of the same size (few escapes), and 20 M characters of
// "\n" escapes (the pathological case for replacement chains).
//   bench_clean_html [megabytes=5]
// scripts/clean_html_python.py does the same steps with Python's re on the same inputs.
#include "feature/utils/scraper_utils.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace {

void measure(const char* name, const QString& page)
{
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
    std::printf("%-12s %.2f MB in, %.2f MB out, %.1f ms per page, %.1f MB/s (%d runs)\n", name, inputMb, outSize / 1048576.0, seconds * 1000,
                inputMb / seconds, runs);
}

} // namespace

int main(int argc, char** argv)
{
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 5.0;
    const double limit = megabytes * 1024 * 1024; // ASCII: one UTF-8 byte a character
    QString escaped = QStringLiteral("\"");
    for (int i = 0; escaped.size() < limit; ++i)
        escaped += QStringLiteral("\\u003Cdiv class=\\\"cell\\\" data-i=\\\"%1\\\"\\u003E\\n    \\u003Cspan\\u003Epost %1 text  with   spaces\\u003C/span\\u003E\\n"
                                  "  \\u003C/div\\u003E\\n")
                       .arg(i);
    escaped += QLatin1Char('"');
    QString markup = QStringLiteral("<html><body>\n");
    for (int i = 0; markup.size() < limit; ++i)
        markup += QStringLiteral("  <div class=\"cell\" data-i=\"%1\">\n    <span>post %1 text  with   spaces</span>\n  </div>\n").arg(i);
    markup += QStringLiteral("</body></html>\n");
    const QString pathological = QStringLiteral("\\n").repeated(10'000'000);

    measure("escaped", escaped);
    measure("markup", markup);
    measure("pathological", pathological);
    return 0;
}
