# The Debian package: `cpack -G DEB` in a build configured for the /usr prefix (scripts/make-deb.sh
# does both). Run-time dependencies come from dpkg-shlibdeps; binaries are stripped.
install(FILES packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vireo)
set(VIREO_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${VIREO_CHANGELOG}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/packaging
  COMMAND sh -c "gzip -9 -n -c '${PROJECT_SOURCE_DIR}/packaging/changelog' > '${VIREO_CHANGELOG}'"
  DEPENDS packaging/changelog VERBATIM)
add_custom_target(vireo_changelog ALL DEPENDS ${VIREO_CHANGELOG})
install(FILES ${VIREO_CHANGELOG} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vireo)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vireo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Vireo developers")
set(CPACK_PACKAGE_CONTACT "The Vireo developers <developers@vireoscope.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "front panel and screen of a parallel-port oscilloscope")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://vireoscope.org/)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The simulated instrument's libraries are the program's own, found relative to it, not by the
# dynamic linker.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_PREFIX}/${VIREO_INSTALL_LIBRARY_DIR})
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The desktop refreshes its menus, icons and file types through the triggers of those packages.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils")
# CPack puts the summary above this as the synopsis line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Vireo is the PC side of a two-channel digital storage oscilloscope built as an
adapter on the PC's parallel port. The adapter has no display and no controls:
Vireo is its front panel and its screen. It captures blocks of 1105 samples per
channel or rolls at slow timebases, and offers cursors, automatic setup and
calibration, an FFT view, a pass/fail check against a reference, waveform
files, pictures, printing and the clipboard.
.
Without an adapter, Vireo runs on a simulated instrument that behaves like the
real one; the package includes its bench (vireo-bench) and a converter of
waveform files to CSV and PNG (vroconv).")
include(CPack)
