// Which directories a walk enters, decided in one place for the walk and for the thread
// that reads ahead of it: a directory (never a link), not hidden, whose DOS name has no
// extension, and that is not the root of a pseudo file system mounted below the drive's
// root.  Whether it is such a root is asked of the directory itself when it is looked at,
// so a mount made while the program runs counts as one made before.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

#include "dosview.h"

namespace platform {

// The kind of an entry (EntryKind, dosview.h) from a dirent's d_type or a host mode.
EntryKind KindOfType(unsigned char type);  // a dirent's d_type
EntryKind KindOfMode(mode_t mode);

// Whether a walk goes into an entry of this kind and host name, unless it is a pseudo file
// system's root: a directory whose name neither hides it (a leading dot) nor gives its DOS
// name an extension.  An entry whose kind is not known yet is not entered.
bool EnteredByName(EntryKind kind, std::string_view host);

// Whether the file system the descriptor (O_PATH will do) lies on is one a walk leaves out:
// kernel views, control files, automounters that would mount on every look, and views of
// remote desktops' files.
bool PseudoFileSystem(int fd);

// Whether the directory open as `fd`, in the state `st`, found in a directory on the device
// `parentDev`, is the root of such a file system: the file system is asked only when the
// directory's device differs from its parent's, as it does at every mount.
bool PseudoMountRoot(int fd, const struct stat& st, dev_t parentDev);

}  // namespace platform
