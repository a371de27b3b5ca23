# Installation and the Debian package: rasterexport into bin/ with its man page
# and bash completion, the two shared libraries it and the plug-in run on into
# <libdir>/exportformats/ (private: found through the RPATH, never by ldconfig),
# and the plug-in where GDAL looks for plug-ins.
#
# GDAL built with CMake (Debian's 3.6 among them) searches one compiled-in
# directory when GDAL_DRIVER_PATH is not set: gdalplugins/ beside libgdal. With
# the prefix GDAL itself was installed under (/usr on Debian) the plug-in goes
# there; under any other prefix (/usr/local by default) no directory GDAL
# searches belongs to the prefix, so it goes to <prefix>/lib/gdalplugins and
# GDAL_DRIVER_PATH has to name it.
get_target_property(gdal_library GDAL::GDAL LOCATION)
get_filename_component(gdal_library_dir "${gdal_library}" DIRECTORY)
string(FIND "${gdal_library_dir}/" "${CMAKE_INSTALL_PREFIX}/" gdal_under_prefix)
if(gdal_under_prefix EQUAL 0)
  file(RELATIVE_PATH gdal_relative_library_dir "${CMAKE_INSTALL_PREFIX}" "${gdal_library_dir}")
  set(default_plugin_dir "${gdal_relative_library_dir}/gdalplugins")
else()
  set(default_plugin_dir "lib/gdalplugins")
endif()
set(EXPORTFORMATS_GDAL_PLUGIN_DIR "${default_plugin_dir}" CACHE STRING
  "Where the GDAL plug-in is installed, relative to the prefix")
include(GNUInstallDirs)
set(EXPORTFORMATS_LIBRARY_DIR "${CMAKE_INSTALL_LIBDIR}/exportformats")

# The installed programs find the shared libraries relative to themselves, so
# that the tree can be installed under any prefix or DESTDIR.
file(RELATIVE_PATH plugin_to_libraries "/root/${EXPORTFORMATS_GDAL_PLUGIN_DIR}" "/root/${EXPORTFORMATS_LIBRARY_DIR}")
set_target_properties(rasterexport PROPERTIES INSTALL_RPATH "$ORIGIN/../${EXPORTFORMATS_LIBRARY_DIR}")
set_target_properties(gdal_ExportFormats PROPERTIES INSTALL_RPATH "$ORIGIN/${plugin_to_libraries}")

install(TARGETS rasterexport RUNTIME DESTINATION bin)
install(TARGETS exportformats minihost LIBRARY DESTINATION ${EXPORTFORMATS_LIBRARY_DIR})
install(TARGETS gdal_ExportFormats LIBRARY DESTINATION ${EXPORTFORMATS_GDAL_PLUGIN_DIR})
install(FILES ${RASTEREXPORT_MAN_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${RASTEREXPORT_COMPLETION} DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

# The package's documents as Debian keeps them: the licence in the machine-readable
# copyright format and the changelog, compressed without a timestamp.
file(STRINGS cmake/debian/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^exportformats \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog does not begin with version ${PROJECT_VERSION}")
endif()
set(package_changelog ${CMAKE_BINARY_DIR}/share/doc/changelog.gz)
add_custom_command(OUTPUT ${package_changelog}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/share/doc
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/cmake/debian/changelog > ${package_changelog}
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/debian/changelog VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${package_changelog})
add_dependencies(rasterexport package_changelog)
set(package_doc_dir ${CMAKE_INSTALL_DATADIR}/doc/exportformats)
install(FILES cmake/debian/copyright ${package_changelog} DESTINATION ${package_doc_dir})

set(EXPORTFORMATS_MAINTAINER "exportformats developers <maintainers@exportformats.org>" CACHE STRING
  "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME exportformats)
set(CPACK_PACKAGE_VENDOR "exportformats")
set(CPACK_PACKAGE_CONTACT "${EXPORTFORMATS_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "raster export to JPEG and PNG with georeferencing side files")
# The extended description; CPack puts the summary before it as the synopsis.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "rasterexport saves any raster GDAL reads as a baseline JPEG/JFIF or an 8-bit
PNG, with its world file, projection file, .aux.xml (georeferencing,
statistics, metadata) and mask file. It takes gdal_translate's options, and
writes the whole output set or nothing: a failed or interrupted save leaves
the older files as they were.
.
The GDAL plug-in adds the drivers ExportJPEG and ExportPNG, which make the
same saves from gdal_translate, Python, rasterio, QGIS and Dask.")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
# Stripped: the debug symbols stay in the build tree.
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/lib")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS gdal-bin)
include(CPack)
