# Install rules (GNUInstallDirs) and the Debian package (CPack's DEB generator).
#
#   cmake --install BUILD --prefix ROOT    the program, its logo, icons, menu entry and metainfo
#   scripts/package.sh                     BUILD/paylune_<version>_<arch>.deb
#
# The program finds its logo beside itself or in ../share/paylune, and its workbook and OFX modules
# beside itself or in lib/<multiarch>/paylune, so any prefix works.

set(PAYLUNE_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

install(TARGETS paylune RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS paylune_xlsx paylune_ofx LIBRARY DESTINATION ${PAYLUNE_MODULE_INSTALL_DIR})
if(EXISTS ${PAYLUNE_LOGO})
    install(FILES ${PAYLUNE_LOGO} DESTINATION ${CMAKE_INSTALL_DATADIR}/paylune)
endif()
foreach(size 16 24 32 48 64 128 256)
    install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/paylune-${size}.png
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${PAYLUNE_APP_ID}.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/assets/icons/paylune.svg
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${PAYLUNE_APP_ID}.svg)
install(FILES ${PAYLUNE_PACKAGING_DIR}/${PAYLUNE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PAYLUNE_PACKAGING_DIR}/${PAYLUNE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian wants the changelog and the manual page compressed at the highest level, without a time stamp.
set(PAYLUNE_GZIPPED ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${PAYLUNE_GZIPPED})
foreach(source changelog paylune.1)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PAYLUNE_PACKAGING_DIR}/${source})
    execute_process(COMMAND gzip -9 -n -c ${PAYLUNE_PACKAGING_DIR}/${source}
        OUTPUT_FILE ${PAYLUNE_GZIPPED}/${source}.gz COMMAND_ERROR_IS_FATAL ANY)
endforeach()
install(FILES ${PAYLUNE_PACKAGING_DIR}/copyright ${PAYLUNE_GZIPPED}/changelog.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/paylune)
install(FILES ${PAYLUNE_GZIPPED}/paylune.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME paylune)
set(CPACK_PACKAGE_VENDOR Zandrel)
set(CPACK_PACKAGE_CONTACT "Paylune <support@paylune.co.uk>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "household budget of monthly outgoings against income")
# The summary above is the first line; this is the extended description after it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Paylune keeps a household's recurring payments (direct debits, cards, loans
and others) and gives every calendar month its own list of payments, seeded
from the month before. Record the income, mark payments paid and see the
month's totals and the savings carried from month to month. The history lists
every month and exports one as an XLSX workbook, an HTML page or a text report.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${PAYLUNE_WEB_PAGE})
# Runtime dependencies come from the shared libraries the program links (dpkg-shlibdeps).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The sidebar's symbols are colour emoji.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)
