# The Debian package of `cpack -G DEB`: the programs, their manual pages and documentation,
# with the shared libraries they need declared by dpkg-shlibdeps (package dpkg-dev), the
# staged tree completed by debian-tree.cmake from the files of cmake/debian/.
set(CPACK_PACKAGE_NAME quillane)
set(CPACK_PACKAGE_VENDOR "The Quillane developers")
set(CPACK_PACKAGE_CONTACT "The Quillane developers <quillane@users.noreply.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file locator and keyboard installer, DOS programs on an emulated PC")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "Quillane finds files by DOS wildcard masks on drives mapped onto host directories and "
    "prints its result pages; qinstall rebinds the editing keys stored in an editor's Q.EXE. "
    "Both are DOS text-mode programs that run in a terminal on a small emulated PC and DOS.")
set(CPACK_PACKAGE_INSTALL_DIRECTORY quillane)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_README ${CMAKE_CURRENT_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_CURRENT_SOURCE_DIR}/LICENSE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_QUILLANE_DEBIAN_DIR ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_SOURCE_DIR}/cmake/debian-tree.cmake)
include(CPack)
