# The results screen run end to end: the battle loads suite's module, booted the same way by the
# real runtime (CD drive, GPU and sound devices, pads), with the real results HUD, member cards,
# battle windows, HUD draw pass and sprite drawing in place of their doubles. Three members'
# cards are counted by the real tick over 120 battle frames, the GPU device's pictures of two
# frames are checked against the reference rasteriser's drawing of the same lists (goldens
# regenerated with QEL_UPDATE_GOLDEN set, their SHA-256 beside them), and the fanfare plays and
# the wait for the confirm button ends by a press on the runtime's pad. Uses the lists of
# battle_loads.cmake, which the glob includes first.
if(NOT DEFINED battle_loads_game_sources)
  message(FATAL_ERROR "battle_results_run.cmake needs battle_loads.cmake's sources")
endif()
set(battle_results_run_game_sources ${battle_loads_game_sources})
list(FILTER battle_results_run_game_sources EXCLUDE REGEX "battle_loads_sprite_doubles")
foreach(source battle/results/hud.cc battle/hud/draw.cc sprite/draw.cc hooks/transform_records.cc)
  list(APPEND battle_results_run_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
endforeach()

qel_add_test_module(qel_test_module_battle_results_run OWN_BOOT PARTS 4 SOURCES
  ${battle_results_run_game_sources} ${battle_loads_sound_sources}
  ${battle_loads_geometry_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_results_run_tests MODULE qel_test_module_battle_results_run
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/results_run/battle_results_run_test.cc
  LIBS qel::game_boot qel::devices qel::gpu_reference qel::testkit_disc qel::testkit_battle
    qel::testkit_sound qel::testkit_golden)
if(TARGET game_battle_results_run_tests)
  target_include_directories(game_battle_results_run_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(game_battle_results_run_tests PRIVATE
    QEL_BATTLE_RESULTS_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
endif()
