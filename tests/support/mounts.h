// Mounts made by a test: the test program enters a mount namespace of its own before main,
// while it has one thread (every thread it starts later shares it), so that what its tests
// mount is seen by nothing else and goes with the process.
#pragma once

#include <sched.h>
#include <sys/mount.h>

#include <filesystem>
#include <string>

namespace progtest {

// Whether the program is in a mount namespace of its own whose mounts reach no other:
// false where unsharing is not permitted (not root, or a sandbox that forbids it).
inline bool EnterPrivateMounts() {
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}
inline const bool kPrivateMounts = EnterPrivateMounts();

// A file system of `type` mounted on a directory for the life of the object.
class Mounted {
public:
    Mounted(const std::string& type, const std::filesystem::path& at) : at_(at) {
        ok_ = kPrivateMounts && mount(type.c_str(), at.c_str(), type.c_str(), 0, nullptr) == 0;
    }
    ~Mounted() {
        if (ok_) umount2(at_.c_str(), MNT_DETACH);
    }
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;
    bool Ok() const { return ok_; }

private:
    std::filesystem::path at_;
    bool ok_ = false;
};

}  // namespace progtest
