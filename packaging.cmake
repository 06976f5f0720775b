# The Debian package (scripts/package): what cmake --install puts under /usr, with the programs
# stripped and the dependencies found by dpkg-shlibdeps from the binaries themselves.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME lumo)
set(CPACK_PACKAGE_VENDOR "Lumo template tool")
set(CPACK_PACKAGE_CONTACT "Lumo template tool developers <lumo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Make, check and convert Lumo photo-frame templates")
set(CPACK_PACKAGE_DESCRIPTION
  "LumoCvtr is a desktop editor for the photo-frame templates of Vexa photo printers: template\n"
  "picture, mask, watermark, gold foil and photo frames on the printer's page. lumo is its\n"
  "command-line side: it makes, inspects, renders, checks and converts templates, and makes\n"
  "the thumbnails file managers show.")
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
include(CPack)
