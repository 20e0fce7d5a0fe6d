// cleanHtml: the page HTML a web engine hands back (possibly JSON-escaped), squeezed before it is
// sent as a job result. Input: the text.
#include "fuzz_support.h"

#include "feature/utils/scraper_utils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace qn;
    const QString input = fuzz::text(data, size);
    const QString out = cleanHtml(input);
    // Every step removes or replaces characters one for one or fewer.
    FUZZ_CHECK(out.size() <= input.size());
    return 0;
}
