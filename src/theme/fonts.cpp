#include "theme/fonts.h"

#include "core/log/log.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

namespace qn::AppFonts {

bool load()
{
    static const bool loaded = [] {
        const QStringList files{
            QStringLiteral(":/assets/fonts/Urbanist-Regular.ttf"),      QStringLiteral(":/assets/fonts/Urbanist-Medium.ttf"),
            QStringLiteral(":/assets/fonts/Urbanist-SemiBold.ttf"),     QStringLiteral(":/assets/fonts/Urbanist-Bold.ttf"),
            QStringLiteral(":/assets/fonts/LeagueSpartan-Medium.ttf"),  QStringLiteral(":/assets/fonts/LeagueSpartan-SemiBold.ttf"),
            QStringLiteral(":/assets/fonts/LeagueSpartan-Bold.ttf"),
        };
        bool all = true;
        for (const QString& file : files) {
            if (QFontDatabase::addApplicationFont(file) < 0) {
                Log::warning(QStringLiteral("Font not loaded: ") + file);
                all = false;
            }
        }
        QFont::insertSubstitution(QStringLiteral("Spartan"), QStringLiteral("League Spartan"));
        return all;
    }();
    return loaded;
}

} // namespace qn::AppFonts
