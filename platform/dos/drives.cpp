// The drive map and the DOS drive and directory services: current drive, select drive,
// current directory, change directory, and path resolution through the listings.
#include "drives.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdlib>

#include "ascii.h"
#include "backend.h"
#include "dos.h"
#include "doslimits.h"
#include "dosstate.h"
#include "hostcall.h"
#include "settings.h"

namespace platform {

namespace {

constexpr int kDriveLetters = 26;
constexpr std::uint8_t kDriveC = 2;

struct Drive {
    bool Mapped = false;
    std::string Root;           // canonical host directory; empty: no disk in the drive
    std::vector<DirStep> Cwd;   // the current directory, below the root
    std::uint64_t ReadyAt = 0;  // CoarseMs when the drive was last found ready
    bool SeenReady = false;
};

struct DriveState {
    std::array<Drive, kDriveLetters> Drives;
    std::uint8_t Current = kDriveC;
    std::uint8_t Count = 5;
};
DriveState state;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A drive is ready when its root is a directory the host lets us read.
bool DriveReady(std::uint8_t d) {
    Drive& drive = state.Drives[d];
    std::uint64_t now = CoarseMs();
    if (drive.SeenReady && now - drive.ReadyAt < kReadyTrustMs) return true;
    struct stat st;
    drive.SeenReady = !drive.Root.empty() && hostcall::Stat(drive.Root.c_str(), &st) == 0 &&
                      S_ISDIR(st.st_mode) && access(drive.Root.c_str(), R_OK | X_OK) == 0;
    drive.ReadyAt = now;
    return drive.SeenReady;
}

// 0 when the drive may be used; else critical error 2 was raised and the handler answered.
int TouchDrive(std::uint8_t d) {
    if (DriveReady(d)) return 0;
    return RaiseCriticalError(dos::kCritNotReady) == dos::kAnswerIgnore ? kNotReadyIgnored
                                                                        : kNotReadyFailed;
}

std::string HostDirOf(std::uint8_t d, const std::vector<DirStep>& steps) {
    std::string path = state.Drives[d].Root;
    for (const DirStep& s : steps) path = JoinHostPath(path, s.Host);
    return path;
}

// The drive a path names ("X:" in front) or the current one, and the rest of the path.
int ParseDrive(std::string_view path, std::uint8_t& d, std::string_view& rest) {
    d = state.Current;
    rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        char letter = ascii::Upper(path[0]);
        if (letter < 'A' || letter > 'Z') return dos::kInvalidDrive;
        d = static_cast<std::uint8_t>(letter - 'A');
        rest = path.substr(2);
    }
    return DriveValid(d) ? 0 : dos::kInvalidDrive;
}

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

// Follows the directory components of `rel` from `steps`.
int Walk(std::uint8_t d, std::vector<DirStep>& steps, std::string_view rel) {
    const std::string& root = state.Drives[d].Root;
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
        if (int error = StepInto(root, HostDirOf(d, steps), part, step, through); error != 0)
            return error;
        steps.push_back(std::move(step));
    }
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

// Resolves the directory part of a path from the drive's root through what was
// remembered; false when the path holds "." or ".." (the plain walk takes those).
bool ResolveFromRoot(std::uint8_t d, std::string_view dirPart, std::string& hostDir, int& error) {
    std::vector<std::string_view> parts;
    if (!PlainParts(dirPart, parts)) return false;
    const std::string& root = state.Drives[d].Root;
    Remembered& r = remembered;
    std::size_t k = 0;
    if (r.Drive == d && r.Root == root) {
        while (k < parts.size() && k < r.Parts.size() && r.Parts[k] == parts[k] &&
               TrustedAsRead(r.Through[k], r.Readings[k]))
            ++k;
    } else {
        r.Drive = d;
        r.Root = root;
    }
    r.Keep(k);
    error = 0;
    for (; k < parts.size() && error == 0; ++k) {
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

// Whether the directory of the steps is still one inside the drive (0, or a DOS error):
// the listings a path passes through may be a moment old, and a directory may have been
// swapped for a link.
int DirectoryInside(std::uint8_t d, const std::vector<DirStep>& steps) {
    return DirectoryInsideRoot(state.Drives[d].Root, HostDirOf(d, steps));
}

// The DOS steps of a host directory below a drive's root; empty when it cannot be shown.
std::vector<DirStep> StepsFor(std::uint8_t d, const std::string& hostPath) {
    const std::string& root = state.Drives[d].Root;
    std::vector<DirStep> steps;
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
        if (OpenListing(root, HostDirOf(d, steps), id) != 0) return {};
        std::int32_t index = FindEntryByHost(id, part);
        if (index < 0 || !PassedThrough(EntryAttributes(id, static_cast<std::uint32_t>(index))))
            return {};
        steps.push_back(DirStep{ListingEntry(id, static_cast<std::uint32_t>(index))->Name.Str(), part});
    }
    return steps;
}

std::string Canonical(const std::string& path) {
    if (path.empty()) return path;
    char buf[PATH_MAX];
    return realpath(path.c_str(), buf) ? std::string(buf) : path;
}

// At start: the drive whose root holds the process's directory (longest root wins); else
// C: when it is ready, else the first ready drive.  A drive that is not ready is never
// made current: changing back to it after a probe would fail.  False when none is ready.
bool PlaceCurrentDrive() {
    std::vector<std::uint8_t> ready;
    std::vector<std::string> roots;
    for (std::uint8_t d = 0; d < kDriveLetters; ++d) {
        if (!DriveValid(d) || !DriveReady(d)) continue;
        ready.push_back(d);
        roots.push_back(state.Drives[d].Root);
    }
    const std::string cwd = CurrentHostDir(roots);
    int best = -1, firstReady = ready.empty() ? -1 : ready[0];
    for (std::uint8_t d : ready) {
        const std::string& root = state.Drives[d].Root;
        if (cwd.empty() || !InsideRoot(root, cwd)) continue;
        if (best < 0 || root.size() > state.Drives[best].Root.size()) best = d;
    }
    if (best >= 0) {
        state.Current = static_cast<std::uint8_t>(best);
        state.Drives[best].Cwd = StepsFor(state.Current, cwd);
        return true;
    }
    if (firstReady < 0) return false;
    bool cReady = DriveValid(kDriveC) && DriveReady(kDriveC);
    state.Current = cReady ? kDriveC : static_cast<std::uint8_t>(firstReady);
    return true;
}

}  // namespace

int ResolveTarget(std::string_view path, PathTarget& out) {
    std::uint8_t d;
    std::string_view rest;
    int error = ParseDrive(path, d, rest);
    if (error != 0) return error;
    error = TouchDrive(d);
    if (error != 0) return error;
    std::size_t sep = rest.find_last_of("\\/");
    std::string_view dirPart =
        sep == std::string_view::npos ? std::string_view() : rest.substr(0, sep + 1);
    out.Drive = d;
    out.Last = std::string(sep == std::string_view::npos ? rest : rest.substr(sep + 1));
    bool fromRoot = !dirPart.empty() && IsSeparator(dirPart[0]);
    if (!fromRoot || !ResolveFromRoot(d, dirPart, out.HostDir, error)) {
        std::vector<DirStep> dir = fromRoot ? std::vector<DirStep>() : state.Drives[d].Cwd;
        error = Walk(d, dir, dirPart);
        if (error == 0) out.HostDir = HostDirOf(d, dir);
    }
    if (error != 0) return error;
    return OpenListing(state.Drives[d].Root, out.HostDir, out.Listing);
}

std::uint8_t DriveCount() { return state.Count; }

bool DriveValid(std::uint8_t drive) {
    return drive < state.Count && drive < kDriveLetters && state.Drives[drive].Mapped;
}

const std::string& DriveRoot(std::uint8_t drive) { return state.Drives[drive % kDriveLetters].Root; }

bool InitDrives(std::string& error) {
    state = DriveState{};
    remembered = Remembered{};
    ResetListings();
    const Settings& settings = CurrentSettings();
    char last = ascii::Upper(settings.LastDrive);
    state.Count = (last >= 'A' && last <= 'Z') ? static_cast<std::uint8_t>(last - 'A' + 1) : 5;
    for (const DriveMapping& m : settings.Drives) {
        char letter = ascii::Upper(m.Letter);
        if (letter < 'A' || letter > 'Z') {
            error = std::string("DOS_DRIVES: bad drive letter '") + m.Letter + "'";
            return false;
        }
        Drive& drive = state.Drives[letter - 'A'];
        if (drive.Mapped) {
            error = std::string("DOS_DRIVES: drive ") + letter + ": is mapped twice";
            return false;
        }
        drive.Mapped = true;
        drive.Root = Canonical(m.Path);
    }
    bool anyValid = false;
    for (std::uint8_t d = 0; d < kDriveLetters; ++d) anyValid = anyValid || DriveValid(d);
    if (!anyValid) {
        error = "DOS_DRIVES: no drive is mapped up to the last drive";
        return false;
    }
    if (!PlaceCurrentDrive()) {
        error =
            "DOS_DRIVES: no drive is ready (each has no disk, or a root that is not a readable "
            "directory)";
        return false;
    }
    return true;
}

}  // namespace platform

namespace dos {

std::uint8_t GetCurrentDrive() {
    platform::NoteActivity();
    return platform::state.Current;
}

std::uint8_t SelectDrive(std::uint8_t drive) {
    platform::NoteActivity();
    if (platform::DriveValid(drive) && drive != platform::state.Current &&
        platform::TouchDrive(drive) != platform::kNotReadyFailed)
        platform::state.Current = drive;
    return platform::state.Count;
}

String GetCurrentDir(std::uint8_t drive) {
    platform::NoteActivity();
    std::uint8_t d = drive == 0 ? platform::state.Current : static_cast<std::uint8_t>(drive - 1);
    String s;
    s += static_cast<char>('A' + (d < platform::kDriveLetters ? d : platform::kDriveC));
    s += ":\\";
    if (!platform::DriveValid(d)) return s;
    const auto& steps = platform::state.Drives[d].Cwd;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (i > 0) s += '\\';
        s += steps[i].Dos;
    }
    return s;
}

void ChangeDir(std::string_view path) {
    using namespace platform;
    platform::NoteActivity();
    std::uint8_t d;
    std::string_view rest;
    int error = path.empty() ? kPathNotFound : ParseDrive(path, d, rest);
    if (error == 0) error = TouchDrive(d);
    if (error == kNotReadyIgnored) {
        // Nothing can be read from the drive: only its root can become current.
        bool rootOnly = rest.find_first_not_of("\\/") == std::string_view::npos;
        error = rootOnly ? 0 : kPathNotFound;
        if (rootOnly) {
            if (!rest.empty()) state.Drives[d].Cwd.clear();
            state.Current = d;
        }
    } else if (error == 0) {
        std::vector<DirStep> steps =
            (!rest.empty() && IsSeparator(rest[0])) ? std::vector<DirStep>() : state.Drives[d].Cwd;
        error = Walk(d, steps, rest);
        if (error == 0) error = DirectoryInside(d, steps);
        if (error == 0) {
            state.Drives[d].Cwd = std::move(steps);
            state.Current = d;
        }
    }
    SetIoResult(static_cast<std::uint16_t>(error));
}

}  // namespace dos
