#pragma once

#include <QString>

namespace qn {

// Undoes the JSON string escaping with which a web engine may hand back a page's HTML, and squeezes
// the markup: escaped angle brackets, "\n" pairs, doubled backslashes, escaped quotes, the quotes
// around the whole text, line feeds, runs of whitespace, whitespace between tags, and the ends.
// Runs in time linear in the text (no backtracking regular expressions).
[[nodiscard]] QString cleanHtml(const QString& text);

} // namespace qn
