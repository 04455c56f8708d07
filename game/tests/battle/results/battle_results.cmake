# The battle results suite: the experience split and stat growth with a random cross-check
# against a host model, the member cards' number rows, the gauge bars, the fanfare and the wait
# for the confirm button, the won items' merge, the party's write-back into the game data (also
# through its dispatch row), the results HUD's links read back from the ordering table, in one
# translated test module with the real dispatchers and doubles for the battle HUD's glyph and
# window services, the battle frame and the sounds; and the benchmark of both experience rows of
# three cards rebuilt.
set(battle_results_game_sources
  battle/results/experience.cc battle/results/cards.cc battle/results/write_back.cc
  battle/results/hud.cc battle/gauge_bar.cc battle/frame_utilities.cc
  runtime/loop.cc runtime/arithmetic.cc system/clib.cc system/gpu_prim.cc system/gpu_image.cc
  tests/battle/results/battle_results_world.cc tests/battle/results/battle_results_entries.cc)
list(TRANSFORM battle_results_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_results STUB_EXPORTS PARTS 2 SOURCES
  ${battle_results_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_results_tests MODULE qel_test_module_battle_results SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/results/battle_results_experience_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/results/battle_results_cards_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/results/battle_results_write_back_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/results/battle_results_hud_test.cc
  LIBS qel::devices qel::testkit_battle)
if(TARGET game_battle_results_tests)
  target_include_directories(game_battle_results_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

qel_add_benchmark(bench_battle_results
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/results/battle_results_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_results qel::core)
if(TARGET bench_battle_results)
  target_include_directories(bench_battle_results PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
