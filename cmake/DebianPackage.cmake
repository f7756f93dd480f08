# The Debian package, quiba_VERSION_ARCH.deb, made by CPack's DEB generator
# (scripts/package.sh). It holds what `cmake --install` installs, under /usr: quiba
# with the self-extractor stub Xtrahead.bin beside it, quiba-cli, the desktop entry,
# the icons, the MIME types, the manual page and the AppStream entry. Files that later
# rules install (the translations, share/quiba/translations) come along by the same way.
#
# Depends is computed by dpkg-shlibdeps from the libraries the programs link. The Qt
# plugins the window loads at run time are not linked, so they are named here: the SVG
# plugins draw the icons; the other image formats and xdg-utils (mail, file type
# association) are recommended.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quiba)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Quiba)
# No mail address is published yet: ".invalid" says so rather than inventing one.
set(CPACK_PACKAGE_CONTACT "Quiba developers <quiba@example.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "zip archive manager with its own zip engine")
set(CPACK_PACKAGE_DESCRIPTION "Quiba opens, tests, extracts, creates and repairs zip archives and writes
self-extracting programs. It reads Deflate64, BZip2, LZMA, PPMd, Zstandard and XZ
entries and encrypts with the traditional zip cipher or AES-256. quiba-cli drives
the same engine from the command line.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS libqt6svg6)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-image-formats-plugins, xdg-utils")

include(CPack)

# Builds the package from this build folder and checks what it holds (label "package":
# ctest -L package runs it alone). It takes about 20 seconds after a full build, so it
# is part of the default run; cpack first builds the "all" target unless
# CMAKE_SKIP_INSTALL_ALL_DEPENDENCY is on.
add_test(NAME debian_package
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
                 -DOUT=${CMAKE_BINARY_DIR}/package-check
                 -DVERSION=${PROJECT_VERSION}
                 -P ${CMAKE_SOURCE_DIR}/tests/package/CheckPackage.cmake)
set_tests_properties(debian_package PROPERTIES LABELS package TIMEOUT 900)
