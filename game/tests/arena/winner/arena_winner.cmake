# The arena winner suite: the replay frame, the victory scene and the winner screen with its
# opening and closing, through the mode's own state changes, over the bout benchmark module's
# sources (the kit's two fighters, the real arena view, the rounds suite's pad queue and logs);
# the menu overlay's text, the task's yield and the other mode states' menus, windows and glow
# are doubles; the pictures of the three through the real GPU device against goldens.
set(arena_winner_dir ${CMAKE_CURRENT_SOURCE_DIR})
function(arena_winner_add_suite)
  set(sources ${arena_rounds_game_sources} ${arena_view_game_sources})
  list(FILTER sources EXCLUDE REGEX "tests/arena/view/arena_view_(doubles|entries)\\.cc$")
  list(APPEND sources ${arena_winner_dir}/tests/arena/rounds/arena_bout_view_entries.cc
    ${arena_winner_dir}/arena/mode_states.cc ${arena_winner_dir}/arena/replay.cc
    ${arena_winner_dir}/arena/victory.cc ${arena_winner_dir}/arena/winner.cc
    ${arena_winner_dir}/arena/round_reset.cc ${arena_winner_dir}/system/gpu_env.cc
    ${arena_winner_dir}/tests/arena/winner/arena_winner_doubles.cc
    ${arena_winner_dir}/tests/arena/winner/arena_winner_entries.cc)
  list(REMOVE_DUPLICATES sources)
  qel_add_test_module(qel_test_module_arena_winner STUB_EXPORTS PARTS 4 SOURCES
    ${sources} ${QEL_DISPATCH_SOURCES})
  qel_add_module_test(game_arena_winner_tests MODULE qel_test_module_arena_winner SOURCES
    ${arena_winner_dir}/tests/arena/winner/arena_replay_test.cc
    ${arena_winner_dir}/tests/arena/winner/arena_victory_test.cc
    ${arena_winner_dir}/tests/arena/winner/arena_winner_test.cc
    ${arena_winner_dir}/tests/arena/winner/arena_winner_picture_test.cc
    LIBS qel::testkit_arena qel::testkit_battle qel::gpu qel::devices qel::gpu_reference
    qel_dispatch_map_reader qel::testkit_golden)
  target_include_directories(game_arena_winner_tests PRIVATE ${arena_winner_dir}
    ${arena_winner_dir}/tests/arena/rounds)
  target_compile_definitions(game_arena_winner_tests PRIVATE
    QEL_DISPATCH_MAP_FILE="${QEL_DISPATCH_MAP}" QEL_DISPATCH_STUB_NAMES="${QEL_DISPATCH_STUB_NAMES}"
    QEL_DISPATCH_DIGEST_GROUPS="${QEL_DISPATCH_DIGEST_GROUPS}"
    QEL_ARENA_WINNER_GOLDEN_DIR="${arena_winner_dir}/tests/golden")
endfunction()
cmake_language(DEFER CALL arena_winner_add_suite)
