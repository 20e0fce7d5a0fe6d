#pragma once

namespace qn {

// Makes the schemes the application registered (webEngine::registerScheme) known to the engine.
// Must run before the engine's first profile: every view that makes a profile calls it first.
void registerEngineSchemes();

} // namespace qn
