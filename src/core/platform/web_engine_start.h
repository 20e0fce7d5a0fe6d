#pragma once

namespace qn {

// What the engine must know before its first profile: the schemes the application registered
// (webEngine::registerScheme), and that its connections go through the egress guard. Every view
// that makes a profile calls it first; later calls do nothing.
void prepareEngineStart();

} // namespace qn
