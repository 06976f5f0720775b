# The Debian package (scripts/package): what cmake --install puts under /usr, with the programs
# stripped and the dependencies found by dpkg-shlibdeps from the binaries themselves, plus the
# copyright file and changelog every Debian package carries.

# Who answers for the package, and under which terms it is given; scripts/package takes the
# maintainer from DEBFULLNAME and DEBEMAIL when they are set.
set(LUMO_PACKAGE_MAINTAINER "Lumo template tool developers <lumo-devel@example.org>"
    CACHE STRING "The package's Maintainer field: Name <address>")
set(LUMO_PACKAGE_LICENSE "other"
    CACHE STRING "The licence's short name in the copyright file (other: the text below)")
set(LUMO_PACKAGE_LICENSE_TEXT
    "All rights reserved. The Lumo template tool is given to the studios that use it under the\n terms of its developers; no further licence is granted."
    CACHE STRING "The licence's text in the copyright file, its lines after the first indented")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumo)
set(CPACK_PACKAGE_VENDOR "Lumo template tool")
set(CPACK_PACKAGE_CONTACT "${LUMO_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${LUMO_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "make, check and convert Lumo photo-frame templates")
# One string with its line breaks: a list of lines would reach the control file joined by ';'.
set(CPACK_PACKAGE_DESCRIPTION "LumoCvtr is a desktop editor for the photo-frame templates of Vexa\n\
photo printers: template picture, mask, watermark, gold foil and photo frames\n\
on the printer's page. lumo is its command-line side: it makes, inspects,\n\
renders, checks and converts templates, and makes the thumbnails file managers\n\
show.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The private components are loaded by path, never by the dynamic linker's search.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/bin)
# CUPS is opened only when printers are listed, so dpkg-shlibdeps cannot see it; without it the
# printer list has no CUPS printers.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

# /usr/share/doc/lumo: the copyright file (machine-readable) and the changelog, compressed as
# Debian keeps it, dated with the release.
set(lumo_doc ${CMAKE_BINARY_DIR}/package-doc)
string(SUBSTRING "${LUMO_RELEASE_DATE}" 0 4 lumo_year)
file(WRITE ${lumo_doc}/copyright
  "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
  "Upstream-Name: lumo\n"
  "Upstream-Contact: ${LUMO_PACKAGE_MAINTAINER}\n"
  "\n"
  "Files: *\n"
  "Copyright: ${lumo_year} Lumo template tool developers\n"
  "License: ${LUMO_PACKAGE_LICENSE}\n"
  " ${LUMO_PACKAGE_LICENSE_TEXT}\n")
execute_process(COMMAND date -u -R -d "${LUMO_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE lumo_release_stamp OUTPUT_STRIP_TRAILING_WHITESPACE)
file(WRITE ${lumo_doc}/changelog
  "lumo (${PROJECT_VERSION}) unstable; urgency=medium\n"
  "\n"
  "  * Release ${PROJECT_VERSION}: the desktop editor LumoCvtr and the command-line tool lumo.\n"
  "\n"
  " -- ${LUMO_PACKAGE_MAINTAINER}  ${lumo_release_stamp}\n")
add_custom_command(OUTPUT ${lumo_doc}/changelog.gz
  COMMAND gzip -n -9 -c ${lumo_doc}/changelog > ${lumo_doc}/changelog.gz
  DEPENDS ${lumo_doc}/changelog)
add_custom_target(lumo_package_doc ALL DEPENDS ${lumo_doc}/changelog.gz)
install(FILES ${lumo_doc}/copyright ${lumo_doc}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/lumo)
include(CPack)
