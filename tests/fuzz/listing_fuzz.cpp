// The listing builder: the DOS names of a directory's host names are unique, valid 8.3
// names in upper case; a host name that is already one keeps it when no earlier entry took
// it; and a directory whose files arrived in another order lists the same names.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dosview.h"
#include "shortnames.h"
#include "fuzzcheck.h"

namespace {

namespace fs = std::filesystem;

fs::path base;

void StartOnce() {
    if (!base.empty()) return;
    const char* tmp = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string templ = std::string(tmp) + "/listingfuzz.XXXXXX";
    base = mkdtemp(templ.data());
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(base, ec);
    });
}

char Up(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Host names from the input: separated by "/", each a name a host directory can hold.
std::vector<std::string> HostNames(const std::uint8_t* data, std::size_t size) {
    std::set<std::string> unique;
    std::string name;
    auto take = [&] {
        if (!name.empty() && name != "." && name != ".." && name.size() <= 255 &&
            name.find('\0') == std::string::npos && unique.size() < 48)
            unique.insert(name);
        name.clear();
    };
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == '/') take();
        else name += static_cast<char>(data[i]);
    }
    take();
    return {unique.begin(), unique.end()};
}

// The host name -> DOS name map of a directory made by creating the files in this order.
std::map<std::string, std::string> Listed(const fs::path& dir, const std::vector<std::string>& order) {
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::create_directory(dir);
    for (const std::string& n : order) {
        int fd = open((dir / n).c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) close(fd);
    }
    platform::ResetListings();
    platform::ListingId id = platform::kNoListing;
    std::map<std::string, std::string> out;
    if (platform::OpenListing(dir.string(), dir.string(), id) != 0) return out;
    for (std::uint32_t i = 0; i < platform::ListingSize(id); ++i) {
        const platform::DosEntry* e = platform::ListingEntry(id, i);
        out[std::string(e->Host)] = std::string(e->Name.View());
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    StartOnce();
    std::vector<std::string> hosts = HostNames(data, size);  // in ascending byte order
    std::vector<std::string_view> views(hosts.begin(), hosts.end());
    std::vector<ShortString<12>> names = platform::AssignShortNames(views);
    FUZZ_CHECK(names.size() == hosts.size(), "one DOS name per host name");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        std::string n(names[i].View());
        FUZZ_CHECK(!n.empty(), "every entry gets a name");
        FUZZ_CHECK(platform::IsShortName(n), "a valid 8.3 name");
        for (char c : n) FUZZ_CHECK(c == Up(c), "upper case");
        FUZZ_CHECK(seen.insert(n).second, "unique within the directory");
        std::string upper = hosts[i];
        for (char& c : upper) c = Up(c);
        if (platform::IsShortName(hosts[i]) && n != upper) {
            bool takenBefore = false;
            for (std::size_t j = 0; j < i; ++j) takenBefore |= names[j].View() == upper;
            FUZZ_CHECK(takenBefore, "a host name that is a DOS name keeps it unless taken before");
        }
    }

    // The same names through real directories whose files arrived in two other orders.
    std::vector<std::string> reversed(hosts.rbegin(), hosts.rend());
    std::vector<std::string> shuffled = hosts;
    if (!shuffled.empty())
        std::rotate(shuffled.begin(), shuffled.begin() + static_cast<long>(size % shuffled.size()),
                    shuffled.end());
    std::map<std::string, std::string> a = Listed(base / "a", reversed);
    std::map<std::string, std::string> b = Listed(base / "b", shuffled);
    FUZZ_CHECK(a == b, "the same listing whatever order the files arrived in");
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        auto it = a.find(hosts[i]);
        if (it != a.end())
            FUZZ_CHECK(it->second == names[i].View(), "the listing gives the builder's names");
    }
    return 0;
}
