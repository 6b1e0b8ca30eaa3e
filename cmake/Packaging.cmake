# The Debian package, made by `cpack` (or `cpack -G DEB`) in the build folder:
# wavelet-demo_<version>_amd64.deb, holding the Runtime install component only
# (the two programs, the desktop entry, the icons, the manual pages and the
# files below), so no test or benchmark program can end up in it. Its
# dependencies come from dpkg-shlibdeps (Debian package dpkg-dev), run on the
# binaries that CPack finds with `file`; the binaries are stripped, as lintian
# wants of a package without a separate debug-symbols package.

include(GNUInstallDirs)

# The documentation folder of a Debian package is named after the package, not
# after the project (CMAKE_INSTALL_DOCDIR would give share/doc/WaveletDemo).
set(WAVELET_DEMO_PACKAGE_NAME wavelet-demo)
set(WAVELET_DEMO_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${WAVELET_DEMO_PACKAGE_NAME})

set(WAVELET_DEMO_PACKAGE_MAINTAINER "Wavelet Demo maintainers <wavelet-demo@example.org>"
    CACHE STRING "Maintainer field of the Debian package: \"Name <address>\"")

# The changelog's top entry must name the version being packaged: a version
# raised in project() without a changelog entry is caught here, at configure
# time, instead of by lintian after a build.
set(changelog ${PROJECT_SOURCE_DIR}/packaging/changelog)
file(STRINGS ${changelog} changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^${WAVELET_DEMO_PACKAGE_NAME} \\(([^)]+)\\) ")
  message(FATAL_ERROR "${changelog}: the first line is not a Debian changelog entry: ${changelog_top}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "${changelog}: the top entry is version ${CMAKE_MATCH_1}, the project "
                      "${PROJECT_VERSION}: add an entry for ${PROJECT_VERSION}")
endif()

# The version has no Debian revision, so the package is a native one: its
# changelog is changelog.gz, compressed like the manual pages (gzip -9n).
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/packaging/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${changelog} ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${changelog}
  VERBATIM)
add_custom_target(package-changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${WAVELET_DEMO_PACKAGE_DOCDIR}
        COMPONENT Runtime)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${WAVELET_DEMO_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "Wavelet Demo")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${WAVELET_DEMO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "explore the discrete wavelet transform of a signal")
# Debian's long description: paragraphs of plain text, which CPack indents.
set(CPACK_PACKAGE_DESCRIPTION [=[
Wavelet Demo loads a text file of numbers and shows its orthonormal
Daubechies wavelet decomposition (orders 1 to 10, levels 1 to 9) as
stacked line charts: the signal, the approximation at the deepest level
and the details of every level, sharing one zoomable time axis. It
rebuilds the signal from the approximation alone and saves it as text.
.
wavelet-cli does the same analysis without a window, for scripts: it
writes the coefficients as CSV, the signal rebuilt from chosen details or
denoised by thresholding, and each level's share of the energy.]=])
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The package holds the Runtime component only, as one package: the install
# projects' 4-tuple is build folder, project name, component, subfolder.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};Runtime;/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
