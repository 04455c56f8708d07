# The globals schema. Each game folder's globals.table is the one place a global's console
# address is written: the folder's address constants ("<folder>/global_addresses.h") are
# generated from the tables at configure time, and the built-in schema document at build time,
# from the debug information of a wasm32 unit that declares every typed global.
find_program(QEL_DWARFDUMP llvm-dwarfdump-14 REQUIRED)
set(QEL_SCHEMA_TOOL_DIR ${PROJECT_SOURCE_DIR}/tools/schema)
set(QEL_SCHEMA_GENERATED ${CMAKE_BINARY_DIR}/game/schema)
file(GLOB QEL_GLOBALS_TABLES CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/globals.table)
set(schema_tools ${QEL_SCHEMA_TOOL_DIR}/globals_table.py ${QEL_SCHEMA_TOOL_DIR}/addresses.py
  ${QEL_SCHEMA_TOOL_DIR}/declarations.py ${QEL_SCHEMA_TOOL_DIR}/document.py)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${QEL_GLOBALS_TABLES}
  ${schema_tools})

execute_process(
  COMMAND ${Python3_EXECUTABLE} ${QEL_SCHEMA_TOOL_DIR}/addresses.py ${CMAKE_CURRENT_SOURCE_DIR}
    ${QEL_SCHEMA_GENERATED}/include
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(status)
  message(FATAL_ERROR "globals tables: ${errors}")
endif()
# Game sources include the generated constants as "<folder>/global_addresses.h".
list(APPEND QEL_GAME_CXX_FLAGS -I${QEL_SCHEMA_GENERATED}/include)

set(declarations ${QEL_SCHEMA_GENERATED}/declarations.cc)
set(dwarf ${QEL_SCHEMA_GENERATED}/declarations.o)
set(dwarf_text ${QEL_SCHEMA_GENERATED}/declarations.dwarf.txt)
set(QEL_SCHEMA_DOCUMENT ${QEL_SCHEMA_GENERATED}/globals_schema.json)
set(QEL_SCHEMA_EMBED ${QEL_SCHEMA_GENERATED}/builtin_schema.cc)
set(QEL_SCHEMA_PROBE ${QEL_SCHEMA_GENERATED}/layout_probe.cc)
set(QEL_SCHEMA_PROBE_LIST ${QEL_SCHEMA_GENERATED}/layout_probe.txt)
add_custom_command(OUTPUT ${declarations}
  COMMAND ${Python3_EXECUTABLE} ${QEL_SCHEMA_TOOL_DIR}/declarations.py ${CMAKE_CURRENT_SOURCE_DIR}
    ${declarations}
  DEPENDS ${QEL_GLOBALS_TABLES} ${schema_tools}
  COMMENT "globals schema: declarations"
  VERBATIM)
# The game program's own flags, so that records are laid out as the module lays them out.
add_custom_command(OUTPUT ${dwarf}
  COMMAND ${QEL_WASM_CLANG} ${QEL_GAME_CXX_FLAGS} -O0 -gdwarf-5 -fstandalone-debug
    -I${CMAKE_CURRENT_SOURCE_DIR} -I${PROJECT_SOURCE_DIR}/qel-game/include
    -MD -MF ${dwarf}.d -c ${declarations} -o ${dwarf}
  DEPENDS ${declarations}
  DEPFILE ${dwarf}.d
  COMMENT "globals schema: debug information"
  VERBATIM)
add_custom_command(OUTPUT ${QEL_SCHEMA_DOCUMENT} ${QEL_SCHEMA_EMBED} ${QEL_SCHEMA_PROBE}
    ${QEL_SCHEMA_PROBE_LIST}
  COMMAND ${QEL_DWARFDUMP} --debug-info ${dwarf} -o ${dwarf_text}
  COMMAND ${Python3_EXECUTABLE} ${QEL_SCHEMA_TOOL_DIR}/document.py ${CMAKE_CURRENT_SOURCE_DIR}
    ${dwarf_text} ${QEL_SCHEMA_DOCUMENT} ${QEL_SCHEMA_EMBED} ${QEL_SCHEMA_PROBE}
    ${QEL_SCHEMA_PROBE_LIST}
  DEPENDS ${dwarf} ${QEL_GLOBALS_TABLES} ${schema_tools}
  COMMENT "globals schema: document"
  VERBATIM)
add_custom_target(qel_globals_schema ALL DEPENDS ${QEL_SCHEMA_DOCUMENT} ${QEL_SCHEMA_EMBED}
  ${QEL_SCHEMA_PROBE} ${QEL_SCHEMA_PROBE_LIST})
