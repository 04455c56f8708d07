# The host's import table, generated at configure time from the game's own
# (game/runtime/imports.def) by tools/imports/import_table.py: `qel_imports/import_table.h`,
# given to the host's components by `qel_import_table`. Changing either input configures again.
# The fuzzers' own project includes it too.
get_filename_component(qel_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
set(QEL_IMPORT_DEF ${qel_root}/game/runtime/imports.def)
set(QEL_IMPORT_TABLE_SCRIPT ${qel_root}/tools/imports/import_table.py)
find_package(Python3 REQUIRED COMPONENTS Interpreter)
set(qel_import_table_dir ${CMAKE_BINARY_DIR}/generated/imports)
file(MAKE_DIRECTORY ${qel_import_table_dir}/qel_imports)
execute_process(
  COMMAND ${Python3_EXECUTABLE} ${QEL_IMPORT_TABLE_SCRIPT} ${QEL_IMPORT_DEF}
    ${qel_import_table_dir}/qel_imports/import_table.h
  RESULT_VARIABLE qel_import_table_result)
if(NOT qel_import_table_result EQUAL 0)
  message(FATAL_ERROR "the import table could not be generated from ${QEL_IMPORT_DEF}")
endif()
set_property(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${QEL_IMPORT_DEF} ${QEL_IMPORT_TABLE_SCRIPT})
add_library(qel_import_table INTERFACE)
target_include_directories(qel_import_table INTERFACE ${qel_import_table_dir})
