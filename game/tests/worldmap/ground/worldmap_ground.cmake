# The world-map ground suite: the terrain's classification and drawing with the landed triangle
# hook and the wide view's tests, in a translated test module of their own (the terrain suite's
# module has a double in the hook's place), checked against a host model of the drawing over
# seeded cameras on a kit area, and the picture the model's packets give through the reference
# rasteriser against the module's through the GPU device.
set(worldmap_ground_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(worldmap_ground_sources worldmap/terrain_draw.cc hooks/world_map.cc hooks/wide_view.cc
  tests/worldmap/ground/worldmap_ground_entries.cc)
list(TRANSFORM worldmap_ground_sources PREPEND ${worldmap_ground_dir}/)
file(GLOB worldmap_ground_geometry CONFIGURE_DEPENDS ${worldmap_ground_dir}/gte/*.cc
  ${worldmap_ground_dir}/system/geometry*.cc)

qel_add_test_module(qel_test_module_worldmap_ground STUB_EXPORTS PARTS 2 SOURCES
  ${worldmap_ground_sources} ${worldmap_ground_geometry})

qel_add_module_test(game_worldmap_ground_tests MODULE qel_test_module_worldmap_ground SOURCES
  ${worldmap_ground_dir}/tests/worldmap/ground/worldmap_ground_test.cc
  ${worldmap_ground_dir}/tests/worldmap/ground/worldmap_ground_picture_test.cc
  ${worldmap_ground_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel::testkit_worldmap qel::devices qel::gpu_reference qel::testkit_golden)
if(TARGET game_worldmap_ground_tests)
  target_include_directories(game_worldmap_ground_tests PRIVATE ${worldmap_ground_dir})
  target_compile_definitions(game_worldmap_ground_tests PRIVATE
    QEL_WORLDMAP_GROUND_GOLDEN_DIR="${worldmap_ground_dir}/tests/golden")
endif()

qel_add_benchmark(bench_worldmap_ground SOURCES ${worldmap_ground_dir}/tests/worldmap/ground/worldmap_ground_bench.cc
  ${worldmap_ground_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel_testkit qel_game_native qel_test_module_worldmap_ground qel::testkit_worldmap qel::devices
    GTest::gtest)
if(TARGET bench_worldmap_ground)
  target_include_directories(bench_worldmap_ground PRIVATE ${worldmap_ground_dir})
endif()
