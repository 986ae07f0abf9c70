// Conflict check of the command table.
#include "conflicts.h"

#include <cstdio>

#include "commands.h"
#include "display.h"
#include "video.h"

namespace {

constexpr int kCounterColumn = 28;

// X clashes with Y when Y begins with X; an empty sequence never clashes.
bool Begins(const ShortString<6>& x, const ShortString<6>& y) {
    return !x.Empty() && y.Length() >= x.Length() && y.View().substr(0, x.Length()) == x.View();
}

// A key the user changed in this run: its last edit changed it, or it holds a sequence that
// differs from the one read from the target.  The flag alone forgets an earlier change
// once the key is opened again and left as it was, and a clash made then would be written
// unchecked.
bool ChangedInThisRun(const KeyRecord& key, const KeyRecord& asRead) {
    return key.Changed == 1 || (!key.Sequence.Empty() && !(key.Sequence == asRead.Sequence));
}

void ShowCounter(int counter) {
    char text[8];
    std::snprintf(text, sizeof text, "%4d", counter);
    video::PutText(text, 1, kCounterColumn, PlainAttr);
}

}  // namespace

bool PairConflict(int i, int j) {
    KeyRecord& recPi = CommandTable[i].Primary;
    KeyRecord& recSi = CommandTable[i].Secondary;
    KeyRecord& recPj = CommandTable[j].Primary;
    KeyRecord& recSj = CommandTable[j].Secondary;
    // Copies, so that marking cannot influence the comparisons that follow.
    const ShortString<6> Pi = recPi.Sequence, Si = recSi.Sequence;
    const ShortString<6> Pj = recPj.Sequence, Sj = recSj.Sequence;
    struct Test {
        const ShortString<6>& first;
        const ShortString<6>& second;
        KeyRecord& markFirst;
        KeyRecord& markSecond;
    };
    const Test tests[] = {
        {Pi, Pj, recPi, recPj}, {Pi, Sj, recPi, recSj}, {Pj, Pi, recPj, recPi},
        {Pj, Si, recPj, recSi}, {Sj, Pi, recSj, recPi}, {Sj, Si, recSj, recSi},
        {Si, Pj, recSi, recPj}, {Si, Sj, recSi, recSj},
    };
    bool clash = false;
    for (const Test& t : tests) {
        if (!Begins(t.first, t.second)) continue;
        t.markFirst.Conflict = 1;
        t.markSecond.Conflict = 1;
        clash = true;
    }
    return clash;
}

bool CheckConflicts() {
    ClearToEndOfLine(1, 1, PlainAttr);
    video::PutText("Checking for conflicts....", 1, 1, PlainAttr);
    for (int slot = 0; slot < kListedSlots; ++slot) {
        CommandTable[slot].Primary.Conflict = 0;
        CommandTable[slot].Secondary.Conflict = 0;
    }
    bool result = true;
    for (int i = 0; i < kListedSlots; ++i) {
        ShowCounter(i + 1);
        CommandSlot& s = CommandTable[i];
        if (s.Primary.Sequence == s.Secondary.Sequence) {
            // A secondary that repeats its primary adds nothing; it goes, and is no clash.
            s.Secondary.Sequence = "";
            s.Secondary.Conflict = 0;
            s.Secondary.Changed = 0;
        }
        const CommandSlot& asRead = DefaultSnapshot[i];
        if (!ChangedInThisRun(s.Primary, asRead.Primary) &&
            !ChangedInThisRun(s.Secondary, asRead.Secondary))
            continue;
        for (int j = 0; j < kListedSlots; ++j) {
            if (j != i && PairConflict(i, j)) result = false;
        }
    }
    ClearToEndOfLine(1, 1, PlainAttr);
    return result;
}
