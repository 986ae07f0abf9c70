// The console back end in use.  Until the layer's start-up picks one, the script back end
// stands in, not started: no keys, a virtual clock, nothing written.
#include "platform/backend.h"

namespace platform {
namespace {

const Backend* current = nullptr;

}  // namespace

const Backend& CurrentBackend() { return current != nullptr ? *current : ScriptBackend(); }

void UseBackend(const Backend& backend) { current = &backend; }

}  // namespace platform
