# The Debian package: ./dev.sh package, or `cmake --build build --target package`.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME retrace)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the retrace developers")
set(CPACK_PACKAGE_CONTACT "the retrace developers <retrace@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "1990s-style VGA intro for DOS, on its own emulated PC")
set(CPACK_PACKAGE_DESCRIPTION "retrace plays a mode 13h intro (a picture unrolled from the bottom up, a
palette fade, a big-font scroller, a text-mode exit screen) on a small
emulated PC: VGA, keyboard controller, interrupt controller, BIOS and DOS,
in virtual time, so that every run is the same to the frame. It runs in a
window or headless, records a run to video, and builds, checks and
extracts intro image files.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_PACKAGING_INSTALL_PREFIX ${RETRACE_PACKAGE_PREFIX})
set(CPACK_STRIP_FILES ON)
# The libraries' packages from the program's and its plugins' own links; the text
# screen's console font comes from console-data.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-data")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/package)
include(CPack)
