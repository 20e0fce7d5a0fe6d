#pragma once

#include <QLocale>

namespace qn {

// Puts the app's texts into the language of `locale` where a translation exists; English
// otherwise. Replaces what an earlier call installed. True when a translation was found.
// (Qt's own texts are not translated: loading its catalogue made the process's exit crash in the
// TLS library's cleanup, about one exit in two.)
bool installTranslations(const QLocale& locale);

} // namespace qn
