// Keys as Quillane reads them: the codes it acts on, and a read that gives both codes of
// an extended key, so that Del (0, then 83) is told from "S" (83).
#pragma once

#include <cstdint>

#include "pc.h"

constexpr std::uint8_t kBackspace = 8, kEnter = 13, kEsc = 27;
// Second codes of the extended keys the line editor knows: their scan codes.
using pc::scan::kF1, pc::scan::kHome, pc::scan::kLeft, pc::scan::kRight, pc::scan::kEnd, pc::scan::kDel;

struct KeyRead {
    bool Extended = false;  // the first code was 0, and Code is the second
    std::uint8_t Code = 0;
};
// Waits for a key and reads it whole.
KeyRead ReadKey();
