// The DOS clock: the back end's clock plus the offset a SetTime made, kept within a day;
// and DOS packed dates.
#include <cstdint>

#include "backend.h"
#include "dos.h"

namespace {

constexpr std::uint64_t kDayUs = 24ull * 60 * 60 * 1000000;

std::int64_t clockOffsetUs = 0;  // the DOS clock less the back end's

std::uint64_t DosClockUs() {
    std::int64_t t = static_cast<std::int64_t>(platform::CurrentBackend().NowUs()) + clockOffsetUs;
    std::int64_t day = static_cast<std::int64_t>(kDayUs);
    return static_cast<std::uint64_t>(((t % day) + day) % day);
}

}  // namespace

namespace dos {

void GetTime(std::uint16_t& hour, std::uint16_t& minute, std::uint16_t& second,
             std::uint16_t& hundredths) {
    platform::ServicePoint();
    std::uint64_t centis = DosClockUs() / 10000u;
    hundredths = static_cast<std::uint16_t>(centis % 100);
    second = static_cast<std::uint16_t>(centis / 100 % 60);
    minute = static_cast<std::uint16_t>(centis / 6000 % 60);
    hour = static_cast<std::uint16_t>(centis / 360000);
}

// DOS refuses a time that does not exist and leaves the clock as it was.
void SetTime(std::uint16_t hour, std::uint16_t minute, std::uint16_t second, std::uint16_t hundredths) {
    platform::ServicePoint();
    if (hour > 23 || minute > 59 || second > 59 || hundredths > 99) return;
    std::int64_t target =
        ((((hour * 60 + minute) * 60 + second) * 100) + hundredths) * std::int64_t{10000};
    clockOffsetUs = target - static_cast<std::int64_t>(platform::CurrentBackend().NowUs());
}

DateTime UnpackTime(std::uint32_t packed) {
    platform::NoteActivity();
    return format::Unpack(packed);
}

std::uint32_t PackTime(const DateTime& dt) {
    platform::NoteActivity();
    return format::Pack(dt);
}

}  // namespace dos
