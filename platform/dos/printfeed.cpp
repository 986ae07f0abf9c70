// Feeding the printer's sink: non-blocking writes, and a bounded wait while it is full.
#include "printfeed.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "backend.h"
#include "doslimits.h"
#include "hostcall.h"

namespace platform {

namespace {

// Waits until the sink can take a byte (or has an error, which the next write tells), or
// until `due`.  What the watch names is read meanwhile, so that a command that writes much
// on its standard error never waits for us while we wait for it.
Fed AwaitRoom(int fd, std::int64_t due, FeedWatch watch) {
    for (std::int64_t left; (left = due - MonotonicMs()) > 0;) {
        struct pollfd fds[2] = {{fd, POLLOUT, 0}, {watch.Fd ? *watch.Fd : -1, POLLIN, 0}};
        int ready = hostcall::Poll(fds, 2, static_cast<int>(left));
        if (ready < 0 && errno == EINTR) ServicePoint();
        else if (ready < 0) return Fed::Refused;
        if (ready > 0 && fds[1].revents != 0) watch.OnReadable();
        if (ready > 0 && fds[0].revents != 0) return Fed::All;
    }
    return Fed::Stalled;
}

}  // namespace

// The limit counts from the last byte taken: a slow sink that keeps taking bytes is never
// stalled, however long the whole write takes.
Fed FeedSink(int fd, std::string_view s, std::size_t& done, FeedWatch watch) {
    const int limit = StallLimitMs();
    std::int64_t due = MonotonicMs() + limit;
    while (done < s.size()) {
        ssize_t n = hostcall::Write(fd, s.data() + done, s.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            due = MonotonicMs() + limit;
        } else if (n < 0 && errno == EINTR) {
            ServicePoint();
        } else if (n < 0 && errno == EAGAIN) {
            if (Fed waited = AwaitRoom(fd, due, watch); waited != Fed::All) return waited;
        } else {
            return Fed::Refused;
        }
    }
    return Fed::All;
}

int StallLimitMs() { return hostcall::StallLimitMs(kPrinterStallMs); }

}  // namespace platform
