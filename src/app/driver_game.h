#pragma once
// The driver's game-specific targets and expressions: `#cell[K]` and `tree` for the tree scene.

namespace fw::app {

void RegisterGameDriverHooks();

}  // namespace fw::app
