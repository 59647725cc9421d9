# Installing: the program in bin/, its data (voice pack, pictures) in share/tecora/, where the
# program looks for it beside its own executable, and what a desktop needs to offer it: the
# desktop entry, the icon in the hicolor theme and the AppStream description. Any prefix works.
include(GNUInstallDirs)

find_program(TECORA_RSVG rsvg-convert REQUIRED)

set(TECORA_DESKTOP_DIR ${CMAKE_BINARY_DIR}/desktop)
configure_file(${CMAKE_SOURCE_DIR}/data/desktop/folimo.desktop.in
               ${TECORA_DESKTOP_DIR}/${TECORA_APP_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/data/desktop/folimo.metainfo.xml.in
               ${TECORA_DESKTOP_DIR}/${TECORA_APP_ID}.metainfo.xml @ONLY)

# The icon is drawn as SVG by hand and rendered to the bitmap sizes at build time.
set(TECORA_ICON_SVG ${CMAKE_SOURCE_DIR}/data/desktop/folimo-icon.svg)
set(TECORA_ICON_SIZES 48 128 256)
set(TECORA_ICONS)
foreach(size ${TECORA_ICON_SIZES})
  set(png ${TECORA_DESKTOP_DIR}/icons/${size}/${TECORA_APP_ID}.png)
  add_custom_command(
    OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${TECORA_DESKTOP_DIR}/icons/${size}
    COMMAND ${TECORA_RSVG} -w ${size} -h ${size} -o ${png} ${TECORA_ICON_SVG}
    DEPENDS ${TECORA_ICON_SVG}
    COMMENT "Drawing the ${size} px icon"
    VERBATIM)
  list(APPEND TECORA_ICONS ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(desktop_icons ALL DEPENDS ${TECORA_ICONS})

if(TARGET folimo)
  install(TARGETS folimo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
install(DIRECTORY ${TECORA_SHARE_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/tecora)
install(FILES ${TECORA_DESKTOP_DIR}/${TECORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${TECORA_DESKTOP_DIR}/${TECORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${TECORA_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${TECORA_APP_ID}.svg)

# A Debian package: cpack -G DEB in the build folder. The run-time dependencies are read from
# the binaries; the font and the libraries opened at run time are named by hand.
set(CPACK_PACKAGE_NAME folimo)
set(CPACK_PACKAGE_VENDOR "Folimo Kel")
set(CPACK_PACKAGE_CONTACT "Folimo Kel <folimo@tecora.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "talking e-mail messenger for blind and low-vision people")
set(CPACK_PACKAGE_INSTALL_DIRECTORY folimo)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core, libssl3, libmp3lame0, libespeak-ng1")
include(CPack)
