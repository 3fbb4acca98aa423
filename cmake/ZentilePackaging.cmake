# `cpack -G DEB` in the build folder (or scripts/package.sh) makes two Debian packages:
#   zentile-studio         the studio: installed under /usr, binary stripped, dependencies
#                          computed by dpkg-shlibdeps; input through XTest or the desktop
#                          portal
#   zentile-studio-uinput  opt in: the udev rule and module list that give the user at the
#                          seat write access to /dev/uinput, which every program they run
#                          then shares; depends on the studio of the same version
# Both carry the copyright file and a changelog.Debian.gz made from the project's version.
set(CPACK_PACKAGE_NAME zentile-studio)
set(CPACK_PACKAGE_VENDOR Zentile)
# Who answers for the package. Set it when building packages to hand out; the default
# says plainly that nobody was named.
set(ZENTILE_MAINTAINER "Maintainer not set <maintainer-not-set@invalid>" CACHE STRING
    "The Debian packages' Maintainer: Name <address>")
if(NOT ZENTILE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
    message(FATAL_ERROR "ZENTILE_MAINTAINER must read 'Name <address>': ${ZENTILE_MAINTAINER}")
endif()
set(CPACK_PACKAGE_CONTACT "${ZENTILE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZENTILE_MAINTAINER}")
# Each package's summary is the first line of its own description below.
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

# The Debian revision of this build of the upstream version: packages are <version>-<revision>.
set(ZENTILE_DEBIAN_REVISION 1 CACHE STRING "The Debian revision of the packages")
set(CPACK_DEBIAN_PACKAGE_RELEASE ${ZENTILE_DEBIAN_REVISION})
set(zentile_deb_version "${PROJECT_VERSION}-${ZENTILE_DEBIAN_REVISION}")

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL studio uinput)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(ZENTILE_PUBLIC_URL)
    set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ZENTILE_PUBLIC_URL}")
endif()

# The studio.
set(CPACK_DEBIAN_STUDIO_PACKAGE_NAME zentile-studio)
set(CPACK_DEBIAN_STUDIO_DESCRIPTION "Use your phone as keyboard, mouse and control deck
Zentile Studio is the desktop companion of the Zentile phone app. On the
same local network it replays the phone's keyboard, media key and pointer
input on this desktop, and lets you list, preview and edit the phone's
layers.
.
Input reaches the desktop through XTest on X11 and through the desktop's
remote-input portal on Wayland. The package zentile-studio-uinput adds
direct access to /dev/uinput for the user at the seat.")
set(CPACK_DEBIAN_STUDIO_PACKAGE_SHLIBDEPS ON)
# Beside the computed libraries: the theme's font, read from the system at run time, and the
# keyboard layouts libxkbcommon compiles for typing characters through uinput.
set(CPACK_DEBIAN_STUDIO_PACKAGE_DEPENDS "fonts-roboto-unhinted, xkb-data")
# Wayland sessions need Qt's Wayland plugin (without it Qt warns and falls back to
# Xwayland); notifications use the session bus; Qt's own dialog buttons are translated by
# Qt's translations.
set(CPACK_DEBIAN_STUDIO_PACKAGE_RECOMMENDS "qt6-wayland, dbus-user-session, qt6-translations-l10n")
set(CPACK_DEBIAN_STUDIO_PACKAGE_SUGGESTS "zentile-studio-uinput, ufw | firewalld")
# Files under /etc are the administrator's once installed.
set(CPACK_DEBIAN_STUDIO_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_LIST_DIR}/debian/conffiles)

# The opt-in uinput access: data only, the same for every architecture.
set(CPACK_DEBIAN_UINPUT_PACKAGE_NAME zentile-studio-uinput)
set(CPACK_DEBIAN_UINPUT_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_UINPUT_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_UINPUT_DESCRIPTION "/dev/uinput access for Zentile Studio
Gives the user logged in at the seat write access to /dev/uinput (a udev
rule with systemd's uaccess tag) and loads the uinput module at boot, so
that Zentile Studio can send the phone's input through a virtual device on
any desktop.
.
Every program that user runs gets the same access: it can type and move
the pointer anywhere, past the input isolation of Wayland desktops.
Without this package the studio uses XTest on X11 or the desktop's
remote-input portal.")
set(CPACK_DEBIAN_UINPUT_PACKAGE_DEPENDS "zentile-studio (= ${zentile_deb_version})")
# uaccess is applied by systemd-logind.
set(CPACK_DEBIAN_UINPUT_PACKAGE_RECOMMENDS "systemd")
set(CPACK_DEBIAN_UINPUT_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_LIST_DIR}/debian/uinput/postinst ${CMAKE_CURRENT_LIST_DIR}/debian/uinput/postrm)

# Each package's /usr/share/doc/<package>: the copyright file and the changelog, made
# from the project's version (the date follows SOURCE_DATE_EPOCH where it is set).
string(TIMESTAMP zentile_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(zentile_debian_dir ${CMAKE_CURRENT_BINARY_DIR}/debian)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/copyright.in ${zentile_debian_dir}/copyright @ONLY)
find_program(GZIP_PROGRAM gzip REQUIRED)
foreach(package zentile-studio zentile-studio-uinput)
    set(ZENTILE_CHANGELOG_PACKAGE ${package})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${zentile_debian_dir}/${package}/changelog.Debian @ONLY)
    add_custom_command(OUTPUT ${zentile_debian_dir}/${package}/changelog.Debian.gz
        COMMAND ${GZIP_PROGRAM} -9nkf ${zentile_debian_dir}/${package}/changelog.Debian
        DEPENDS ${zentile_debian_dir}/${package}/changelog.Debian
        COMMENT "Compressing the ${package} changelog")
    list(APPEND zentile_changelogs ${zentile_debian_dir}/${package}/changelog.Debian.gz)
endforeach()
add_custom_target(zentile_debian_changelogs ALL DEPENDS ${zentile_changelogs})
install(FILES ${zentile_debian_dir}/copyright ${zentile_debian_dir}/zentile-studio/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zentile-studio COMPONENT studio)
install(FILES ${zentile_debian_dir}/copyright ${zentile_debian_dir}/zentile-studio-uinput/changelog.Debian.gz
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zentile-studio-uinput COMPONENT uinput)
# The lintian tags that these packages carry on purpose, each with the reason. While no
# maintainer is named, the placeholder address is one of them; a real address gets checked.
foreach(package zentile-studio zentile-studio-uinput)
    set(ZENTILE_LINTIAN_PACKAGE ${package})
    set(ZENTILE_LINTIAN_UNSET_MAINTAINER "")
    if(ZENTILE_MAINTAINER STREQUAL "Maintainer not set <maintainer-not-set@invalid>")
        string(CONCAT ZENTILE_LINTIAN_UNSET_MAINTAINER
            "# No maintainer was named for this build (ZENTILE_MAINTAINER): the address says so on purpose.\n"
            "${package}: bogus-mail-host\n"
            "# The same placeholder address signs the changelog.\n"
            "${package}: bogus-mail-host-in-debian-changelog\n")
    endif()
    configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/lintian-overrides.in ${zentile_debian_dir}/${package}/lintian-overrides @ONLY)
endforeach()
install(FILES ${zentile_debian_dir}/zentile-studio/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zentile-studio COMPONENT studio)
install(FILES ${zentile_debian_dir}/zentile-studio-uinput/lintian-overrides
    DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zentile-studio-uinput COMPONENT uinput)

include(CPack)
