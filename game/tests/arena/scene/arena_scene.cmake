# The arena scene suite: the scene-script interpreter with every command, the routines that
# start scripts, scenes and the tutorial, and the settle on the stage floor, over the rounds
# suite's module (its fighters, bout, doubles and log) with the task's coroutine, the message
# windows, sound driver and ground effects as doubles; and the kit's tutorial scenes and story
# ending run to their ends with the kit's fighters, frame by frame through the task's yield; and
# a tutorial scene drawn through the real view and GPU device, in a module of its own over the
# view suite's sources.
set(arena_scene_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(arena_scene_game_sources ${arena_rounds_game_sources})
list(APPEND arena_scene_game_sources ${arena_scene_dir}/arena/scene_script.cc
  ${arena_scene_dir}/arena/coroutine.cc
  ${arena_scene_dir}/tests/arena/scene/arena_scene_doubles.cc
  ${arena_scene_dir}/tests/arena/scene/arena_scene_entries.cc
  ${arena_scene_dir}/tests/arena/scene/arena_scene_hook.cc)

qel_add_test_module(qel_test_module_arena_scene STUB_EXPORTS PARTS 4 SOURCES
  ${arena_scene_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_arena_scene_tests MODULE qel_test_module_arena_scene SOURCES
  ${arena_scene_dir}/tests/arena/scene/arena_scene_script_test.cc
  ${arena_scene_dir}/tests/arena/scene/arena_tutorial_scenes_test.cc
  LIBS qel::testkit_arena qel::gpu qel::devices)
target_include_directories(game_arena_scene_tests PRIVATE ${arena_scene_dir})

# The picture's module: the scene's over the real arena view, the view suite's sources with the
# bout view's entries. The view suite is declared after this one, so the module is made once
# every suite is read.
function(arena_scene_add_picture)
  set(sources ${arena_scene_game_sources} ${arena_view_game_sources})
  list(FILTER sources EXCLUDE REGEX
    "tests/arena/(view/arena_view_(doubles|entries)|scene/arena_scene_hook)\\.cc$")
  list(APPEND sources ${arena_scene_dir}/system/gpu_env.cc
    ${arena_scene_dir}/tests/arena/rounds/arena_bout_view_entries.cc
    ${arena_scene_dir}/tests/arena/scene/arena_scene_view_entries.cc)
  list(REMOVE_DUPLICATES sources)
  qel_add_test_module(qel_test_module_arena_scene_view STUB_EXPORTS PARTS 4 SOURCES
    ${sources} ${QEL_DISPATCH_SOURCES})
  qel_add_module_test(game_arena_scene_view_tests MODULE qel_test_module_arena_scene_view SOURCES
    ${arena_scene_dir}/tests/arena/scene/arena_scene_picture_test.cc
    LIBS qel::testkit_arena qel::gpu qel::devices qel::testkit_golden qel_dispatch_map_reader)
  if(TARGET game_arena_scene_view_tests)
    target_include_directories(game_arena_scene_view_tests PRIVATE ${arena_scene_dir})
    target_compile_definitions(game_arena_scene_view_tests PRIVATE
      QEL_ARENA_SCENE_GOLDEN_DIR="${arena_scene_dir}/tests/golden"
      QEL_DISPATCH_MAP_FILE="${QEL_DISPATCH_MAP}" QEL_DISPATCH_STUB_NAMES="${QEL_DISPATCH_STUB_NAMES}"
      QEL_DISPATCH_DIGEST_GROUPS="${QEL_DISPATCH_DIGEST_GROUPS}")
  endif()
endfunction()
cmake_language(DEFER CALL arena_scene_add_picture)
