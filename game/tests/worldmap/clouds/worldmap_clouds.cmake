# The world-map clouds suite: the clouds' scattering, drift, release and drawing in a translated
# test module with the geometry, the C library's generator, the quad linker, the wide view's
# cloud and visibility hooks and the dispatchers, its heap noted by the module's own; checked
# against a host model of the first pass over seeded cameras, cases of both passes, and the
# picture the model's packets give through the reference rasteriser against the module's through
# the GPU device.
set(worldmap_clouds_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(worldmap_clouds_sources worldmap/clouds.cc system/clib.cc system/gpu_util.cc
  hooks/sprite_alternatives.cc hooks/world_map.cc hooks/wide_view.cc
  tests/worldmap/clouds/worldmap_clouds_entries.cc)
list(TRANSFORM worldmap_clouds_sources PREPEND ${worldmap_clouds_dir}/)
file(GLOB worldmap_clouds_geometry CONFIGURE_DEPENDS ${worldmap_clouds_dir}/gte/*.cc
  ${worldmap_clouds_dir}/system/geometry*.cc)

qel_add_test_module(qel_test_module_worldmap_clouds STUB_EXPORTS SOURCES
  ${worldmap_clouds_sources} ${worldmap_clouds_geometry} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_clouds_tests MODULE qel_test_module_worldmap_clouds SOURCES
  ${worldmap_clouds_dir}/tests/worldmap/clouds/worldmap_clouds_test.cc
  ${worldmap_clouds_dir}/tests/worldmap/clouds/worldmap_clouds_draw_test.cc
  ${worldmap_clouds_dir}/tests/worldmap/clouds/worldmap_clouds_cases_test.cc
  ${worldmap_clouds_dir}/tests/worldmap/clouds/worldmap_clouds_picture_test.cc
  ${worldmap_clouds_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel::testkit_worldmap qel::devices qel::gpu_reference qel::testkit_golden)
if(TARGET game_worldmap_clouds_tests)
  target_include_directories(game_worldmap_clouds_tests PRIVATE ${worldmap_clouds_dir})
  target_compile_definitions(game_worldmap_clouds_tests PRIVATE
    QEL_WORLDMAP_CLOUDS_GOLDEN_DIR="${worldmap_clouds_dir}/tests/golden")
endif()

qel_add_benchmark(bench_worldmap_clouds SOURCES ${worldmap_clouds_dir}/tests/worldmap/clouds/worldmap_clouds_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_worldmap_clouds qel::testkit_worldmap
    GTest::gtest)
if(TARGET bench_worldmap_clouds)
  target_include_directories(bench_worldmap_clouds PRIVATE ${worldmap_clouds_dir})
endif()
