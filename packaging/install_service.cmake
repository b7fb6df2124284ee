# Runs at install time (install(CODE) in packaging/install.cmake): writes the
# exporter's systemd unit and its settings file for the prefix being installed
# to. Given DBPROBE_BINDIR (relative to the prefix), DBPROBE_PACKAGING (the
# templates) and DBPROBE_STAGE (a scratch directory of the build).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(_etc /etc)
else()
  set(_etc "${CMAKE_INSTALL_PREFIX}/etc")
endif()
set(DBPROBE_DEFAULTS_FILE "${_etc}/default/dbprobe-exporter")
if(IS_ABSOLUTE "${DBPROBE_BINDIR}")
  set(DBPROBE_EXPORTER_PATH "${DBPROBE_BINDIR}/dbprobe-exporter")
else()
  set(DBPROBE_EXPORTER_PATH "${CMAKE_INSTALL_PREFIX}/${DBPROBE_BINDIR}/dbprobe-exporter")
endif()
configure_file("${DBPROBE_PACKAGING}/dbprobe-exporter.service.in"
               "${DBPROBE_STAGE}/dbprobe-exporter.service" @ONLY)
# file(INSTALL) puts DESTDIR before these absolute paths and records them in
# the install manifest.
file(INSTALL "${DBPROBE_STAGE}/dbprobe-exporter.service"
     DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/system")
file(INSTALL "${DBPROBE_PACKAGING}/dbprobe-exporter.default"
     DESTINATION "${_etc}/default" RENAME dbprobe-exporter)
