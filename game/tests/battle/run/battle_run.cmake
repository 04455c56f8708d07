# The booted battle: the game program with its real routines, booted through the real runtime
# with its GPU, CD and sound devices from the battle kit's whole disc; the kernel menu enters the
# battle mode through the mode kernel and its main routine runs: the ring, an attack by pad presses
# and the enemy's scripted turn; a battle of one member by pad presses, one acting by itself,
# whose every committed action is checked against the resolution's host model; an enemy that
# strikes back; an enemy refused at set-up for data past its file; states restored mid-turn and
# polls that yield play it again.
#
# The booted suite `game_battle_run_tests` (`game/tests/battle/run/`) runs the shipped program from
# the battle kit's whole disc (`qel_testkit/battle/battle_disc.h`): the kernel menu enters mode 2
# through the mode kernel, the set-up's shatter runs, the loader builds the cast, the turns reach
# the first party turn at the ring (its picture a golden: the ring's four glyphs, the status panel
# and the gauges drawn from the kit's glyph sheet), the menu targets give the ring's and the attack
# page's entries where they are drawn, and an attack through the ring's attack page strikes the
# enemy; the turn passes to the other member; the enemy's script acts on the weakest member; the
# last enemy falls, the cards count the shares into the totals frame by frame
# (`battle_run_results_test.cc`, read from their digit glyphs, a point a battle frame whether the
# frame lasts one blank or two), the results' fanfare sounds in the captured audio over a quiet
# battle until the confirm press ends it, the results wait for the confirm press, and the battle
# leaves for the world map, or for the field when a field return is pending, with no battle block
# left and the task lists empty. Its replays (`battle_run_replay_test.cc`, with
# `game/tests/shared/host/run_replay.h`): states taken during the set-up's disc reads, at the attack
# page, at the strike, on the walk home, in the enemy's turn and at the results' fanfare, each
# restored into a freshly booted runtime, play the same presses to the leave with every host frame's
# memory, video memory, GPU trace and audio as the uninterrupted run's (the first frame's scene
# records apart: the projection rings and their recording flag lie above what states keep); the
# polls yielding every 5,000th or 20,000th pass change nothing at any checkpoint, and every 7th,
# 50th or 300th (each yield lets the clock run to the next tick, so frames come late) play the same
# battle: hit points, the events at the rings, random seed, outcome, experience and gold. Yielding
# every pass or every 5th one makes a battle frame at the ring outlast sixteen vertical blanks
# (about 17 with every 5th: each yield costs a root-counter tick, a quarter of a frame), so the pad
# queue's sixteen states overflow before each read, which empties the queue and takes no press: the
# battle waits at the ring for ever, as the console's program would on a machine that slow. The
# replay test checks that this is why (`YieldsSoOftenThatAFrameOutlastsThePadQueueLoseThePresses`).
if(TARGET qel_game_program)
  qel_add_module_test(game_battle_run_tests MODULE qel_game_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/run/battle_run_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/run/battle_run_actions_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/run/battle_run_results_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/run/battle_run_figures_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/run/battle_run_replay_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/run/battle_run_counter_test.cc
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/run/battle_run_refused_enemy_test.cc
    LIBS qel::game_boot qel::testkit_disc qel::testkit_battle qel::testkit_menu qel::context qel::menu qel::devices qel::gpu_reference qel::testkit_golden
      qel::testkit_sound)
  if(TARGET game_battle_run_tests)
    target_include_directories(game_battle_run_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(game_battle_run_tests PRIVATE
      QEL_BATTLE_RUN_DESCRIPTION="${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/run/battle_run.json"
      QEL_BATTLE_RUN_ACTIONS_DESCRIPTION="${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/run/battle_run_actions.json"
      QEL_BATTLE_RUN_COUNTER_DESCRIPTION="${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/run/battle_run_counter.json"
      QEL_BATTLE_RUN_TWO_ENEMIES_DESCRIPTION="${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/run/battle_run_two_enemies.json"
      QEL_BATTLE_RUN_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  endif()
endif()
