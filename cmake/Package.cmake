# The Debian package of the Linux hack: `cpack -G DEB` in the native build folder makes
# tavrin_<version>-1_amd64.deb from the install rules of component "hack" alone (the hack, its
# settings page, menu entry, manual page, copyright and changelog; no tests, tools or benches).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tavrin)
set(CPACK_PACKAGE_VENDOR "Tavrin Developers")
set(CPACK_PACKAGE_CONTACT "Tavrin Developers <tavrin@tavrin.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};hack;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_NAME tavrin)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xscreensaver)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "escape-time fractals for the X screen saver
Tavrin fills the screen with escape-time fractals of the Mandelbrot and Julia
family: one of 14 scenes is computed band by band from the top with one of 18
formulas, coloured through filters and a palette, animated by colour cycling
and melted away before the next one.
.
This package holds the hack for the X screen-saver daemon, its settings page
and its menu entry. It reads the settings file of the Windows screen saver of
the same name.")
include(CPack)
