# `cpack -G DEB` in the build folder (or scripts/package.sh) makes the Debian package:
# installed under /usr, binary stripped, dependencies computed by dpkg-shlibdeps.
set(CPACK_PACKAGE_NAME zentile-studio)
set(CPACK_PACKAGE_VENDOR Zentile)
set(CPACK_PACKAGE_CONTACT "Zentile <support@zentile.io>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Use your phone as keyboard, mouse and control deck")
set(CPACK_PACKAGE_DESCRIPTION "Zentile Studio is the desktop companion of the Zentile phone app. On the same
local network it replays the phone's keyboard, media key and pointer input on this
desktop, and lets you list, preview and edit the phone's layers.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY zentile-studio)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_PREFIX /usr) # the prefix of the install that CPACK_SET_DESTDIR stages
# Absolute destinations (the ufw profile in /etc) go into the package, not onto this machine.
set(CPACK_SET_DESTDIR ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
# cpack packs what is built: it does not build every test and tool first.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beside the computed libraries: the theme's font, read from the system at run time.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-roboto-unhinted")
# The udev rule needs systemd's uaccess; notifications without a tray use the session bus;
# Qt's own dialog buttons are translated by Qt's translations.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "systemd, dbus-user-session, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "ufw | firewalld")
if(ZENTILE_PUBLIC_URL)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZENTILE_PUBLIC_URL}")
endif()
# Files under /etc are the administrator's once installed.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles ${CMAKE_CURRENT_LIST_DIR}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
