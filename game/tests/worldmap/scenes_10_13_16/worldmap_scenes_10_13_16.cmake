# Scenes 10, 13 and 16's actors in one translated test module over the real slots, requests,
# wrap-around, copies, primitive attributes, quad colours and random numbers; every other
# routine they call a double that logs its call (the scenes suite's doubles and a few more);
# scene 16's haze drawn through the GPU device.
set(wm_scenes_b_dir ${CMAKE_CURRENT_SOURCE_DIR})
# Only the scenes these actors need, so other scenes bring no callees of their own here.
set(wm_scenes_b_game_sources
  ${wm_scenes_b_dir}/worldmap/scenes/loading.cc ${wm_scenes_b_dir}/worldmap/scenes/shared.cc
  ${wm_scenes_b_dir}/worldmap/scenes/scene9.cc ${wm_scenes_b_dir}/worldmap/scenes/scene10.cc
  ${wm_scenes_b_dir}/worldmap/scenes/scene13.cc ${wm_scenes_b_dir}/worldmap/scenes/scene16.cc)
list(APPEND wm_scenes_b_game_sources
  ${wm_scenes_b_dir}/worldmap/actor_slots.cc ${wm_scenes_b_dir}/worldmap/wrap.cc
  ${wm_scenes_b_dir}/system/clib.cc ${wm_scenes_b_dir}/system/gpu_prim.cc
  ${wm_scenes_b_dir}/runtime/arithmetic.cc ${wm_scenes_b_dir}/runtime/code_identity.cc
  ${wm_scenes_b_dir}/runtime/not_yet_built.cc
  ${wm_scenes_b_dir}/tests/shared/module/mode_dispatch_restart.cc
  ${wm_scenes_b_dir}/tests/worldmap/scenes/worldmap_scenes_doubles.cc
  ${wm_scenes_b_dir}/tests/worldmap/shared/module/worldmap_start_leave_doubles.cc
  ${wm_scenes_b_dir}/tests/worldmap/scenes_10_13_16/worldmap_scenes_10_13_16_doubles.cc
  ${wm_scenes_b_dir}/tests/worldmap/scenes_10_13_16/worldmap_scenes_10_13_16_entries.cc)

qel_add_test_module(qel_test_module_worldmap_scenes_10_13_16 STUB_EXPORTS SOURCES
  ${wm_scenes_b_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_scenes_10_13_16_tests MODULE qel_test_module_worldmap_scenes_10_13_16
  SOURCES ${wm_scenes_b_dir}/tests/worldmap/scenes_10_13_16/worldmap_scenes_10_test.cc
    ${wm_scenes_b_dir}/tests/worldmap/scenes_10_13_16/worldmap_scenes_13_test.cc
    ${wm_scenes_b_dir}/tests/worldmap/scenes_10_13_16/worldmap_scenes_16_test.cc
    ${wm_scenes_b_dir}/tests/worldmap/scenes_10_13_16/worldmap_scenes_16_picture_test.cc
  LIBS qel::devices qel::gpu_reference qel::testkit_golden)
target_include_directories(game_worldmap_scenes_10_13_16_tests PRIVATE ${wm_scenes_b_dir})
