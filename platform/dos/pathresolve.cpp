// Path resolution through the listings, and the last path resolved from a root, kept so
// that a walk's next path resolves without going down from the root again.
#include "pathresolve.h"

#include "dos.h"
#include "dosview.h"

namespace platform {

namespace {

// Whether an entry of these attributes is a directory a path may pass through: links,
// files and the roots of pseudo file systems (system directories) are not.
bool PassedThrough(std::uint8_t attr) {
    return (attr & (dos::kDirectory | dos::kSysFile)) == dos::kDirectory;
}

// The directory `part` names in the host directory `dir`, and the listing it was found in.
int StepInto(const std::string& root, const std::string& dir, std::string_view part, DirStep& step,
             ListingId& through) {
    if (HasWildcard(part)) return dos::kPathNotFound;
    // A listing checked a moment ago is trusted; a name missing from it is looked for
    // again in a checked one, so that a directory just made is found.
    char key[kKeyLength];
    NameKey(part, key);
    std::int32_t index = -1;
    for (Freshness f : {Freshness::Recent, Freshness::Checked}) {
        int error = OpenListing(root, dir, through, f);
        if (error != 0) return error;
        index = FindEntryByKey(through, key);
        if (index >= 0) break;
    }
    if (index < 0) return dos::kPathNotFound;
    std::uint32_t at = static_cast<std::uint32_t>(index);
    if (!PassedThrough(EntryAttributes(through, at))) return dos::kPathNotFound;
    const DosEntry* e = ListingEntry(through, at);
    step = DirStep{e->Name.Str(), std::string(e->Host)};
    return 0;
}

// The last path resolved from a drive's root, component by component.  The walk names
// each directory twice and then the directories below it, so the next path mostly starts
// with the same components; one is taken from here while the listing it was found in
// holds the same reading and is trusted as recent, so that it resolves as the walk
// through the listings would.
struct Remembered {
    std::uint8_t Drive = 0xFF;
    std::string Root;
    std::vector<std::string> Parts;     // the components as given
    std::vector<std::string> HostDirs;  // the host directory each step leads to
    std::vector<ListingId> Through;     // the listing each step was found in
    std::vector<std::uint64_t> Readings;

    void Keep(std::size_t n) {
        Parts.resize(n);
        HostDirs.resize(n);
        Through.resize(n);
        Readings.resize(n);
    }
};
Remembered remembered;

// The components of a path from the root, or false when it holds "." or "..".
bool PlainParts(std::string_view rel, std::vector<std::string_view>& parts) {
    for (std::size_t i = 0; i < rel.size();) {
        std::size_t end = i;
        while (end < rel.size() && !IsSeparator(rel[end])) ++end;
        std::string_view part = rel.substr(i, end - i);
        i = end + 1;
        if (part == "." || part == "..") return false;
        if (!part.empty()) parts.push_back(part);
    }
    return true;
}

// How many of `parts` resolve as they did last time on this drive and root; a new drive
// or root starts the memory afresh.
std::size_t StillResolved(std::uint8_t drive, const std::string& root,
                          const std::vector<std::string_view>& parts) {
    Remembered& r = remembered;
    std::size_t k = 0;
    if (r.Drive == drive && r.Root == root) {
        while (k < parts.size() && k < r.Parts.size() && r.Parts[k] == parts[k] &&
               TrustedAsRead(r.Through[k], r.Readings[k]))
            ++k;
    } else {
        r.Drive = drive;
        r.Root = root;
    }
    r.Keep(k);
    return k;
}

}  // namespace

std::string HostDirOf(const std::string& root, const std::vector<DirStep>& steps) {
    std::string path = root;
    for (const DirStep& s : steps) path = JoinHostPath(path, s.Host);
    return path;
}

int FollowSteps(const std::string& root, std::vector<DirStep>& steps, std::string_view rel) {
    std::size_t i = 0;
    while (i < rel.size()) {
        std::size_t end = i;
        while (end < rel.size() && !IsSeparator(rel[end])) ++end;
        std::string_view part = rel.substr(i, end - i);
        i = end + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!steps.empty()) steps.pop_back();
            continue;
        }
        DirStep step;
        ListingId through;
        if (int error = StepInto(root, HostDirOf(root, steps), part, step, through); error != 0)
            return error;
        steps.push_back(std::move(step));
    }
    return 0;
}

bool ResolveFromRoot(std::uint8_t drive, const std::string& root, std::string_view dirPart,
                     std::string& hostDir, int& error) {
    std::vector<std::string_view> parts;
    if (!PlainParts(dirPart, parts)) return false;
    Remembered& r = remembered;
    error = 0;
    for (std::size_t k = StillResolved(drive, root, parts); k < parts.size(); ++k) {
        const std::string& dir = k == 0 ? root : r.HostDirs[k - 1];
        DirStep step;
        ListingId through;
        error = StepInto(root, dir, parts[k], step, through);
        if (error != 0) break;
        r.HostDirs.push_back(JoinHostPath(dir, step.Host));
        r.Parts.emplace_back(parts[k]);
        r.Through.push_back(through);
        r.Readings.push_back(ListingReading(through));
    }
    if (error == 0) hostDir = parts.empty() ? root : r.HostDirs[parts.size() - 1];
    return true;
}

bool StepsFor(const std::string& root, const std::string& hostPath, std::vector<DirStep>& steps) {
    steps.clear();
    std::string_view rel = std::string_view(hostPath).substr(root == "/" ? 1 : root.size());
    while (!rel.empty()) {
        if (rel[0] == '/') {
            rel.remove_prefix(1);
            continue;
        }
        std::size_t slash = rel.find('/');
        std::string part(rel.substr(0, slash));
        rel = slash == std::string_view::npos ? std::string_view() : rel.substr(slash);
        ListingId id;
        std::int32_t index =
            OpenListing(root, HostDirOf(root, steps), id) == 0 ? FindEntryByHost(id, part) : -1;
        if (index < 0 || !PassedThrough(EntryAttributes(id, static_cast<std::uint32_t>(index)))) {
            steps.clear();
            return false;
        }
        steps.push_back(DirStep{ListingEntry(id, static_cast<std::uint32_t>(index))->Name.Str(), part});
    }
    return true;
}

void ForgetResolved() { remembered = Remembered{}; }

}  // namespace platform
