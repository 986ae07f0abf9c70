# The Debian package of `cpack -G DEB`: the programs, their manual pages and documentation,
# with the shared libraries they need declared by dpkg-shlibdeps (package dpkg-dev), made
# as Debian's lintian accepts it: binaries stripped (cpack strips every installed target),
# and the staged tree completed by debian-tree.cmake from the files of cmake/debian/.
set(CPACK_PACKAGE_NAME quillane)
set(CPACK_PACKAGE_VENDOR "The Quillane developers")
set(CPACK_PACKAGE_CONTACT "The Quillane developers <quillane@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file locator and keyboard installer, DOS programs on an emulated PC")
# The extended description's lines, each below 80 columns as Debian wants them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quillane finds files by DOS wildcard masks on drives mapped onto host\n"
    "directories, lists each with its directory, date and time, and prints its\n"
    "result pages; qinstall rebinds the editing keys stored in an editor's\n"
    "executable Q.EXE, and mkqexe makes made-up targets to try it on.\n"
    "\n"
    "Both are DOS text-mode programs. They run in a terminal, or unattended from\n"
    "a key script, on a small emulated PC and DOS: an 80 x 25 text screen, BIOS\n"
    "key codes, DOS drives with 8.3 names mapped onto host directories, a\n"
    "printer that writes to a file or a command, and a clock.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quillane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_QUILLANE_DEBIAN_DIR ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian-tree.cmake)
include(CPack)
