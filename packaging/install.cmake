# What `cmake --install` puts where (GNUInstallDirs), and the Debian package
# `cpack -G DEB` makes of it:
#   bin/                    dbprobe, dbprobe-tables, dbprobe-exporter, dbprobe_evmon
#   lib/                    libdbprobe.so and beside it the stand-in libdbprobe-db2sim.so
#                           (the loader looks beside the library; the tools find it
#                           through their run path $ORIGIN/../lib)
#   include/dbprobe.h       the C entry points
#   lib/pkgconfig/dbprobe.pc
#   share/man/man1/         a page per tool
#   share/doc/dbprobe/      README.md, examples/prometheus/
#   share/dbprobe/java/     UdbData.java, the Java hosts' row class
#   lib/systemd/system/     dbprobe-exporter.service, with its settings in
#                           /etc/default/dbprobe-exporter (PREFIX/etc/default
#                           when the prefix is not /usr)
include(GNUInstallDirs)

set(DBPROBE_TOOL_TARGETS dbprobe_cli dbprobe_evmon)
foreach(tool dbprobe_tables dbprobe_exporter)
  if(TARGET ${tool})
    list(APPEND DBPROBE_TOOL_TARGETS ${tool})
  endif()
endforeach()

# The tools link the library statically; their run path names the installed
# library directory, where the loader finds the stand-in DB2 client library.
file(RELATIVE_PATH _dbprobe_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(DBPROBE_TOOL_RPATH "${CMAKE_INSTALL_LIBDIR}")
else()
  set(DBPROBE_TOOL_RPATH "$ORIGIN/${_dbprobe_bin_to_lib}")
endif()
set_target_properties(${DBPROBE_TOOL_TARGETS} PROPERTIES INSTALL_RPATH "${DBPROBE_TOOL_RPATH}")
install(TARGETS ${DBPROBE_TOOL_TARGETS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS dbprobe dbprobe_db2sim LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${CMAKE_SOURCE_DIR}/src/run/dbprobe.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# pkg-config: paths relative to the .pc file, so an installed tree can move.
if(IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
  set(DBPROBE_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH _dbprobe_pc_up /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" _dbprobe_pc_up "${_dbprobe_pc_up}")
  set(DBPROBE_PC_PREFIX "\${pcfiledir}/${_dbprobe_pc_up}")
endif()
foreach(_dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${_dir}}")
    set(DBPROBE_PC_${_dir} "${CMAKE_INSTALL_${_dir}}")
  else()
    set(DBPROBE_PC_${_dir} "\${prefix}/${CMAKE_INSTALL_${_dir}}")
  endif()
endforeach()
configure_file(${CMAKE_SOURCE_DIR}/packaging/dbprobe.pc.in ${CMAKE_BINARY_DIR}/packaging/dbprobe.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/dbprobe.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/prometheus DESTINATION ${CMAKE_INSTALL_DOCDIR}/examples)
install(FILES ${DBPROBE_UDBDATA_JAVA} DESTINATION ${CMAKE_INSTALL_DATADIR}/dbprobe/java)

# A manual page per tool: help2man's page from the tool's --help when help2man
# is installed at build time (not in the sanitizer and fuzzing builds, whose
# programs are not run at build time), else the page written by hand in
# packaging/man/. Compressed, as Debian keeps them.
set(DBPROBE_MAN_PAGES)
set(_dbprobe_help2man ON)
if(DBPROBE_SANITIZE OR DBPROBE_FUZZ OR DBPROBE_TSAN)
  set(_dbprobe_help2man OFF)
endif()
foreach(tool ${DBPROBE_TOOL_TARGETS})
  get_target_property(_name ${tool} OUTPUT_NAME)
  if(NOT _name)
    set(_name ${tool})
  endif()
  set(_page ${CMAKE_BINARY_DIR}/man/${_name}.1.gz)
  add_custom_command(
    OUTPUT ${_page}
    COMMAND bash ${CMAKE_SOURCE_DIR}/packaging/make_man.sh ${_page} ${CMAKE_SOURCE_DIR}/packaging/man/${_name}.1
            ${_dbprobe_help2man} ${PROJECT_VERSION} $<TARGET_FILE:${tool}>
    DEPENDS ${tool} ${CMAKE_SOURCE_DIR}/packaging/man/${_name}.1 ${CMAKE_SOURCE_DIR}/packaging/make_man.sh
    COMMENT "Writing the manual page of ${_name}")
  list(APPEND DBPROBE_MAN_PAGES ${_page})
endforeach()
add_custom_target(dbprobe_man ALL DEPENDS ${DBPROBE_MAN_PAGES})
install(FILES ${DBPROBE_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The exporter's systemd unit and its settings file. Where they go and the
# paths they name depend on the prefix given at install time (cpack installs
# with /usr, `cmake --install --prefix` with its own), so they are written then.
if(TARGET dbprobe_exporter)
  install(CODE "
    set(DBPROBE_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
    set(DBPROBE_PACKAGING \"${CMAKE_SOURCE_DIR}/packaging\")
    set(DBPROBE_STAGE \"${CMAKE_BINARY_DIR}/packaging\")
    include(\"${CMAKE_SOURCE_DIR}/packaging/install_service.cmake\")")
endif()

# The Debian package (cpack -G DEB): the install tree under /usr, binaries
# stripped, the shared libraries it needs found by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME dbprobe)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "dbprobe maintainers <dbprobe@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "collector of DB2 monitoring data as delimited text, with a Prometheus exporter")
set(CPACK_PACKAGE_DESCRIPTION "libdbprobe collects DB2 snapshots, health snapshots, configuration, event monitor
output and performance counters and writes them as delimited text. The package
holds the library, its C header, the command-line host dbprobe, the table tool
dbprobe-tables, the Prometheus exporter dbprobe-exporter with its systemd unit,
and the stand-in DB2 client library (a simulated instance) used when no DB2
client is installed.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr)
# The install runs with the prefix /usr under a staging DESTDIR, so files
# outside the prefix (/etc/default) land in the package too.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_DEBIAN_COMPRESSION_TYPE gzip)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "prometheus")
if(TARGET dbprobe_exporter)
  # The settings file is the administrator's: an upgrade keeps their changes.
  file(WRITE ${CMAKE_BINARY_DIR}/packaging/conffiles "/etc/default/dbprobe-exporter\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/packaging/conffiles)
endif()
include(CPack)
