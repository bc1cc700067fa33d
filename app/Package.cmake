# The Debian package: `cpack -G DEB` (or `cpack`) in a build tree packs what
# the install rules put in place, under /usr, with the binary stripped and
# its dependencies found by dpkg-shlibdeps (from dpkg-dev) from the shared
# libraries it links, so that apt-get pulls Qt with it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quarvel)
set(CPACK_PACKAGE_VENDOR "${QUARVEL_MAINTAINER_NAME}")
set(CPACK_PACKAGE_CONTACT "${QUARVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${QUARVEL_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "escape-time picture of z^2 + c with deep zoom and navigation")
set(CPACK_PACKAGE_DESCRIPTION
    "Quarvel draws, over a rectangle of the complex plane, which points c keep
z <- z^2 + c bounded and how fast the others escape. Type the region, the
grid steps and the iteration limit, press Run, and move about the picture:
drag a box to zoom into it, turn the mouse wheel to zoom about the point
under the mouse, pan with the middle button or the arrow keys, and go back
and forward through the views drawn. A deep-zoom engine in multiple
precision (MPFR) goes on far beyond single precision, to views 1e-100000
wide. The plot runs on every core beside the window, which keeps answering.
Pictures are saved as PNG files carrying their view, open again as
bookmarks, and can be written from the command line without a display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package and cpack's work files go in the build tree, wherever cpack
# is started (-B chooses another folder).
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
