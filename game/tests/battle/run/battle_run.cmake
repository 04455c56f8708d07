# The booted battle: the game program with its real routines, booted through the real runtime
# with its GPU, CD and sound devices from the battle kit's whole disc; the kernel menu enters the
# battle mode through the mode kernel and its main routine runs: the ring, an attack by pad presses
# and the enemy's scripted turn; a battle of one member by pad presses, one acting by itself,
# whose every committed action is checked against the resolution's host model; an enemy that
# strikes back; an enemy refused at set-up for data past its file; states restored mid-turn and
# polls that yield play it again.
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
