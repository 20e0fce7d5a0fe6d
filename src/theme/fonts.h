#pragma once

namespace qn::AppFonts {

// Registers the bundled font files ("Urbanist", "League Spartan") and makes "Spartan" resolve to
// League Spartan. Safe to call more than once; returns whether every file loaded.
bool load();

} // namespace qn::AppFonts
