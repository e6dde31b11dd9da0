# What `cmake --install build --prefix /usr` lays out, and the Debian package
# made from it (`./package`, which runs cpack). Installed, the program finds
# no password file beside itself and keeps each user's files in the user's
# own data folder; it reads the guide from the shared data folder.

set(OMBRIVO_DESKTOP_SOURCE ${CMAKE_SOURCE_DIR}/resources/desktop)
set(OMBRIVO_DESKTOP_BUILD ${CMAKE_BINARY_DIR}/desktop)
set(OMBRIVO_ICON_SIZES 48 128 256)
# The date of this version, shown by the package and the AppStream metadata.
set(OMBRIVO_RELEASE_DATE 2026-12-16)
set(OMBRIVO_RELEASE_DATE_RFC2822 "Wed, 16 Dec 2026 12:00:00 +0000")

# The AppStream id is the maker's domain reversed and the program's name
# (www.ombrivo.example -> example.ombrivo.ombrivo), as AppStream asks.
set(OMBRIVO_APPSTREAM_ID ombrivo)
if(OMBRIVO_WEB_SITE MATCHES "^[A-Za-z]+://([A-Za-z0-9.-]+)")
  string(TOLOWER "${CMAKE_MATCH_1}" host)
  string(REGEX REPLACE "^www\\." "" host "${host}")
  string(REPLACE "-" "_" host "${host}")
  string(REPLACE "." ";" labels "${host}")
  list(REVERSE labels)
  list(JOIN labels "." reversed)
  set(OMBRIVO_APPSTREAM_ID ${reversed}.ombrivo)
endif()

# The screenshot that the metainfo names is the page editor as the guide
# draws it off screen; the build leaves it as build/screenshot/ombrivo.png,
# to be published on the maker's web site under the address below.
string(REGEX REPLACE "/+$" "" site "${OMBRIVO_WEB_SITE}")
ombrivo_xml_text(OMBRIVO_SCREENSHOT_URL "${site}/schermate/ombrivo.png")
set(OMBRIVO_SCREENSHOT ${CMAKE_BINARY_DIR}/screenshot/ombrivo.png)
add_custom_command(OUTPUT ${OMBRIVO_SCREENSHOT}
  COMMAND ${CMAKE_COMMAND} -E copy ${OMBRIVO_GUIDE_PICTURES}/diario.png ${OMBRIVO_SCREENSHOT}
  DEPENDS ${OMBRIVO_GUIDE_PDF}
  VERBATIM)
add_custom_target(ombrivo_screenshot ALL DEPENDS ${OMBRIVO_SCREENSHOT})
add_dependencies(ombrivo_screenshot ombrivo_guide_pdf)

# The desktop icon: the windows' picture on a square canvas, scalable and
# in the sizes icon themes look for first.
set(OMBRIVO_ICON_FOLDER ${CMAKE_BINARY_DIR}/icons)
set(icons ${OMBRIVO_ICON_FOLDER}/ombrivo.svg)
foreach(size IN LISTS OMBRIVO_ICON_SIZES)
  list(APPEND icons ${OMBRIVO_ICON_FOLDER}/${size}/ombrivo.png)
endforeach()
add_custom_command(OUTPUT ${icons}
  COMMAND ombrivo_app_icon ${CMAKE_SOURCE_DIR}/resources/images/icona_app.svg ${OMBRIVO_ICON_FOLDER}
    ${OMBRIVO_ICON_SIZES}
  DEPENDS ombrivo_app_icon ${CMAKE_SOURCE_DIR}/resources/images/icona_app.svg
  VERBATIM)
add_custom_target(ombrivo_desktop_icons ALL DEPENDS ${icons})

ombrivo_configure_svg(${OMBRIVO_DESKTOP_SOURCE}/ombrivo.metainfo.xml.in ${OMBRIVO_DESKTOP_BUILD}/ombrivo.metainfo.xml)

install(TARGETS ombrivo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${OMBRIVO_GUIDE_PDF} DESTINATION ${OMBRIVO_INSTALL_DATADIR})
install(FILES ${OMBRIVO_DESKTOP_SOURCE}/ombrivo.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${OMBRIVO_DESKTOP_BUILD}/ombrivo.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${OMBRIVO_ICON_FOLDER}/ombrivo.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size IN LISTS OMBRIVO_ICON_SIZES)
  install(FILES ${OMBRIVO_ICON_FOLDER}/${size}/ombrivo.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()

# The manual page and the Debian documentation (copyright, changelog), both
# compressed without a time stamp, as Debian wants them.
set(OMBRIVO_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/ombrivo)
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/ombrivo.1 ${OMBRIVO_DESKTOP_BUILD}/ombrivo.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/changelog.in ${OMBRIVO_DESKTOP_BUILD}/changelog @ONLY)
# Debian's policy wants both compressed: no package without gzip.
find_program(OMBRIVO_GZIP gzip REQUIRED)
set(compressed)
foreach(name ombrivo.1 changelog)
  add_custom_command(OUTPUT ${OMBRIVO_DESKTOP_BUILD}/${name}.gz
    COMMAND ${OMBRIVO_GZIP} -9 -n -f -k ${OMBRIVO_DESKTOP_BUILD}/${name}
    DEPENDS ${OMBRIVO_DESKTOP_BUILD}/${name}
    VERBATIM)
  list(APPEND compressed ${OMBRIVO_DESKTOP_BUILD}/${name}.gz)
endforeach()
add_custom_target(ombrivo_compressed_docs ALL DEPENDS ${compressed})
install(FILES ${OMBRIVO_DESKTOP_BUILD}/ombrivo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${OMBRIVO_DESKTOP_BUILD}/changelog.gz DESTINATION ${OMBRIVO_DOC_DIR})
# The copyright file names the maker's addresses of this build.
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/copyright ${OMBRIVO_DESKTOP_BUILD}/copyright @ONLY)
install(FILES ${OMBRIVO_DESKTOP_BUILD}/copyright DESTINATION ${OMBRIVO_DOC_DIR})

# The Debian package. Its dependencies come from the libraries the program
# links (dpkg-shlibdeps), plus what it loads at run time without linking:
# Qt's Italian texts for standard buttons and dialogs (Debian's own package,
# which follows the installed Qt) and the fonts the forms and reports name.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ombrivo)
set(CPACK_PACKAGE_VENDOR Ombrivo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Ombrivo <${OMBRIVO_SUPPORT_MAIL}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal diaries with a private text behind a password")
# The long description, in lines that fit a terminal.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "Ombrivo keeps any number of personal diaries. A page holds an author, a\n"
  "title, a date, a place, an addressee, a note and a long reserved text that\n"
  "stays hidden until the access password is typed again. Pages can be\n"
  "searched, listed, printed and exported to a worksheet. The program speaks\n"
  "Italian.\n"
  "\n"
  "Each account keeps its diaries and its own password in its own data folder\n"
  "(~/.local/share/Ombrivo), readable by that account only.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${OMBRIVO_WEB_SITE})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, fonts-liberation2, fonts-dejavu-core")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
