# Runs inside cpack on the staged files, before the .deb is made: what a
# Debian package carries beyond the installed tree (its changelog and
# lintian overrides). The manual pages and the changelog are compressed as
# dh_compress does (gzip -9n: no name, no time, so the same tree gives the
# same package), the programs lose the compiler's notes as dh_strip strips
# them, and every mode is set as dh_fixperms sets it, whatever the umask of
# the build.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")

function(gzip_file path)
  execute_process(COMMAND gzip -9nf "${path}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${path} failed: ${status}")
  endif()
endfunction()

# The changelog's newest entry must be this package's version.
file(STRINGS "${CPACK_TESSARO_CHANGELOG}" first_line LIMIT_COUNT 1)
if(NOT first_line MATCHES "^tessaro \\(${version}\\) ")
  message(FATAL_ERROR "packaging/debian/changelog.in has no entry for ${version} at its top "
                      "(it begins: ${first_line})")
endif()
set(doc "${root}/share/doc/tessaro")
file(COPY_FILE "${CPACK_TESSARO_CHANGELOG}" "${doc}/changelog.Debian")
gzip_file("${doc}/changelog.Debian")

# The lintian tags this package accepts, each with its reason.
file(MAKE_DIRECTORY "${root}/share/lintian/overrides")
file(COPY_FILE "${CPACK_TESSARO_LINTIAN_OVERRIDES}" "${root}/share/lintian/overrides/tessaro")

file(GLOB pages "${root}/share/man/man*/*.[1-9]")
foreach(page IN LISTS pages)
  gzip_file("${page}")
endforeach()

file(GLOB programs "${root}/bin/*")
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_TESSARO_STRIP}" --remove-section=.comment
                          --remove-section=.note "${program}" RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip ${program} failed: ${status}")
  endif()
endforeach()

set(MODE_644 OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
set(MODE_755 ${MODE_644} OWNER_EXECUTE GROUP_EXECUTE WORLD_EXECUTE)
file(GLOB_RECURSE entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(entry IN LISTS entries ITEMS "${CPACK_TEMPORARY_DIRECTORY}")
  string(FIND "${entry}" "${root}/bin/" in_bin)
  if(IS_DIRECTORY "${entry}" OR in_bin EQUAL 0)
    file(CHMOD "${entry}" PERMISSIONS ${MODE_755})
  else()
    file(CHMOD "${entry}" PERMISSIONS ${MODE_644})
  endif()
endforeach()
