# The attack pages' suite: the party page with its costs, finishing moves, chain rows and timer,
# the gear page with its fuel, levels and follow-ups, the combo page and its commit, in one
# translated test module with the real pattern rule, result events and slot masks and doubles
# for the HUD's page routines, the menu task, the target choice, the sounds and the attack step.
set(battle_attack_pages_game_sources
  battle/turn/attack_pages.cc battle/turn/combo_commit.cc battle/combat/deathblows.cc
  battle/resolve/result_events.cc battle/slot_masks.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/not_yet_built.cc system/clib.cc
  tests/battle/attack_pages/battle_attack_pages_world.cc tests/battle/attack_pages/battle_attack_pages_entries.cc)
list(TRANSFORM battle_attack_pages_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_attack_pages STUB_EXPORTS SOURCES
  ${battle_attack_pages_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_attack_pages_tests MODULE qel_test_module_battle_attack_pages
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/attack_pages/battle_attack_pages_test.cc
  LIBS qel_testkit)
if(TARGET game_battle_attack_pages_tests)
  target_include_directories(game_battle_attack_pages_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
