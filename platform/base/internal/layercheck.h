// The layer's own checks of what must hold: counters that balance, the states a module may
// be in.  Every build type but Release checks them (CMake defines QUILLANE_CHECKS), the
// tests' build too, so that the fault matrix and the soak prove them; a Release build
// compiles the condition away without evaluating it.  A check that fails writes one line
// (where, and the condition) through the error-line writer and aborts: the state is wrong,
// and going on would only hide where it went wrong.
#pragma once

namespace layercheck {

// Writes "check failed: FILE:LINE: CONDITION" and aborts.
[[noreturn]] void Failed(const char* file, int line, const char* condition);

}  // namespace layercheck

#ifdef QUILLANE_CHECKS
#define LAYER_CHECK(cond) \
    ((cond) ? static_cast<void>(0) : ::layercheck::Failed(__FILE__, __LINE__, #cond))
#else
// Not evaluated, yet the names in it count as used.
#define LAYER_CHECK(cond) static_cast<void>(sizeof((cond) ? 1 : 0))
#endif
