# Packages: a Debian package of the launcher, its library, the desktop entry, icons and AppStream
# metadata. scripts/package.sh builds it from the release preset.
set(CPACK_PACKAGE_NAME "quenlonetwork")
set(CPACK_PACKAGE_VENDOR "Quenlo Network")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Quenlo Network node")
# The extended description, in lines Debian's tools take (at most 80 characters).
set(CPACK_PACKAGE_DESCRIPTION
    "Turns this computer into a node of the Quenlo data network: it runs small\npublic-web jobs in a browser engine of its own and earns rewards.")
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
# The library is private (not in a directory the dynamic linker searches), so the package needs no
# ldconfig run: no shlibs file and no maintainer scripts.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

# Documents every Debian package carries: the copyright (made from the licences in the repository),
# the changelog and the manual page, compressed as the policy asks.
if(NOT APPLE)
  set(_quenlo_doc "${CMAKE_BINARY_DIR}/packaging")
  file(MAKE_DIRECTORY "${_quenlo_doc}")
  # A licence text as the body of a copyright paragraph: each line indented, blank lines as " .".
  function(_quenlo_license_body out file)
    file(STRINGS "${file}" lines)
    set(body "")
    foreach(line IN LISTS lines)
      if(line STREQUAL "")
        string(APPEND body " .\n")
      else()
        string(APPEND body " ${line}\n")
      endif()
    endforeach()
    set(${out} "${body}" PARENT_SCOPE)
  endfunction()
  _quenlo_license_body(_ofl_urbanist "${CMAKE_SOURCE_DIR}/assets/fonts/OFL-Urbanist.txt")
  _quenlo_license_body(_ofl_spartan "${CMAKE_SOURCE_DIR}/assets/fonts/OFL-LeagueSpartan.txt")
  file(WRITE "${_quenlo_doc}/copyright"
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: quenlonetwork
Upstream-Contact: Quenlo Network <support@quenlo.network>
Source: https://quenlo.network

Files: *
Copyright: 2025-2026 Quenlo Network
License: proprietary
 All rights reserved. The program may be used as distributed; it may not be
 sold or modified without the written consent of Quenlo Network.

Files: assets/fonts/Urbanist-*.ttf
Copyright: 2021 The Urbanist Project Authors (https://github.com/coreyhu/Urbanist)
License: OFL-1.1-Urbanist

Files: assets/fonts/LeagueSpartan-*.ttf
Copyright: 2020 The League Spartan Project Authors (https://github.com/theleagueof/league-spartan)
License: OFL-1.1-LeagueSpartan

Files: third_party/blst/*
Copyright: 2020 Supranational LLC
License: Apache-2.0
 On Debian systems, the full text of the Apache License version 2.0 can be
 found in /usr/share/common-licenses/Apache-2.0.

License: OFL-1.1-Urbanist
${_ofl_urbanist}
License: OFL-1.1-LeagueSpartan
${_ofl_spartan}")
  find_program(GZIP_EXECUTABLE gzip REQUIRED)
  foreach(doc changelog quenlonetwork.1)
    add_custom_command(OUTPUT "${_quenlo_doc}/${doc}.gz"
                       COMMAND ${GZIP_EXECUTABLE} -9nc "${CMAKE_SOURCE_DIR}/packaging/${doc}" > "${_quenlo_doc}/${doc}.gz"
                       DEPENDS "${CMAKE_SOURCE_DIR}/packaging/${doc}" VERBATIM)
  endforeach()
  add_custom_target(package_documents ALL DEPENDS "${_quenlo_doc}/changelog.gz" "${_quenlo_doc}/quenlonetwork.1.gz")
  install(FILES "${_quenlo_doc}/copyright" "${_quenlo_doc}/changelog.gz" DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/quenlonetwork)
  install(FILES "${_quenlo_doc}/quenlonetwork.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

# Only the application: tests, benchmarks and localnet are not installed.
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};ALL;/")
include(CPack)
