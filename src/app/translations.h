#pragma once

#include <QLocale>

namespace qn {

// Puts the app's texts (and Qt's own) into the language of `locale` where a translation exists;
// English otherwise. Replaces what an earlier call installed. True when the app's own texts were
// found for that language.
bool installTranslations(const QLocale& locale);

} // namespace qn
