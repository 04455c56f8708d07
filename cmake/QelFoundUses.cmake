# What configure found, for the install-deps check (tools/check_install_deps.py), read back from
# the cache where every search keeps its result: each file, library and program found
# (find_file, find_path's file, find_library, find_program, in the project's files and in the
# modules find_package runs), each configuration file that find_package read, and each module of
# pkg_check_modules. CMake's own toolchain programs (CMAKE_AR and the like, which the compilers
# bring) and folders (owned by many packages) are left out.
function(qel_found_uses out)
  set(uses)
  get_cmake_property(cached CACHE_VARIABLES)
  foreach(var IN LISTS cached)
    get_property(type CACHE ${var} PROPERTY TYPE)
    get_property(help CACHE ${var} PROPERTY HELPSTRING)
    set(value "$CACHE{${var}}")
    if(value MATCHES "NOTFOUND$" OR value STREQUAL "")
      continue()
    endif()
    if(type STREQUAL "FILEPATH" AND help MATCHES "^Path to a (file|library|program)\\."
       AND NOT var MATCHES "^CMAKE_")
      list(APPEND uses "${value}")
    elseif(type STREQUAL "PATH" AND help MATCHES "^The directory containing a CMake configuration file")
      file(GLOB configs "${value}/*Config.cmake" "${value}/*-config.cmake")
      list(APPEND uses ${configs})
    elseif(var MATCHES "^__pkg_config_arguments_(.*)$" AND "$CACHE{${CMAKE_MATCH_1}_FOUND}")
      foreach(argument IN LISTS value)
        if(NOT argument MATCHES "^(REQUIRED|QUIET|IMPORTED_TARGET|GLOBAL|NO_CMAKE_PATH|NO_CMAKE_ENVIRONMENT_PATH)$")
          string(REGEX REPLACE "[<>=].*$" "" module "${argument}")
          list(APPEND uses --pc ${module})
        endif()
      endforeach()
    endif()
  endforeach()
  set(${out} ${uses} PARENT_SCOPE)
endfunction()
