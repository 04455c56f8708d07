# The world-map effects suite: the effect emitters and particles, the billboards with the wide
# view's offer, and the script runner with its twelve operations through the generated
# dispatcher, in one translated test module with the geometry, the C library's generator and the
# wide view's hooks, over a heap and a sound driver that note their calls; checked against a host
# model of the particle update over seeded emitters, cases of each routine, and the billboards'
# and particles' picture through the reference rasteriser.
set(worldmap_effects_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(worldmap_effects_sources worldmap/effects.cc worldmap/billboards.cc worldmap/actor_scripts.cc
  worldmap/wrap.cc worldmap/layer_quads.cc system/clib.cc system/gpu_prim.cc hooks/wide_view.cc
  tests/worldmap/effects/worldmap_effects_entries.cc)
list(TRANSFORM worldmap_effects_sources PREPEND ${worldmap_effects_dir}/)
file(GLOB worldmap_effects_geometry CONFIGURE_DEPENDS ${worldmap_effects_dir}/gte/*.cc
  ${worldmap_effects_dir}/system/geometry*.cc)

qel_add_test_module(qel_test_module_worldmap_effects STUB_EXPORTS SOURCES
  ${worldmap_effects_sources} ${worldmap_effects_geometry} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_effects_tests MODULE qel_test_module_worldmap_effects SOURCES
  ${worldmap_effects_dir}/tests/worldmap/effects/worldmap_effects_test.cc
  ${worldmap_effects_dir}/tests/worldmap/effects/worldmap_billboards_test.cc
  ${worldmap_effects_dir}/tests/worldmap/effects/worldmap_scripts_test.cc
  ${worldmap_effects_dir}/tests/worldmap/effects/worldmap_effects_picture_test.cc
  LIBS qel::testkit_worldmap qel::devices qel::gpu_reference qel::testkit_golden)
if(TARGET game_worldmap_effects_tests)
  target_include_directories(game_worldmap_effects_tests PRIVATE ${worldmap_effects_dir})
  target_compile_definitions(game_worldmap_effects_tests PRIVATE
    QEL_WORLDMAP_EFFECTS_GOLDEN_DIR="${worldmap_effects_dir}/tests/golden")
endif()

qel_add_benchmark(bench_worldmap_effects SOURCES ${worldmap_effects_dir}/tests/worldmap/effects/worldmap_effects_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_worldmap_effects qel::testkit_worldmap
    GTest::gtest)
if(TARGET bench_worldmap_effects)
  target_include_directories(bench_worldmap_effects PRIVATE ${worldmap_effects_dir})
endif()
