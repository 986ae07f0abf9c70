// The console from the layer's side: its state at power-on, set by the start-up and by
// tests; the programs never include this.
#pragma once

namespace platform {

// The console's own state at power-on: colours 7, the start colours taken from the cell
// under the cursor, the kit's frame set, no half-read extended key.
void ResetConsole();

}  // namespace platform
