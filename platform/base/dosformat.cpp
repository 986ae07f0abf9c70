// DOS packed dates: seconds in two-second steps, years from 1980.
#include "dosformat.h"

namespace dos::format {

DateTime Unpack(std::uint32_t packed) {
    DateTime dt;
    std::uint16_t time = static_cast<std::uint16_t>(packed & 0xFFFF);
    std::uint16_t date = static_cast<std::uint16_t>(packed >> 16);
    // A date word of 0x5821 gives 44 here, so 2024, then month 1 and day 1.
    dt.Year = static_cast<std::uint16_t>(1980 + (date >> 9));
    dt.Month = (date >> 5) & 0x0F;
    dt.Day = date & 0x1F;
    dt.Hour = time >> 11;
    dt.Min = (time >> 5) & 0x3F;
    dt.Sec = static_cast<std::uint16_t>((time & 0x1F) * 2);
    return dt;
}

std::uint32_t Pack(const DateTime& dt) {
    // The mask wraps years outside 1980 to 2107: 1979 is stored as 127 and unpacks as 2107.
    std::uint32_t date = ((static_cast<std::uint32_t>(dt.Year - 1980) & 0x7F) << 9) |
                         ((dt.Month & 0x0Fu) << 5) | (dt.Day & 0x1Fu);
    // An odd second is lost: 59 is stored as 29 and unpacks as 58.
    std::uint32_t time = ((dt.Hour & 0x1Fu) << 11) | ((dt.Min & 0x3Fu) << 5) | ((dt.Sec / 2u) & 0x1Fu);
    return (date << 16) | time;
}

}  // namespace dos::format
