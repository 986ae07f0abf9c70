// Host modification times packed as DOS dates, in local time: most of a listing's files
// fall in a quarter hour already converted, so the host's conversion is asked rarely.
#include <ctime>

#include "dosformat.h"
#include "dosview.h"

namespace platform {

namespace {

// The local time of the last quarter hour converted: files of one directory are often
// changed within minutes of each other, and every zone's offset since 1980 changes only
// at a quarter hour, so a quarter hour whose two ends have the same offset has it
// throughout.  Each thread that packs times (the walk, the readers ahead of it) has its own.
struct QuarterHour {
    std::time_t Start = 1;  // never a quarter hour's start: nothing converted yet
    long Offset = 0;        // seconds east of UTC
    bool Uniform = false;
};
thread_local QuarterHour quarter;
constexpr std::time_t kQuarterHour = 900;

bool OffsetAt(std::time_t t, long& offset) {
    struct tm tm;
    if (!localtime_r(&t, &tm)) return false;
    offset = tm.tm_gmtoff;
    return true;
}

// Year, month and day of a count of days since 1 January 1970 (proleptic Gregorian).
void CivilFromDays(long long z, int& y, unsigned& m, unsigned& d) {
    z += 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    auto doe = static_cast<unsigned>(z - era * 146097);
    unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

// The broken-down local time of `t`, or false when the host cannot convert it.
bool LocalTime(std::time_t t, struct tm& tm) {
    std::time_t start = t - ((t % kQuarterHour) + kQuarterHour) % kQuarterHour;
    if (start != quarter.Start) {
        long atStart = 0, atEnd = 0;
        quarter.Start = start;
        quarter.Uniform =
            OffsetAt(start, atStart) && OffsetAt(start + kQuarterHour - 1, atEnd) && atStart == atEnd;
        quarter.Offset = atStart;
    }
    if (!quarter.Uniform) return localtime_r(&t, &tm) != nullptr;
    long long local = static_cast<long long>(t) + quarter.Offset;
    long long days = (local >= 0 ? local : local - 86399) / 86400;
    long long secs = local - days * 86400;
    int y;
    unsigned m, d;
    CivilFromDays(days, y, m, d);
    tm = {};
    tm.tm_year = y - 1900;
    tm.tm_mon = static_cast<int>(m) - 1;
    tm.tm_mday = static_cast<int>(d);
    tm.tm_hour = static_cast<int>(secs / 3600);
    tm.tm_min = static_cast<int>(secs / 60 % 60);
    tm.tm_sec = static_cast<int>(secs % 60);
    return true;
}

}  // namespace

std::uint32_t PackHostTime(std::time_t t) {
    struct tm tm;
    dos::DateTime dt{1980, 1, 1, 0, 0, 0};
    if (LocalTime(t, tm)) {
        int year = tm.tm_year + 1900;
        if (year > 2107) {
            dt = dos::DateTime{2107, 12, 31, 23, 59, 58};
        } else if (year >= 1980) {
            dt = dos::DateTime{static_cast<std::uint16_t>(year),
                               static_cast<std::uint16_t>(tm.tm_mon + 1),
                               static_cast<std::uint16_t>(tm.tm_mday),
                               static_cast<std::uint16_t>(tm.tm_hour),
                               static_cast<std::uint16_t>(tm.tm_min),
                               static_cast<std::uint16_t>(tm.tm_sec)};
        }
    } else if (t > 0) {
        dt = dos::DateTime{2107, 12, 31, 23, 59, 58};
    }
    return dos::format::Pack(dt);
}

}  // namespace platform
