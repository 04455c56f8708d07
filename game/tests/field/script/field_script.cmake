# The field script suite: the event interpreter's core, operands, control flow, requests,
# arithmetic, branches, game flags and input in a translated test module with the generated
# dispatchers, run on the test kit's synthetic field overlay and scripts it assembles; and the
# benchmark of a frame's scripts.
set(field_script_game_sources
  field/script/core.cc field/script/operands.cc field/script/control_flow.cc
  field/script/requests.cc field/script/arithmetic.cc field/script/branches.cc
  field/script/flags_and_input.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  system/heap.cc system/console_printf.cc system/clib.cc system/gpu_util.cc
  system/geometry_transform.cc system/geometry_matrix.cc system/geometry_vector.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM field_script_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
# The panorama drawer behind gpu_draw_panorama, with the reveal ring its wide bands go to.
list(APPEND field_script_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/hooks/panorama.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/hooks/wide_view.cc)

qel_add_test_module(qel_test_module_field_script STUB_EXPORTS PARTS 8 SOURCES
  ${field_script_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/script/field_script_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/script/field_script_entries.cc)

qel_add_module_test(game_field_script_tests MODULE qel_test_module_field_script SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/script/field_script_core_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/script/field_script_operands_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/script/field_script_control_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/script/field_script_requests_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/script/field_script_trace_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/script/field_script_arithmetic_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/script/field_script_branches_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/script/field_script_flags_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/script/field_script_reference_test.cc
  LIBS qel::testkit_field)
if(TARGET game_field_script_tests)
  target_compile_definitions(game_field_script_tests PRIVATE
    QEL_FIELD_TRACE_FILE="${CMAKE_CURRENT_SOURCE_DIR}/tests/field/script/field_script_trace.txt")
endif()

qel_add_benchmark(bench_field_script
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/script/field_script_bench.cc
  LIBS qel::testkit_field qel_testkit qel_game_native qel_test_module_field_script)
if(TARGET bench_field_script)
  target_include_directories(bench_field_script PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
