# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) on the staged tree of the Debian package, before
# it is packed: the files Debian's policy asks of a package beside what `cmake --install`
# gives, the copyright file and the changelog, and the manual pages compressed. gzip -n
# keeps no name or time, so the same sources give the same package.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(root ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${root}/share/doc/${CPACK_PACKAGE_NAME})
set(debian ${CPACK_QUILLANE_DEBIAN_DIR})

function(gzip_file file)
  execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip -9n ${file} failed")
  endif()
endfunction()

file(GLOB pages ${root}/share/man/man*/*)
foreach(page ${pages})
  gzip_file(${page})
endforeach()
file(COPY ${debian}/copyright DESTINATION ${doc})
configure_file(${debian}/changelog ${doc}/changelog COPYONLY)
gzip_file(${doc}/changelog)
