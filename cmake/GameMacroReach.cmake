# Which game sources a module's own macros reach (qel_add_game_module), read from the sources
# and headers themselves. Needs grep and PROJECT_SOURCE_DIR only, so a script may include it.

# Sets `out` to those of the sources (absolute) whose compile the macros `defines` (NAME or
# NAME=value) can change: where a name is written in a header or other file a source may read
# (the game's folders, the kit's module sources, the module's `includes`, their generated
# headers' tables), every source; otherwise the sources that write it themselves. A source that
# never sees the macro compiles to the same object with it or without, and shares the plain one.
function(qel_game_sources_reached out defines includes)
  set(sources)
  foreach(src ${ARGN})
    get_filename_component(abs ${src} ABSOLUTE)
    list(APPEND sources ${abs})
  endforeach()
  set(reached)
  foreach(def ${defines})
    string(REGEX REPLACE "=.*" "" macro "${def}")
    get_property(known GLOBAL PROPERTY "QEL_GAME_MACRO_FILES:${macro}:${includes}" SET)
    if(NOT known)
      set(folders)
      foreach(dir ${PROJECT_SOURCE_DIR}/game ${PROJECT_SOURCE_DIR}/qel-testkit/modules
          ${PROJECT_SOURCE_DIR}/tools ${includes})
        if(EXISTS ${dir})
          list(APPEND folders ${dir})
        endif()
      endforeach()
      # Every text file but the build's own descriptions and the notes: a header or table
      # naming the macro reaches whatever includes it. A name after a line's `//` is a comment's.
      execute_process(
        COMMAND grep -rlE --exclude=*.md --exclude=*.cmake --exclude=CMakeLists.txt
          --exclude=*.png --exclude=*.json --exclude=*.bin -e "^([^/]|/[^/])*\\<${macro}\\>"
          ${folders}
        OUTPUT_VARIABLE found RESULT_VARIABLE status)
      if(status GREATER 1)
        message(FATAL_ERROR "looking for ${macro} in the game's sources failed (${status})")
      endif()
      string(REPLACE "\n" ";" found "${found}")
      # A source another file includes (a shared heap's, say) is a header to its includer.
      set(named)
      foreach(file ${found})
        get_filename_component(name ${file} NAME)
        string(REPLACE "." "\\." name "${name}")
        execute_process(
          COMMAND grep -rlE -e "#[[:space:]]*include[[:space:]]*[\"<]([^\">]*/)?${name}[\">]"
            ${folders}
          OUTPUT_VARIABLE includers RESULT_VARIABLE status)
        if(status GREATER 1)
          message(FATAL_ERROR "looking for what includes ${file} failed (${status})")
        endif()
        if(includers)
          list(APPEND named "included: ${file}")
        else()
          list(APPEND named ${file})
        endif()
      endforeach()
      set_property(GLOBAL PROPERTY "QEL_GAME_MACRO_FILES:${macro}:${includes}" "${named}")
    endif()
    get_property(files GLOBAL PROPERTY "QEL_GAME_MACRO_FILES:${macro}:${includes}")
    foreach(file ${files})
      if(file IN_LIST sources)
        list(APPEND reached ${file})
      else()
        set(reached ${sources})
        break()
      endif()
    endforeach()
  endforeach()
  # The sources outside the folders searched are not known to be clear of the macros; what the
  # build writes for the game (the dispatch's sources) the tools make from the game's folders.
  set(clear ${PROJECT_SOURCE_DIR}/game/ ${PROJECT_SOURCE_DIR}/qel-testkit/modules/
    ${CMAKE_BINARY_DIR}/game/)
  foreach(dir ${includes})
    list(APPEND clear ${dir}/)
  endforeach()
  foreach(abs ${sources})
    set(searched FALSE)
    foreach(dir ${clear})
      string(FIND "${abs}" "${dir}" at)
      if(at EQUAL 0)
        set(searched TRUE)
      endif()
    endforeach()
    if(defines AND NOT searched)
      list(APPEND reached ${abs})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES reached)
  set(${out} ${reached} PARENT_SCOPE)
endfunction()
