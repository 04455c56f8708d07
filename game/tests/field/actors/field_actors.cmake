# The field actors suite: the actor record's routines, the walk mesh, the per-frame motion and
# the frame's motion step in a translated test module, on walk meshes and actor records the
# field kit lays out.
set(field_actors_game_sources
  field/actors/record.cc field/actors/walk_mesh.cc field/actors/vectors.cc
  field/actors/motion.cc field/actors/motion_step.cc field/actors/probe.cc
  field/actors/floor_motion.cc battle/plane_height.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  system/heap.cc system/console_printf.cc system/geometry_vector.cc system/geometry_transform.cc
  system/gpu_util.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM field_actors_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
# The panorama drawer behind gpu_draw_panorama, with the reveal ring its wide bands go to.
list(APPEND field_actors_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/hooks/panorama.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/hooks/wide_view.cc)

qel_add_test_module(qel_test_module_field_actors STUB_EXPORTS PARTS 4 SOURCES
  ${field_actors_game_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actors/field_actors_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actors/field_actors_entries.cc)

qel_add_module_test(game_field_actors_tests MODULE qel_test_module_field_actors SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actors/field_actors_record_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actors/field_actors_walk_mesh_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actors/field_actors_motion_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actors/field_actors_step_test.cc
  LIBS qel::testkit_field)

qel_add_benchmark(bench_field_actors
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/actors/field_actors_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_field_actors qel::testkit_field)
