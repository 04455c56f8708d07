# The indirect-call dispatchers, generated from the dispatch map (tools/dispatch/map.txt) into
# the build tree at configure time; editing the map or the generator configures again.
set(QEL_DISPATCH_TOOL_DIR ${PROJECT_SOURCE_DIR}/tools/dispatch)
set(QEL_DISPATCH_MAP ${QEL_DISPATCH_TOOL_DIR}/map.txt)
set(QEL_DISPATCH_GENERATED ${CMAKE_BINARY_DIR}/game/dispatch)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QEL_DISPATCH_MAP}
  ${QEL_DISPATCH_TOOL_DIR}/generate.py ${QEL_DISPATCH_TOOL_DIR}/dispatch_map.py)

# qel_dispatch_generate(OUT_DIR [--probes SKIP_LIST]): runs the generator now.
function(qel_dispatch_generate out_dir)
  execute_process(
    COMMAND ${Python3_EXECUTABLE} ${QEL_DISPATCH_TOOL_DIR}/generate.py ${QEL_DISPATCH_MAP}
      ${out_dir} ${ARGN}
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(status)
    message(FATAL_ERROR "dispatch map: ${errors}")
  endif()
endfunction()

qel_dispatch_generate(${QEL_DISPATCH_GENERATED})
# The dispatchers and the stand-ins, for the shipped module and for test modules.
set(QEL_DISPATCH_SOURCES ${QEL_DISPATCH_GENERATED}/dispatchers.cc
  ${QEL_DISPATCH_GENERATED}/standins.cc)
# The stub names list the runtime is given at boot, so `missing` names the routine.
set(QEL_DISPATCH_STUB_NAMES ${QEL_DISPATCH_GENERATED}/stub_names.txt)
set(QEL_DISPATCH_DIGEST_GROUPS ${QEL_DISPATCH_GENERATED}/digest_groups.txt)
# Game sources include the generated headers as "dispatch/dispatchers.h".
list(APPEND QEL_GAME_CXX_FLAGS -I${QEL_DISPATCH_GENERATED})
