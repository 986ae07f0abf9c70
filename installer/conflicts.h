// The conflict check before writing: no key sequence may be the beginning of another, or
// the editor could not tell them apart.  Only commands changed in this run are tested:
// clashes among the bindings as read from the target are left alone.
#pragma once

// Marks every clashing sequence of slots 0 to 62 in the command table and drops each
// secondary equal to its own primary; true when no clash was found.  Shows its progress on
// row 1 and leaves row 1 blank.
bool CheckConflicts();
// Tests every sequence of slot i against every sequence of slot j, both ways, and marks
// both sequences of each clash; true when any was found.
bool PairConflict(int i, int j);
