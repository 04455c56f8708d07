# The sprite suite: the sprite record and its lifecycle, animation resources and the animation
# start, movement, frame requests and the pending list, facing and orientation, and the sprite
# script machine, in a translated test module on animation resources the sprite kit lays out.
set(sprite_game_sources
  sprite/record.cc sprite/resource.cc sprite/movement.cc sprite/pending.cc sprite/facing.cc
  sprite/script.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/code_identity.cc runtime/not_yet_built.cc
  system/heap.cc system/console_printf.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM sprite_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
# The panorama drawer behind gpu_draw_panorama, with the reveal ring its wide bands go to.
list(APPEND sprite_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/hooks/panorama.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/hooks/wide_view.cc)

qel_add_test_module(qel_test_module_sprite STUB_EXPORTS PARTS 4 SOURCES
  ${sprite_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/sprite/sprite_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/sprite/sprite_entries.cc)

qel_add_module_test(game_sprite_tests MODULE qel_test_module_sprite SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/sprite/sprite_record_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/sprite/sprite_resource_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/sprite/sprite_movement_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/sprite/sprite_pending_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/sprite/sprite_facing_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/sprite/sprite_script_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/sprite/sprite_resume_test.cc
  LIBS qel::testkit_sprite)

qel_add_benchmark(bench_sprite
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/sprite/sprite/sprite_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_sprite qel::testkit_sprite)
