# The field effects suite: the effect slots and templates, the template and effect script
# commands run by the event interpreter, the emitter light and the frame's effect stage, in a
# translated test module on the field kit's synthetic overlay and actor records.
set(field_effects_game_sources
  field/view/effect_slots.cc field/view/effect_template_commands.cc field/view/effect_commands.cc
  field/frame/effect_stage.cc field/frame/matrices.cc
  field/view/markers.cc
  field/script/core.cc field/script/operands.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  system/heap.cc system/console_printf.cc system/clib.cc system/gpu_util.cc system/gpu_prim.cc
  system/gpu_image.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM field_effects_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_field_effects STUB_EXPORTS PARTS 4 SOURCES
  ${field_effects_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/effects/field_effects_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/effects/field_effects_entries.cc)

qel_add_module_test(game_field_effects_tests MODULE qel_test_module_field_effects SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/effects/field_effects_slots_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/effects/field_effects_commands_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/effects/field_effects_stage_test.cc
  LIBS qel::testkit_field)

qel_add_benchmark(bench_field_effects
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/effects/field_effects_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_field_effects qel::testkit_field)
