# Indirect-call dispatch: the map source's validation, every row of every dispatcher in a
# translated test module whose routines record their calls, and the dispatch benchmark.
add_test(NAME dispatch_map_validation
  COMMAND ${Python3_EXECUTABLE} ${QEL_DISPATCH_TOOL_DIR}/validate_map.py ${QEL_DISPATCH_MAP})

# Two routines keep their stand-ins, so the stand-in path is exercised too.
set(dispatch_probes ${CMAKE_BINARY_DIR}/game/dispatch_probes)
set(dispatch_standins field_main,sound_run_tick)
qel_dispatch_generate(${dispatch_probes} --probes ${dispatch_standins})
qel_add_test_module(qel_test_module_dispatch STUB_EXPORTS PARTS 8 SOURCES ${QEL_DISPATCH_SOURCES}
  ${dispatch_probes}/probes.cc ${CMAKE_CURRENT_LIST_DIR}/dispatch_entries.cc)

set(dispatch_files QEL_DISPATCH_MAP_FILE="${QEL_DISPATCH_MAP}"
  QEL_DISPATCH_STUB_NAMES="${QEL_DISPATCH_STUB_NAMES}"
  QEL_DISPATCH_DIGEST_GROUPS="${QEL_DISPATCH_DIGEST_GROUPS}"
  QEL_DISPATCH_STANDINS="${dispatch_standins}")
# The tests' own reading of the map source, shared with the test kit's field overlay.
add_library(qel_dispatch_map_reader STATIC ${CMAKE_CURRENT_LIST_DIR}/dispatch_map_reader.cc)
target_include_directories(qel_dispatch_map_reader PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(qel_dispatch_map_reader PUBLIC qel::memory)
qel_host_warnings(qel_dispatch_map_reader)

qel_add_module_test(dispatch_test MODULE qel_test_module_dispatch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dispatch_test.cc LIBS qel_dispatch_map_reader)
if(TARGET dispatch_test)
  target_compile_definitions(dispatch_test PRIVATE ${dispatch_files})
endif()

qel_add_benchmark(bench_dispatch
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/dispatch_bench.cc
  LIBS qel_dispatch_map_reader qel_testkit qel_game_native qel_test_module_dispatch)
if(TARGET bench_dispatch)
  target_compile_definitions(bench_dispatch PRIVATE ${dispatch_files})
endif()
