# The field map suite: loading a map from a kit bundle (start-up values, sections, images,
# descriptors, instances, actors, shadows, lights, scripts), the layer models, the fixed images,
# the map's image stream, the actors' reset, sprites and animation commands and the instances'
# bounds, in a translated test module with the real GPU device behind it; the routines of
# subsystems not built yet are doubles that log their calls.
set(field_map_game_sources
  field/map_load.cc field/startup.cc field/layers.cc field/images.cc field/map_stream.cc
  field/instances.cc
  field/actors/reset.cc field/actors/sprite.cc field/actors/animation_commands.cc
  field/actors/walk_mesh.cc field/actors/record.cc field/actors/vectors.cc battle/plane_height.cc
  field/script/core.cc field/script/operands.cc field/script/control_flow.cc
  field/view/camera.cc field/view/camera_view.cc field/view/markers.cc field/view/fades.cc
  field/view/vram.cc field/draw_blocks.cc
  dialogue/text_resources.cc dialogue/text_tables.cc
  runtime/interrupts.cc runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc
  runtime/not_yet_built.cc
  system/heap.cc system/events.cc system/console_printf.cc system/clib.cc system/pad.cc
  system/task.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_prim.cc
  system/gpu_vsync.cc system/gpu_util.cc system/gpu_panorama.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  system/geometry_light.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM field_map_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
# The panorama drawer behind gpu_draw_panorama, with the reveal ring its wide bands go to.
list(APPEND field_map_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/hooks/panorama.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/hooks/wide_view.cc)

qel_add_test_module(qel_test_module_field_map STUB_EXPORTS PARTS 4 SOURCES
  ${field_map_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/map/field_map_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/map/field_map_entries.cc)

qel_add_module_test(game_field_map_tests MODULE qel_test_module_field_map SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/map/field_map_load_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/map/field_map_parts_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/map/field_map_actors_test.cc
  LIBS qel::testkit_field qel::devices)
target_compile_definitions(game_field_map_tests PRIVATE
  QEL_FIELD_SAMPLE_MAP="${PROJECT_SOURCE_DIR}/qel-testkit/field/tools/sample_map.json")

qel_add_benchmark(bench_field_map
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/map/field_map_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_field_map qel::testkit_field qel::devices)
