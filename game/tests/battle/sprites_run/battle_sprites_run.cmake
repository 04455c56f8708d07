# The battle sprites run end to end: the battle set-up suite's module, booted the same way by the
# real runtime from the kit's disc, with the real battle sprite tasks, interpreter, motion
# routines and watches and the scene's ground queries in place of their doubles. The set-up
# makes the party's and the enemies' sprite tasks; kit scripts then run for 300 real battle
# frames, and the GPU device's pictures of chosen frames are checked against the reference
# rasteriser's drawing of the same lists (goldens regenerated with QEL_UPDATE_GOLDEN set, their
# SHA-256 beside them). Uses the lists of battle_setup.cmake, which the glob includes first.
if(NOT DEFINED battle_setup_game_sources)
  message(FATAL_ERROR "battle_sprites_run.cmake needs battle_setup.cmake's sources")
endif()
set(battle_sprites_run_game_sources ${battle_setup_game_sources})
file(GLOB battle_sprites_run_sprites CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/battle/sprites/*.cc)
# The sprite commands, the slot sprites as a set and the object followers: doubles here.
list(FILTER battle_sprites_run_sprites EXCLUDE REGEX
  "battle/sprites/(commands[^/]*|approach|settling|slot_sprites|followers)\\.cc$")
list(APPEND battle_sprites_run_game_sources ${battle_sprites_run_sprites})
foreach(source battle/scene/ground.cc battle/plane_height.cc battle/scene/quake.cc
    battle/scene/screen_fade.cc battle/objects/tmd.cc sprite/queue.cc sprite/shadow.cc
    hooks/transform_records.cc hooks/sprite_parts.cc hooks/sprite_alternatives.cc
    tests/battle/sprites_run/battle_sprites_run_world.cc
    tests/battle/sprites_run/battle_sprites_run_entries.cc)
  list(APPEND battle_sprites_run_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
endforeach()

qel_add_test_module(qel_test_module_battle_sprites_run OWN_BOOT PARTS 4 SOURCES
  ${battle_sprites_run_game_sources} ${battle_setup_sound_sources}
  ${battle_setup_geometry_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_sprites_run_tests MODULE qel_test_module_battle_sprites_run
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/sprites_run/battle_sprites_run_test.cc
  LIBS qel::game_boot qel::devices qel::testkit_disc qel::testkit_battle qel::testkit_sound
    qel::testkit_sprite qel::testkit_game_memory qel::testkit_gear_model qel_testkit_headers
    qel::gpu_reference qel::testkit_golden)
if(TARGET game_battle_sprites_run_tests)
  target_include_directories(game_battle_sprites_run_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(game_battle_sprites_run_tests PRIVATE
    QEL_SAMPLE_BATTLE="${PROJECT_SOURCE_DIR}/qel-testkit/battle/tools/sample_battle.json"
    QEL_BATTLE_SPRITES_RUN_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
endif()
