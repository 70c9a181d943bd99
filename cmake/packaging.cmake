# Installation and the Debian package: the two programs, their manual pages (gzipped, as
# Debian installs them) and the README. `cmake --install` honours --prefix and DESTDIR;
# cpack builds velkest_<version>_<arch>.deb for /usr.
include(GNUInstallDirs)
# Installing never builds: `make install` and `make package` build first, and the
# install check of the tests runs on a finished build.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS velkest zdx RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# velkest-cluster is a script; its helper lives where the script looks for it
# (../libexec/velkest beside the script's bin/).
install(PROGRAMS ${CMAKE_BINARY_DIR}/velkest-cluster DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS velkest-cluster-tool RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/velkest)
# A two-shard cluster on loopback ports to try velkest-cluster on (start and stop).
install(PROGRAMS ${PROJECT_SOURCE_DIR}/tools/cluster/local-cluster.sh
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/velkest)
install(FILES ${PROJECT_SOURCE_DIR}/tools/cluster/local_shards.sh
        DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/velkest)

set(velk_man_pages)
foreach(page velkest.1 zdx.1 velkest-cluster.1)
  set(gz ${CMAKE_BINARY_DIR}/man/${page}.gz)
  # -n leaves the time stamp out, so the same page always gives the same bytes.
  add_custom_command(OUTPUT ${gz}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
    COMMAND gzip -9 -n -c ${PROJECT_SOURCE_DIR}/docs/${page} > ${gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/${page} VERBATIM)
  list(APPEND velk_man_pages ${gz})
endforeach()
add_custom_target(man_pages ALL DEPENDS ${velk_man_pages})
install(FILES ${velk_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Who answers for the package: its Maintainer field and its changelog's signature.
set(VELKEST_MAINTAINER "velkest developers <velkest@velkest.example.org>"
    CACHE STRING "The Debian package's maintainer, as Name <address>")
# A Debian package carries its copyright file and, being native, a gzipped changelog in
# its documentation folder.
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
set(velk_changelog ${CMAKE_BINARY_DIR}/doc/changelog.gz)
add_custom_command(OUTPUT ${velk_changelog}
  COMMAND gzip -9 -n -c ${CMAKE_BINARY_DIR}/doc/changelog > ${velk_changelog}
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${velk_changelog})
install(FILES ${velk_changelog} ${PROJECT_SOURCE_DIR}/cmake/copyright
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velkest)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${VELKEST_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "estimate what an attachment object store would save on a ZDX server")
set(CPACK_PACKAGE_DESCRIPTION
    "velkest scans the ZDX databases of a document-database server, or a random
sample of them, and reports how much smaller the databases would get if every
distinct attachment were kept once in an object store, how large the store
would be and how many files it would hold. Attachment data files written on
several servers are merged to find duplicates across servers.
.
The package also holds zdx, which creates, fills, lists and generates ZDX
databases, and velkest-cluster, which runs the cross-server merge on a
ClickHouse cluster (it needs clickhouse-client).")
# velkest-cluster runs on Debian's Python 3 and talks to the cluster through
# clickhouse-client; neither is needed by velkest itself.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "python3, clickhouse-client")
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# dpkg-shlibdeps names the runtime libraries (SQLite, zlib, the C++ library) the
# programs link against.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
include(CPack)

# The install check: a temporary prefix in every build, the package too in a normal one.
if(VELKEST_SANITIZE)
  set(velk_install_check install)
else()
  set(velk_install_check package)
endif()
add_test(NAME Install.PrefixPagesAndPackage
         COMMAND sh ${PROJECT_SOURCE_DIR}/tests/e2e/install_test.sh ${CMAKE_COMMAND}
                 ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR} ${velk_install_check})
set_tests_properties(Install.PrefixPagesAndPackage PROPERTIES TIMEOUT 300)
