# Installation and the Debian package: rasterexport into bin/, the two shared
# libraries it and the plug-in run on into lib/exportformats/, and the plug-in
# where GDAL looks for plug-ins.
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
set(EXPORTFORMATS_LIBRARY_DIR "lib/exportformats")

# The installed programs find the shared libraries relative to themselves, so
# that the tree can be installed under any prefix or DESTDIR.
file(RELATIVE_PATH plugin_to_libraries "/root/${EXPORTFORMATS_GDAL_PLUGIN_DIR}" "/root/${EXPORTFORMATS_LIBRARY_DIR}")
set_target_properties(rasterexport PROPERTIES INSTALL_RPATH "$ORIGIN/../${EXPORTFORMATS_LIBRARY_DIR}")
set_target_properties(gdal_ExportFormats PROPERTIES INSTALL_RPATH "$ORIGIN/${plugin_to_libraries}")

install(TARGETS rasterexport RUNTIME DESTINATION bin)
install(TARGETS exportformats minihost LIBRARY DESTINATION ${EXPORTFORMATS_LIBRARY_DIR})
install(TARGETS gdal_ExportFormats LIBRARY DESTINATION ${EXPORTFORMATS_GDAL_PLUGIN_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME exportformats)
set(CPACK_PACKAGE_VENDOR "exportformats")
set(CPACK_PACKAGE_CONTACT "exportformats developers <exportformats@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Raster export to JPEG/JFIF and PNG with side files: rasterexport and the GDAL drivers ExportJPEG, ExportPNG")
set(CPACK_PACKAGING_INSTALL_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS "${CMAKE_BINARY_DIR}/lib")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS gdal-bin)
include(CPack)
