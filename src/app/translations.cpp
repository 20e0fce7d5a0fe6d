#include "app/translations.h"

#include "core/log/log.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

namespace qn {

namespace {

// The translator belongs to the application object and goes with it.
QPointer<QTranslator>& appTranslator()
{
    static QPointer<QTranslator> translator;
    return translator;
}

// Loads `name` for `locale` from `folder` into `slot` (replacing what it held); false when absent.
bool install(QPointer<QTranslator>& slot, const QLocale& locale, const QString& name, const QString& folder)
{
    if (slot) {
        QCoreApplication::removeTranslator(slot);
        delete slot.data();
    }
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(locale, name, QStringLiteral("_"), folder)) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    slot = translator;
    return true;
}

} // namespace

bool installTranslations(const QLocale& locale)
{
    const bool found = install(appTranslator(), locale, QStringLiteral("quenlonetwork"), QStringLiteral(":/i18n"));
    if (!found && locale.language() != QLocale::English && locale.language() != QLocale::C)
        Log::debug(QStringLiteral("No translation for %1: the texts stay in English").arg(locale.name()));
    return found;
}

} // namespace qn
