# The built-in globals schema: the document generated from the globals tables and the record
# declarations (game/globals.cmake) parses, jq reads it, the globals the host names locate with
# their sizes, every record's size and member offsets and every typed global's address and size
# are the ones the game program's own sizeof, offsetof and constants give, answered by a
# translated probe module; the tables' reader gives each row its namespace and stops the build
# on a malformed row or a name two tables give.
qel_add_test_module(qel_test_module_schema_layout STUB_EXPORTS SOURCES ${QEL_SCHEMA_PROBE})

qel_add_module_test(game_schema_tests MODULE qel_test_module_schema_layout
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/schema/schema_document_test.cc LIBS qel::schema)
if(TARGET game_schema_tests)
  target_compile_definitions(game_schema_tests PRIVATE
    QEL_SCHEMA_DOCUMENT="${QEL_SCHEMA_DOCUMENT}" QEL_SCHEMA_PROBE_LIST="${QEL_SCHEMA_PROBE_LIST}")
  add_dependencies(game_schema_tests qel_globals_schema)
  add_test(NAME game_schema_document_reads_in_jq
    COMMAND jq -e ".globals.game_data.address == 2147931700 and (.types | length) > 0"
      ${QEL_SCHEMA_DOCUMENT})
endif()
add_test(NAME game_schema_tables
  COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tools/schema/tests/tables_test.py)

qel_add_benchmark(bench_schema SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/runtime/schema/schema_bench.cc
  LIBS qel::schema qel::testkit_game_memory)
if(TARGET bench_schema)
  target_compile_definitions(bench_schema PRIVATE QEL_SCHEMA_DOCUMENT="${QEL_SCHEMA_DOCUMENT}")
  target_include_directories(bench_schema PRIVATE ${PROJECT_SOURCE_DIR}/qel-core/json/bench)
  add_dependencies(bench_schema qel_globals_schema)
endif()
