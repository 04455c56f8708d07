# The battle drawing suite: the light trackers, the object pass with its point lights, shadows,
# parts, surfaces and trails, in one translated test module with the real geometry library,
# coprocessor and GPU primitives and doubles of the model drawer, the image animations and the
# sprite pool, checked against host models written from the rules over the host reference of
# the coprocessor.
set(battle_draw_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB battle_draw_game_sources CONFIGURE_DEPENDS ${battle_draw_dir}/battle/draw/*.cc
  ${battle_draw_dir}/gte/*.cc ${battle_draw_dir}/system/geometry*.cc)
list(APPEND battle_draw_game_sources
  ${battle_draw_dir}/runtime/loop.cc ${battle_draw_dir}/runtime/arithmetic.cc
  ${battle_draw_dir}/runtime/code_identity.cc ${battle_draw_dir}/runtime/interrupts.cc
  ${battle_draw_dir}/system/gpu_image.cc ${battle_draw_dir}/system/gpu_util.cc
  ${battle_draw_dir}/system/gpu_prim.cc
  ${battle_draw_dir}/tests/battle/draw/battle_draw_doubles.cc ${battle_draw_dir}/tests/battle/draw/battle_draw_entries.cc)

qel_add_test_module(qel_test_module_battle_draw STUB_EXPORTS PARTS 2 SOURCES
  ${battle_draw_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_draw_tests MODULE qel_test_module_battle_draw SOURCES
  ${battle_draw_dir}/tests/battle/draw/battle_draw_lights_test.cc ${battle_draw_dir}/tests/battle/draw/battle_draw_pass_test.cc
  ${battle_draw_dir}/tests/battle/draw/battle_draw_shadow_test.cc ${battle_draw_dir}/tests/battle/draw/battle_draw_surfaces_test.cc
  ${battle_draw_dir}/tests/battle/draw/battle_draw_trails_test.cc
  ${battle_draw_dir}/tests/battle/draw/battle_draw_picture_test.cc
  ${battle_draw_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel::testkit_models qel::testkit_battle qel::devices qel::gpu_reference qel::testkit_golden
  qel::core)
target_include_directories(game_battle_draw_tests PRIVATE ${battle_draw_dir})
target_compile_definitions(game_battle_draw_tests PRIVATE
  QEL_BATTLE_DRAW_GOLDEN_DIR="${battle_draw_dir}/tests/golden")

qel_add_benchmark(bench_battle_draw SOURCES ${battle_draw_dir}/tests/battle/draw/battle_draw_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_draw qel::testkit_battle qel::devices
  qel::core)
if(TARGET bench_battle_draw)
  target_include_directories(bench_battle_draw PRIVATE ${battle_draw_dir})
endif()
