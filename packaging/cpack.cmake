# The Debian package: `cpack -G DEB` in the build folder (or `cmake --build build --target
# package`). Its library dependencies are found by dpkg-shlibdeps from the programs
# themselves; the fonts the window draws with are recommended.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vork)
set(CPACK_PACKAGE_VENDOR "VORK/Tessarin developers")
set(CPACK_PACKAGE_CONTACT "${VORK_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console window for a byte-by-byte file comparison")
set(CPACK_PACKAGE_DESCRIPTION
    "VORK is a desktop window that runs the comparison command Tessarin inside\n\
it: an output pane with scroll-back, a command line with built-in commands,\n\
wildcards and redirection, and mouse selection copied to the clipboard.\n\
Tessarin compares two files byte by byte and prints every position at which\n\
they differ, with both bytes and their exclusive OR; it also runs on its own\n\
in a terminal.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY vork)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# One package holding the programs and the package's own documents.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programs debian)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)

set(CPACK_DEBIAN_PACKAGE_NAME vork)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VORK_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# libdecor's plugin: the title bar on Wayland compositors that leave decorations to the program.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-terminus-otb, fonts-urw-base35, fonts-droid-fallback, fonts-alee, fonts-symbola, libdecor-0-plugin-1-cairo")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

include(CPack)
