// The drive map and the DOS drive and directory services: current drive, select drive,
// current directory, change directory; the components of a path are followed by the path
// resolution (pathresolve.cpp).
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
#include "pathresolve.h"
#include "settings.h"

namespace platform {

namespace {

constexpr int kDriveLetters = 26;
constexpr std::uint8_t kDriveC = 2;

struct Drive {
    bool Mapped = false;
    std::string Root;           // canonical host directory; empty: no disk in the drive
    std::vector<DirStep> Cwd;   // the current directory, below the root
    bool CwdLost = false;       // the process's directory, below the root, not shown in DOS
    std::uint64_t ReadyAt = 0;  // CoarseMs when the drive was last found ready
    bool SeenReady = false;
};

struct DriveState {
    std::array<Drive, kDriveLetters> Drives;
    std::uint8_t Current = kDriveC;
    std::uint8_t Count = 5;
};
DriveState state;

// A drive is ready when its root is a directory the host lets us read.
bool DriveReady(std::uint8_t d) {
    Drive& drive = state.Drives[d];
    std::uint64_t now = CoarseMs();
    if (drive.SeenReady && now - drive.ReadyAt < kReadyTrustMs) return true;
    struct stat st;
    drive.SeenReady = !drive.Root.empty() && hostcall::Stat(drive.Root.c_str(), &st) == 0 &&
                      S_ISDIR(st.st_mode) && hostcall::Access(drive.Root.c_str(), R_OK | X_OK) == 0;
    drive.ReadyAt = now;
    return drive.SeenReady;
}

// 0 when the drive may be used; else critical error 2 was raised and the handler answered.
int TouchDrive(std::uint8_t d) {
    if (DriveReady(d)) return 0;
    return RaiseCriticalError(dos::kCritNotReady) == dos::kAnswerIgnore ? kNotReadyIgnored
                                                                        : kNotReadyFailed;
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

// The steps a path given on drive `d` starts from: none from the root, else the drive's
// current directory.  False for a path from a current directory that was lost: its root
// must not stand for it, or a name given there would be another directory's file.
bool StartSteps(std::uint8_t d, std::string_view rel, std::vector<DirStep>& steps) {
    const bool fromRoot = !rel.empty() && IsSeparator(rel[0]);
    steps = fromRoot ? std::vector<DirStep>() : state.Drives[d].Cwd;
    return fromRoot || !state.Drives[d].CwdLost;
}

// The current directory of drive `d` from now on.
void SetCwd(std::uint8_t d, std::vector<DirStep> steps) {
    state.Drives[d].Cwd = std::move(steps);
    state.Drives[d].CwdLost = false;
}

std::string Canonical(const std::string& path) {
    if (path.empty()) return path;
    char buf[PATH_MAX];
    return hostcall::RealPath(path.c_str(), buf) ? std::string(buf) : path;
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
        // A directory on the way that cannot be listed (or a host call that failed) leaves
        // the process's directory without a DOS path: the drive is current, and a path
        // from its current directory is not found until the program changes directory.
        Drive& drive = state.Drives[best];
        state.Current = static_cast<std::uint8_t>(best);
        drive.CwdLost = !StepsFor(drive.Root, cwd, drive.Cwd);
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
    const std::string& root = state.Drives[d].Root;
    bool fromRoot = !dirPart.empty() && IsSeparator(dirPart[0]);
    if (!fromRoot || !ResolveFromRoot(d, root, dirPart, out.HostDir, error)) {
        std::vector<DirStep> dir;
        error = StartSteps(d, dirPart, dir) ? FollowSteps(root, dir, dirPart) : dos::kPathNotFound;
        if (error == 0) out.HostDir = HostDirOf(root, dir);
    }
    if (error != 0) return error;
    return OpenListing(root, out.HostDir, out.Listing);
}

std::uint8_t DriveCount() { return state.Count; }

bool DriveValid(std::uint8_t drive) {
    return drive < state.Count && drive < kDriveLetters && state.Drives[drive].Mapped;
}

const std::string& DriveRoot(std::uint8_t drive) { return state.Drives[drive % kDriveLetters].Root; }

bool InitDrives(std::string& error) {
    state = DriveState{};
    ForgetResolved();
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
            if (!rest.empty()) SetCwd(d, {});
            state.Current = d;
        }
    } else if (error == 0) {
        // The listings a path passes through may be a moment old, and a directory may have
        // been swapped for a link: the directory reached must still be one inside the drive.
        const std::string& root = state.Drives[d].Root;
        std::vector<DirStep> steps;
        error = StartSteps(d, rest, steps) ? FollowSteps(root, steps, rest) : kPathNotFound;
        if (error == 0) error = DirectoryInsideRoot(root, HostDirOf(root, steps));
        if (error == 0) {
            SetCwd(d, std::move(steps));
            state.Current = d;
        }
    }
    SetIoResult(static_cast<std::uint16_t>(error));
}

}  // namespace dos
