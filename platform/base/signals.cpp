// A signal raised with its default action.
#include "signals.h"

#include <signal.h>

namespace hostsignal {

void RaiseWithDefaultAction(int sig) {
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
}

}  // namespace hostsignal
