# Installation of the programs and their manual pages, and the Debian
# package (cpack -G DEB). Only the Linux programs are installed: the sample
# generator, the tests and the benchmarks are not.
include(GNUInstallDirs)

set(ORVEN_PROGRAMS "")
foreach(program IN ITEMS OrvenStt orvenst2 orvenstn orvenmnt orvenplt)
  if(TARGET ${program})
    list(APPEND ORVEN_PROGRAMS ${program})
  endif()
endforeach()
install(TARGETS ${ORVEN_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The sample, the option files and the nightly page's service, timer and
# cron line: examples to copy, never used where they lie.
install(FILES
          ${PROJECT_SOURCE_DIR}/examples/ORVEN.STA
          ${PROJECT_SOURCE_DIR}/examples/orven.ini
          ${PROJECT_SOURCE_DIR}/examples/orvenplt.ini
          ${PROJECT_SOURCE_DIR}/examples/orven-page.service
          ${PROJECT_SOURCE_DIR}/examples/orven-page.timer
          ${PROJECT_SOURCE_DIR}/examples/orven-page.cron
        DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# What Debian wants beside them: the machine-readable copyright file and the
# package's changelog, compressed with gzip -9n.
set(ORVEN_DEBIAN_REVISION 1)
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/lintian/overrides RENAME orven)
configure_file(${PROJECT_SOURCE_DIR}/cmake/debian/changelog.in
               ${PROJECT_BINARY_DIR}/debian/changelog.Debian @ONLY)
find_program(ORVEN_GZIP gzip)
if(ORVEN_GZIP)
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
    COMMAND ${ORVEN_GZIP} -9n -c ${PROJECT_BINARY_DIR}/debian/changelog.Debian
            > ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
    DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian VERBATIM)
  add_custom_target(orven_debian_changelog ALL
                    DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz)
  install(FILES ${PROJECT_BINARY_DIR}/debian/changelog.Debian.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME "orven")
set(CPACK_PACKAGE_VENDOR "Orven statistics tools")
set(CPACK_PACKAGE_CONTACT "Orven statistics tools maintainers <maintainers@users.noreply.c-seed-b01f4320.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "statistics analyser, maintenance tool and traffic chart for ORVEN.STA")
set(CPACK_PACKAGE_DESCRIPTION
"Console programs for the sysop of a node in a store-and-forward network of
bulletin-board systems. OrvenStt (also built as orvenst2 and orvenstn)
reports on ORVEN.STA, the statistics file of the file-echo processor:
listings by area and uplink, totals per period, areas without traffic.
orvenmnt tests the date order of the file and rearranges it safely.
orvenplt draws the traffic per period of the busiest areas or uplinks as an
SVG chart, with the numbers behind it as CSV, and writes a statistics page
to publish; a systemd timer and a cron line that publish it every night
are among the examples.")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ORVEN_DEBIAN_REVISION})
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
find_program(ORVEN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ORVEN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6 (>= 2.34), libstdc++6 (>= 12), libgcc-s1 (>= 3.0)")
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
