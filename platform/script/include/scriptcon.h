// The key-script back end: keys from a script, a virtual clock, snapshots of the screen.
#pragma once

#include "backend.h"

namespace platform {

const Backend& ScriptBackend();

}  // namespace platform
