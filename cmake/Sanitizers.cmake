# Sanitizer builds: -DSANITIZE=address,undefined (any list -fsanitize= accepts).
# Every error is fatal (-fno-sanitize-recover=all), and every executable carries the runtime defaults of
# cmake/SanitizerOptions.cpp (leak detection on, tests/lsan.supp for GDAL's own leaks).

if(SANITIZE)
  add_compile_options(-fsanitize=${SANITIZE} -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${SANITIZE})
endif()

# Adds the runtime defaults to every executable defined in DIR and below.
function(exportformats_add_sanitizer_defaults dir)
  if(NOT SANITIZE)
    return()
  endif()
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "EXECUTABLE")
      target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/SanitizerOptions.cpp)
      set_property(SOURCE ${PROJECT_SOURCE_DIR}/cmake/SanitizerOptions.cpp TARGET_DIRECTORY ${target}
        APPEND PROPERTY COMPILE_DEFINITIONS EXPORTFORMATS_LSAN_SUPPRESSIONS="${PROJECT_SOURCE_DIR}/tests/lsan.supp")
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    exportformats_add_sanitizer_defaults(${subdir})
  endforeach()
endfunction()
