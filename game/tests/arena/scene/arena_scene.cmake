# The arena scene suite: the scene-script interpreter with every command, the routines that
# start scripts, scenes and the tutorial, and the settle on the stage floor, over the rounds
# suite's module (its fighters, bout, doubles and log) with the task's coroutine, the message
# windows, sound driver and ground effects as doubles; and the kit's tutorial scenes and story
# ending run to their ends with the kit's fighters, frame by frame through the task's yield.
set(arena_scene_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(arena_scene_game_sources ${arena_rounds_game_sources})
list(APPEND arena_scene_game_sources ${arena_scene_dir}/arena/scene_script.cc
  ${arena_scene_dir}/arena/coroutine.cc
  ${arena_scene_dir}/tests/arena/scene/arena_scene_doubles.cc
  ${arena_scene_dir}/tests/arena/scene/arena_scene_entries.cc)

qel_add_test_module(qel_test_module_arena_scene STUB_EXPORTS PARTS 4 SOURCES
  ${arena_scene_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_arena_scene_tests MODULE qel_test_module_arena_scene SOURCES
  ${arena_scene_dir}/tests/arena/scene/arena_scene_script_test.cc
  ${arena_scene_dir}/tests/arena/scene/arena_tutorial_scenes_test.cc
  LIBS qel::testkit_arena qel::gpu qel::devices)
target_include_directories(game_arena_scene_tests PRIVATE ${arena_scene_dir})
