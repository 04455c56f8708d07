# The reveals suite: the wide view's re-emitting hooks (culled model faces, the sprite-model
# replay over a double of the console drawer, the field's instance test, the world map's terrain
# and clouds, the panorama with its bands and side fills) in one translated test module.
set(reveals_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(reveals_sources runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc
  hooks/wide_view.cc hooks/transform_records.cc hooks/culled_faces.cc hooks/model_replay.cc
  hooks/field_instances.cc hooks/world_map.cc hooks/panorama.cc
  tests/hooks/reveals/reveals_world.cc tests/hooks/reveals/reveals_entries.cc)
list(TRANSFORM reveals_sources PREPEND ${reveals_dir}/)
file(GLOB reveals_geometry CONFIGURE_DEPENDS ${reveals_dir}/gte/*.cc
  ${reveals_dir}/system/geometry*.cc)

qel_add_test_module(qel_test_module_reveals STUB_EXPORTS PARTS 2 SOURCES
  ${reveals_sources} ${reveals_geometry})

qel_add_module_test(game_reveals_tests MODULE qel_test_module_reveals SOURCES
  ${reveals_dir}/tests/hooks/reveals/culled_faces_test.cc
  ${reveals_dir}/tests/hooks/reveals/model_replay_test.cc
  ${reveals_dir}/tests/hooks/reveals/field_instances_test.cc
  ${reveals_dir}/tests/hooks/reveals/world_map_reveal_test.cc
  ${reveals_dir}/tests/hooks/reveals/panorama_test.cc)
target_include_directories(game_reveals_tests PRIVATE ${reveals_dir})

qel_add_benchmark(bench_reveals SOURCES ${reveals_dir}/tests/hooks/reveals/reveals_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_reveals)
if(TARGET bench_reveals)
  target_include_directories(bench_reveals PRIVATE ${reveals_dir})
endif()
