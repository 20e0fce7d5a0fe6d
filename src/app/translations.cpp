#include "app/translations.h"

#include "core/log/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace qn {

namespace {

// The translators belong to the application object and go with it.
QPointer<QTranslator>& appTranslator()
{
    static QPointer<QTranslator> translator;
    return translator;
}

QPointer<QTranslator>& qtTranslator()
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
    // Qt's own texts (the buttons of its dialogs, the context menus of text fields), where the
    // system has them.
    install(qtTranslator(), locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    const bool found = install(appTranslator(), locale, QStringLiteral("quenlonetwork"), QStringLiteral(":/i18n"));
    if (!found && locale.language() != QLocale::English && locale.language() != QLocale::C)
        Log::debug(QStringLiteral("No translation for %1: the texts stay in English").arg(locale.name()));
    return found;
}

} // namespace qn
