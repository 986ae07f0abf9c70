// A signal's own course, taken from inside the process: the default action, unblocked
// (a handler runs with its signal blocked), then raised.  Async-signal-safe.
#pragma once

namespace hostsignal {

void RaiseWithDefaultAction(int sig);

}  // namespace hostsignal
