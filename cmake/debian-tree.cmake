# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the staged tree of the Debian package, before
# it is packed: the files Debian's policy asks of a package beside what `cmake --install`
# gives.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})
set(debian ${CPACK_QUILLANE_DEBIAN_DIR})

file(COPY ${debian}/copyright DESTINATION ${doc})
