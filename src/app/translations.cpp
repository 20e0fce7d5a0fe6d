#include "app/translations.h"

#include "core/logger/log.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace qn {

namespace {

std::unique_ptr<QTranslator>& appTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

std::unique_ptr<QTranslator>& qtTranslator()
{
    static std::unique_ptr<QTranslator> translator;
    return translator;
}

// Loads `name` for `locale` from `folder` into `slot` (replacing what it held); false when absent.
bool install(std::unique_ptr<QTranslator>& slot, const QLocale& locale, const QString& name, const QString& folder)
{
    if (slot)
        QCoreApplication::removeTranslator(slot.get());
    slot.reset();
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(locale, name, QStringLiteral("_"), folder))
        return false;
    QCoreApplication::installTranslator(translator.get());
    slot = std::move(translator);
    return true;
}

} // namespace

bool installTranslations(const QLocale& locale)
{
    install(qtTranslator(), locale, QStringLiteral("qtbase"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    const bool found = install(appTranslator(), locale, QStringLiteral("quenlonetwork"), QStringLiteral(":/i18n"));
    if (!found && locale.language() != QLocale::English && locale.language() != QLocale::C)
        Log::debug(QStringLiteral("No translation for %1: the texts stay in English").arg(locale.name()));
    return found;
}

} // namespace qn
