// The layer's settings, read once from the environment.
#include "platform/settings.h"

namespace platform {

namespace {
Settings current;
}  // namespace

const Settings& CurrentSettings() { return current; }
void UseSettings(const Settings& settings) { current = settings; }

}  // namespace platform
