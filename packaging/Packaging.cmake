# The Debian package, made by CPack from the install rules (make package runs
# scripts/package, which configures a build of its own without tests and
# benchmarks and writes build/zunpako_<version>_<arch>.deb).

# The package's own documents: the copyright notice and, as for every native
# package, the changelog, compressed without a time stamp.
set(ZUNPAKO_PACKAGE_NAME zunpako)
set(ZUNPAKO_PACKAGE_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/${ZUNPAKO_PACKAGE_NAME})
set(ZUNPAKO_PACKAGE_MAINTAINER "Zunpako maintainers <maintainers@users.noreply.c-seed-8f4f0b08.example>"
    CACHE STRING "Name and address in the package's Maintainer field and changelog")
execute_process(COMMAND env LC_ALL=C date -u -R -d "${ZUNPAKO_RELEASE_DATE} 12:00:00"
    OUTPUT_VARIABLE ZUNPAKO_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(ZUNPAKO_CHANGELOG ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog.in ${ZUNPAKO_CHANGELOG} @ONLY)
add_custom_command(OUTPUT ${ZUNPAKO_CHANGELOG}.gz
    COMMAND gzip -9nf -k ${ZUNPAKO_CHANGELOG}
    DEPENDS ${ZUNPAKO_CHANGELOG}
    COMMENT "Compressing the package changelog"
    VERBATIM)
add_custom_target(zunpako_changelog ALL DEPENDS ${ZUNPAKO_CHANGELOG}.gz)
install(FILES ${CMAKE_CURRENT_LIST_DIR}/copyright DESTINATION ${ZUNPAKO_PACKAGE_DOCDIR})
install(FILES ${ZUNPAKO_CHANGELOG}.gz DESTINATION ${ZUNPAKO_PACKAGE_DOCDIR})

# Directories as every package has them, whatever the umask of the build.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

find_program(ZUNPAKO_DPKG dpkg)
if(NOT ZUNPAKO_DPKG)
    message(STATUS "dpkg not found: no Debian package")
    return()
endif()
execute_process(COMMAND ${ZUNPAKO_DPKG} --print-architecture
    OUTPUT_VARIABLE ZUNPAKO_DEB_ARCH OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
set(ZUNPAKO_DEB_NAME ${ZUNPAKO_PACKAGE_NAME}_${PROJECT_VERSION}_${ZUNPAKO_DEB_ARCH}.deb)

# The package is made from a build without tests (scripts/package), never from a
# developer's build, which would write a package of the same name.
if(BUILD_TESTING)
    return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${ZUNPAKO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zunpako Project")
set(CPACK_PACKAGE_CONTACT ${ZUNPAKO_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "practise brush calligraphy with the mouse")
set(CPACK_PACKAGE_DESCRIPTION [=[
Zunpako shows a sheet of white paper below a toolbar. The brush is driven
by time, not by the mouse: hold the left button on the paper and the brush
grows at every tick of its timer; let go and it goes on painting while it
shrinks back to nothing, so a stroke thickens the longer the button is held
and tapers after it is released.

Eight ink colours; the paper can be cleared, saved and loaded as a BMP or
JPEG file, and printed over a whole page. The window remembers its place
and size.]=])
set(CPACK_DEBIAN_FILE_NAME ${ZUNPAKO_DEB_NAME})
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ZUNPAKO_DEB_ARCH})
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies come from the libraries the executable links (dpkg-shlibdeps),
# and a font with the Japanese glyphs: the window font's stand-in, IPA P Gothic,
# or another Japanese gothic face, which the program takes where IPA's is missing.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-ipafont-gothic | fonts-ipaexfont-gothic | fonts-vlgothic | fonts-takao-gothic | fonts-noto-cjk")
# The .deb goes to the folder the caller names, beside the developer's build.
if(ZUNPAKO_PACKAGE_OUTPUT_DIR)
    set(CPACK_OUTPUT_FILE_PREFIX ${ZUNPAKO_PACKAGE_OUTPUT_DIR})
endif()
set(CPACK_THREADS 0)
include(CPack)
