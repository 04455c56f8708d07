# The world-map scenes suite: the scenes' start and leave routines, the routines their actors
# share, scene 8's camera and scene 9's camera and rig, in one translated test module over the
# real slots, wrap-around, copies and primitive attributes, every other routine they call a
# double that logs its call.
set(worldmap_scenes_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB worldmap_scenes_game_sources CONFIGURE_DEPENDS ${worldmap_scenes_dir}/worldmap/scenes/*.cc)
list(APPEND worldmap_scenes_game_sources
  ${worldmap_scenes_dir}/worldmap/actor_slots.cc ${worldmap_scenes_dir}/worldmap/wrap.cc
  ${worldmap_scenes_dir}/system/clib.cc ${worldmap_scenes_dir}/system/gpu_prim.cc
  ${worldmap_scenes_dir}/runtime/arithmetic.cc ${worldmap_scenes_dir}/runtime/code_identity.cc
  ${worldmap_scenes_dir}/runtime/not_yet_built.cc
  ${worldmap_scenes_dir}/tests/shared/module/mode_dispatch_restart.cc
  ${worldmap_scenes_dir}/tests/worldmap/scenes/worldmap_scenes_doubles.cc
  ${worldmap_scenes_dir}/tests/worldmap/shared/module/worldmap_start_leave_doubles.cc
  ${worldmap_scenes_dir}/tests/worldmap/scenes_10_13_16/worldmap_scenes_10_13_16_doubles.cc
  ${worldmap_scenes_dir}/tests/worldmap/scenes/worldmap_scenes_entries.cc)

qel_add_test_module(qel_test_module_worldmap_scenes STUB_EXPORTS SOURCES
  ${worldmap_scenes_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_scenes_tests MODULE qel_test_module_worldmap_scenes SOURCES
  ${worldmap_scenes_dir}/tests/worldmap/scenes/worldmap_scenes_test.cc)
target_include_directories(game_worldmap_scenes_tests PRIVATE ${worldmap_scenes_dir})
