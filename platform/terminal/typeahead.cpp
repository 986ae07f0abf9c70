// Keys typed ahead, in the order typed, until the keyboard buffer takes them or they have
// waited too long.
#include "typeahead.h"

#include "termlimits.h"

namespace typeahead {

void Add(Queue& q, const Typed& typed) {
    if (q.Items.size() >= termlimits::kTypeAheadKeys) q.Items.pop_front();
    q.Items.push_back(typed);
}

bool Take(Queue& q, std::uint64_t nowUs, bool room, bool empty, Typed& out) {
    while (!q.Items.empty() && nowUs > q.Items.front().AtUs + termlimits::kKeyDropUs)
        q.Items.pop_front();
    if (q.Items.empty()) return false;
    const Typed& next = q.Items.front();
    if (!(next.Kind == What::Key ? room : empty)) return false;
    out = next;
    q.Items.pop_front();
    return true;
}

}  // namespace typeahead
