# GLSL shaders compiled to SPIR-V headers at build time. One source may hold several entry
# points: each is compiled on its own with -D<ENTRY> (the entry's name in capitals) and renamed
# from main to the entry. Any diagnostic of glslang fails the build, even when it exits 0, and
# spirv-val checks every module.

find_program(QEL_GLSLANG glslangValidator REQUIRED)
find_program(QEL_SPIRV_VAL spirv-val REQUIRED)
set(QEL_SHADER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/compile_shader.cmake)

# qel_add_shaders(OUT_VAR DIR SHADERS source:entry:symbol...): a header DIR/symbol.h holding the
# array `symbol` for each; sources are relative to the calling folder. The stage comes from a
# .vert or .frag extension, else from the entry's prefix (vs_ vertex, fs_ fragment).
function(qel_add_shaders out_var)
  cmake_parse_arguments(arg "" "DIR" "SHADERS" ${ARGN})
  set(headers)
  foreach(shader ${arg_SHADERS})
    string(REPLACE ":" ";" parts ${shader})
    list(GET parts 0 source)
    list(GET parts 1 entry)
    list(GET parts 2 symbol)
    get_filename_component(extension ${source} LAST_EXT)
    if(extension STREQUAL ".vert" OR extension STREQUAL ".frag")
      string(SUBSTRING ${extension} 1 -1 stage)
    elseif(entry MATCHES "^vs_")
      set(stage vert)
    elseif(entry MATCHES "^fs_")
      set(stage frag)
    else()
      message(FATAL_ERROR "no shader stage for ${source}:${entry}")
    endif()
    string(TOUPPER ${entry} define)
    set(header ${arg_DIR}/${symbol}.h)
    set(input ${CMAKE_CURRENT_SOURCE_DIR}/${source})
    add_custom_command(OUTPUT ${header}
      COMMAND ${CMAKE_COMMAND} -DGLSLANG=${QEL_GLSLANG} -DSPIRV_VAL=${QEL_SPIRV_VAL}
        -DSTAGE=${stage} -DENTRY=${entry} -DDEFINE=${define} -DSYMBOL=${symbol}
        -DINPUT=${input} -DOUTPUT=${header} -P ${QEL_SHADER_SCRIPT}
      DEPENDS ${input} ${QEL_SHADER_SCRIPT}
      COMMENT "GLSL to SPIR-V: ${source} ${entry}")
    list(APPEND headers ${header})
  endforeach()
  set(${out_var} ${headers} PARENT_SCOPE)
endfunction()
