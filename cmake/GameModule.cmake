# The game-program pipeline: freestanding C++ -> wasm32 objects -> linked module -> asyncify ->
# wasm2c -> a static library that implements the module boundary (qel-game/module).

find_program(QEL_WASM_CLANG clang++-14 REQUIRED)
find_program(QEL_WASM_LD wasm-ld-14 REQUIRED)
find_program(QEL_WASM_OPT wasm-opt REQUIRED)
find_program(QEL_WASM2C wasm2c REQUIRED)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(QEL_WASM_RT_SOURCE /usr/share/wabt/wasm2c/wasm-rt-impl.c CACHE FILEPATH
    "The translator's runtime source, built here with our own configuration")
set(QEL_GAME_MODULE_MEMORY 2149580800)  # 32,800 pages of 64 KiB, never grown
# The compiled data's base, above the fixed cells and stacks of 0x10000000 to 0x101C1340.
set(QEL_GAME_MODULE_DATA 270532608)  # 0x10200000
include(${CMAKE_CURRENT_LIST_DIR}/GameMacroReach.cmake)
set(QEL_GAME_ASYNC_IMPORTS qel.yield,qel.restart,qel.task_switch)
set(QEL_GAME_CXX_FLAGS
  --target=wasm32 -std=c++20 -O2 -ffreestanding -nostdlib -fno-exceptions -fno-rtti -fwrapv
  -fno-builtin -fno-strict-aliasing -fno-threadsafe-statics -mmutable-globals -mbulk-memory -msign-ext
  -Wall -Wextra -Wno-unused-parameter)

# Our build of the translator's runtime: explicit bounds checks (no signal handlers, so host
# crashes stay crashes), a 500-call depth limit (functions that call nothing are not counted:
# tools/split_module_c.py), and traps delivered to a per-thread target.
function(qel_wasm_runtime)
  if(TARGET qel_wasm_rt)
    return()
  endif()
  add_library(qel_wasm_rt STATIC ${QEL_WASM_RT_SOURCE} ${PROJECT_SOURCE_DIR}/qel-game/module/trap.c)
  target_compile_definitions(qel_wasm_rt PUBLIC
    WASM_RT_MEMCHECK_SIGNAL_HANDLER=0
    WASM_RT_USE_STACK_DEPTH_COUNT=1
    WASM_RT_MAX_CALL_STACK_DEPTH=500
    WASM_RT_TRAP_HANDLER=qel_wasm_trap)
  target_include_directories(qel_wasm_rt PUBLIC ${PROJECT_SOURCE_DIR}/qel-game/include)
  target_compile_options(qel_wasm_rt PRIVATE -w
    "SHELL:-include ${PROJECT_SOURCE_DIR}/qel-game/module/trap_handler.h")
endfunction()

# qel_add_game_module(NAME SOURCES src... [INCLUDES dir...] [DEFINES def...] [PARTS n]
#                     [LINK_OPTIONS option...] [OPTIMIZE level])
# Builds the sources into one module and a static library NAME implementing the boundary. The
# translated C is split into PARTS translation units (default 1) so large modules compile in
# parallel, and for less: the whole game program's C takes a quarter more compile time in one unit
# than in sixteen. LINK_OPTIONS go to the module's link (a test module's --wrap of a routine, say).
# OPTIMIZE is the translated C's level in optimised builds (default 1: a field frame of the game
# program runs as fast as at -O2 and -O3, and compiles in half the time of -O3). Link exactly one
# such library into a program, after qel_game_native.
function(qel_add_game_module name)
  cmake_parse_arguments(arg "" "PARTS;OPTIMIZE" "SOURCES;INCLUDES;DEFINES;LINK_OPTIONS" ${ARGN})
  if(NOT arg_PARTS)
    set(arg_PARTS 1)
  endif()
  if(NOT arg_OPTIMIZE)
    set(arg_OPTIMIZE 1)
  endif()
  qel_wasm_runtime()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${name}.module)
  file(MAKE_DIRECTORY ${out})

  set(plain_flags ${QEL_GAME_CXX_FLAGS} -I${PROJECT_SOURCE_DIR}/game)
  foreach(dir ${arg_INCLUDES})
    list(APPEND plain_flags -I${dir})
  endforeach()
  set(defined_flags ${plain_flags})
  foreach(def ${arg_DEFINES})
    list(APPEND defined_flags -D${def})
  endforeach()
  # The sources the module's defines can change; the others compile as if it had none.
  qel_game_sources_reached(reached "${arg_DEFINES}" "${arg_INCLUDES}" ${arg_SOURCES})

  # Each source is compiled once per distinct set of flags, into a pool of objects the modules
  # share wherever they are declared: the first module to ask for an object declares its rule
  # (one rule per output, as Ninja requires), later ones depend on the file. A compiler launcher
  # set for the host code (a compiler cache, say) runs these compiles too.
  set(objects)
  foreach(src ${arg_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${abs})
    if(abs IN_LIST reached)
      set(flags ${defined_flags})
    else()
      set(flags ${plain_flags})
    endif()
    string(SHA1 flag_set "${flags}")
    string(SUBSTRING ${flag_set} 0 16 flag_set)
    set(pool ${CMAKE_BINARY_DIR}/game-objects/${flag_set})
    file(MAKE_DIRECTORY ${pool})
    string(MAKE_C_IDENTIFIER ${rel} stem)
    string(SHA1 place "${abs}")
    string(SUBSTRING ${place} 0 8 place)
    set(obj ${pool}/${stem}_${place}.o)
    get_property(declared GLOBAL PROPERTY "QEL_GAME_OBJECT:${obj}" SET)
    if(NOT declared)
      set_property(GLOBAL PROPERTY "QEL_GAME_OBJECT:${obj}" ${name})
      add_custom_command(OUTPUT ${obj}
        COMMAND ${CMAKE_CXX_COMPILER_LAUNCHER} ${QEL_WASM_CLANG} ${flags} -MD -MF ${obj}.d -c ${abs} -o ${obj}
        DEPENDS ${abs}
        DEPFILE ${obj}.d
        COMMENT "game object ${flag_set}: ${rel}"
        VERBATIM)
    endif()
    list(APPEND objects ${obj})
  endforeach()

  set(linked ${out}/linked.wasm)
  add_custom_command(OUTPUT ${linked}
    COMMAND ${QEL_WASM_LD} ${objects} -o ${linked} --no-entry --fatal-warnings
      --global-base=${QEL_GAME_MODULE_DATA}
      --initial-memory=${QEL_GAME_MODULE_MEMORY} --max-memory=${QEL_GAME_MODULE_MEMORY}
      -z stack-size=0 --export=__stack_pointer --export=__data_end
      ${arg_LINK_OPTIONS}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/check_module_layout.py ${linked}
      ${QEL_GAME_MODULE_DATA}
    DEPENDS ${objects} ${PROJECT_SOURCE_DIR}/tools/check_module_layout.py
    COMMENT "game module ${name}: link"
    VERBATIM)

  set(module ${out}/game.wasm)
  add_custom_command(OUTPUT ${module}
    COMMAND ${QEL_WASM_OPT} -g -O1 --asyncify
      --pass-arg=asyncify-imports@${QEL_GAME_ASYNC_IMPORTS} ${linked} -o ${module}
    DEPENDS ${linked}
    COMMENT "game module ${name}: asyncify"
    VERBATIM)

  set(c_source ${out}/game.c)
  set(c_parts ${out}/split/game_core.c)
  set(module_info ${out}/split/module_info.h)
  math(EXPR last_part "${arg_PARTS} - 1")
  foreach(k RANGE ${last_part})
    list(APPEND c_parts ${out}/split/game_part_${k}.c)
  endforeach()
  add_custom_command(OUTPUT ${c_source} ${out}/game.h ${c_parts} ${module_info}
    COMMAND ${QEL_WASM2C} -n game ${module} -o ${c_source}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/split_module_c.py
      ${c_source} ${out}/split ${arg_PARTS}
    DEPENDS ${module} ${PROJECT_SOURCE_DIR}/tools/split_module_c.py
    COMMENT "game module ${name}: translate"
    VERBATIM)

  set(content_id ${out}/content_id.c)
  add_custom_command(OUTPUT ${content_id}
    COMMAND ${CMAKE_COMMAND} -DMODULE=${module} -DOUTPUT=${content_id}
      -P ${PROJECT_SOURCE_DIR}/tools/content_id.cmake
    DEPENDS ${module} ${PROJECT_SOURCE_DIR}/tools/content_id.cmake
    VERBATIM)

  add_library(${name} STATIC ${c_parts} ${content_id} ${PROJECT_SOURCE_DIR}/qel-game/module/glue.c)
  target_include_directories(${name} PRIVATE ${out} ${out}/split)
  target_link_libraries(${name} PUBLIC qel_wasm_rt PRIVATE qel_import_table)
  # Line tables only, in builds with debug information: backtraces keep their places, while full
  # debug information of the translated code made every program linking a module some 130 MB.
  set(c_options -w $<$<CONFIG:Release,RelWithDebInfo>:-O${arg_OPTIMIZE}>
    $<$<CONFIG:Debug,RelWithDebInfo>:-g1>)
  # The sanitizers see the module's whole memory as one allocation, checked on every access by the
  # translated code itself, so they would find nothing there and double its compile time.
  if(QEL_SANITIZE)
    list(APPEND c_options -fno-sanitize=all)
  endif()
  set_source_files_properties(${c_parts} PROPERTIES COMPILE_OPTIONS "${c_options}")
  set_target_properties(${name} PROPERTIES QEL_MODULE_WASM ${module})
endfunction()

# qel_add_module_test(NAME MODULE module SOURCES... [LIBS...] [ENVIRONMENT env]): a test program acting as the
# host of one translated module.
function(qel_add_module_test name)
  cmake_parse_arguments(arg "" "MODULE;ENVIRONMENT" "SOURCES;LIBS" ${ARGN})
  # The native boundary and the module call each other: linked as one group, scanned until both
  # resolve, so the order the optimiser leaves their first references in does not matter.
  qel_add_test(${name} MODULE_HARNESS SOURCES ${arg_SOURCES} LIBS ${arg_LIBS} qel_testkit
    "$<LINK_GROUP:RESCAN,qel_game_native,${arg_MODULE}>" ENVIRONMENT "${arg_ENVIRONMENT}")
endfunction()

# qel_add_test_module(NAME SOURCES... [STUB_EXPORTS | OWN_BOOT] [PARTS n]): a translated module
# with a test entry `qel_test(entry, a, b, c)`, called from tests through qel_testkit::call_test.
# STUB_EXPORTS adds do-nothing module exports for code that does not carry the game's own;
# OWN_BOOT adds the exports besides qel_run for a module that writes its own boot loop.
function(qel_add_test_module name)
  cmake_parse_arguments(arg "STUB_EXPORTS;OWN_BOOT" "PARTS" "SOURCES" ${ARGN})
  set(sources ${arg_SOURCES})
  if(arg_STUB_EXPORTS)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/qel-testkit/modules/stub_exports.cc
      ${PROJECT_SOURCE_DIR}/qel-testkit/modules/unwind_area.cc)
  elseif(arg_OWN_BOOT)
    list(APPEND sources ${PROJECT_SOURCE_DIR}/qel-testkit/modules/boot_exports.cc
      ${PROJECT_SOURCE_DIR}/qel-testkit/modules/unwind_area.cc)
  endif()
  if(NOT arg_PARTS)
    set(arg_PARTS 1)
  endif()
  qel_add_game_module(${name} SOURCES ${sources} PARTS ${arg_PARTS})
  target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/qel-testkit/module/test_entry.c)
endfunction()
