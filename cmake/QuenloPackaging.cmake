# Packages: a Debian package of the launcher, its library, the desktop entry, icons and AppStream
# metadata. scripts/package.sh builds it from the release preset.
set(CPACK_PACKAGE_NAME "quenlonetwork")
set(CPACK_PACKAGE_VENDOR "Quenlo Network")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quenlo Network node")
set(CPACK_PACKAGE_DESCRIPTION
    "Turns this computer into a node of the Quenlo data network: it runs small public-web jobs in a browser engine of its own and earns rewards.")
set(CPACK_PACKAGE_CONTACT "Quenlo Network <support@quenlo.network>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "net")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://quenlo.network")
# Library dependencies are computed from the binaries (dpkg-shlibdeps); what is loaded at run time
# without being linked is named: the platform plugins of the toolkit and a Secret Service.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/src")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6svg6")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager, xdg-utils")
set(CPACK_DEBIAN_COMPRESSION_TYPE "xz")
# Only the application: tests, benchmarks and localnet are not installed.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
