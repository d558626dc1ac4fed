# Install rules and the Debian package (`scripts/package` builds it with CPack). Only the
# program is installed: fonts, theme and pictures are compiled into it; erp-sim is a test double.
include(GNUInstallDirs)

set(TDX_APP_ID "lat.tiendix.desktop")
set(TDX_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TDX_PACKAGING_OUT ${CMAKE_BINARY_DIR}/packaging)
string(TIMESTAMP TDX_RELEASE_DATE "%Y-%m-%d" UTC)
string(TIMESTAMP TDX_RELEASE_RFC2822 "%a, %d %b %Y %H:%M:%S +0000" UTC)

install(TARGETS tiendix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TDX_PACKAGING_DIR}/${TDX_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TDX_PACKAGING_DIR}/${TDX_APP_ID}.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
configure_file(${TDX_PACKAGING_DIR}/${TDX_APP_ID}.metainfo.xml.in ${TDX_PACKAGING_OUT}/${TDX_APP_ID}.metainfo.xml @ONLY)
install(FILES ${TDX_PACKAGING_OUT}/${TDX_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian wants the copyright file and a compressed changelog and manual page (gzip -n: no
# time stamp inside, so the same sources give the same package).
find_program(GZIP_PROGRAM gzip REQUIRED)
configure_file(${TDX_PACKAGING_DIR}/changelog.in ${TDX_PACKAGING_OUT}/changelog @ONLY)
configure_file(${TDX_PACKAGING_DIR}/tiendix.1.in ${TDX_PACKAGING_OUT}/tiendix.1 @ONLY)
foreach(f changelog tiendix.1)
  add_custom_command(OUTPUT ${TDX_PACKAGING_OUT}/${f}.gz
    COMMAND ${GZIP_PROGRAM} -n -9 -c ${TDX_PACKAGING_OUT}/${f} > ${TDX_PACKAGING_OUT}/${f}.gz
    DEPENDS ${TDX_PACKAGING_OUT}/${f} VERBATIM)
endforeach()
add_custom_target(tdx_packaging_docs ALL DEPENDS ${TDX_PACKAGING_OUT}/changelog.gz ${TDX_PACKAGING_OUT}/tiendix.1.gz)
# The copyright file carries the full OFL text of the embedded Inter font, taken from the
# font's own Debian package.
file(READ ${TDX_PACKAGING_DIR}/copyright TDX_COPYRIGHT)
file(READ /usr/share/doc/fonts-inter/copyright TDX_INTER_COPYRIGHT)
string(REGEX MATCH "\nLicense: OFL-1\\.1\n[^\n]*(\n [^\n]*)*" TDX_OFL "${TDX_INTER_COPYRIGHT}")
if(NOT TDX_OFL)
  message(FATAL_ERROR "No OFL-1.1 text in /usr/share/doc/fonts-inter/copyright")
endif()
file(WRITE ${TDX_PACKAGING_OUT}/copyright "${TDX_COPYRIGHT}${TDX_OFL}\n")
install(FILES ${TDX_PACKAGING_OUT}/copyright ${TDX_PACKAGING_OUT}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${TDX_PACKAGING_OUT}/tiendix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME tiendix)
set(CPACK_PACKAGE_VENDOR "Tiendix")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "point of sale and back office for small shops")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Tiendix <soporte@tiendix.lat>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# CPack puts the summary on the first line and indents these lines under it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tiendix is the desktop point of sale and back office of small shops: cash
registers, scanner entry, customers by tax number, split payments, thermal
receipts and reports, talking to the shop's ERP server. Sales made without
internet wait in a local outbox and are sent when the connection returns.")
# Dependencies: the packages of the shared libraries the program actually links.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The session token is kept by the desktop's credential store (Secret Service), reached over D-Bus.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring | kwalletmanager")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
