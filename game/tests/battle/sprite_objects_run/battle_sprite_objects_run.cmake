# The battle sprite commands run end to end: the battle objects run's module with the real
# battle sprite tasks, interpreter, motion routines, watches and sprite commands, and the sprite
# script machine. Booted by the real runtime from a synthetic disc whose directory 40 carries an
# object's files, a sprite's script loads them through the CD drive, builds object 11, runs its
# scripts, waits for the hits they signal and for the camera, plays and stops its sounds and
# frees the object, in real battle frames. Uses the lists of battle_object_run.cmake, which the
# glob includes first.
if(NOT DEFINED battle_object_run_game_sources)
  message(FATAL_ERROR "battle_sprite_objects_run.cmake needs battle_object_run.cmake's sources")
endif()
set(battle_sprite_objects_run_game_sources ${battle_object_run_game_sources})
foreach(source battle/sprites/task.cc battle/sprites/interpreter.cc battle/sprites/motion.cc
    battle/sprites/watches.cc battle/sprites/commands.cc battle/sprites/commands_media.cc
    battle/sprites/commands_motion.cc battle/sprites/commands_state.cc sprite/script.cc
    sprite/record.cc tests/battle/sprite_objects_run/battle_sprite_objects_run_world.cc)
  list(APPEND battle_sprite_objects_run_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
endforeach()
# The command table reaches the trails, links and effect modules.
file(GLOB battle_sprite_objects_run_effects CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/battle/effects/*.cc)
list(APPEND battle_sprite_objects_run_game_sources ${battle_sprite_objects_run_effects})

qel_add_test_module(qel_test_module_battle_sprite_objects_run OWN_BOOT PARTS 4 SOURCES
  ${battle_sprite_objects_run_game_sources} ${battle_loads_sound_sources}
  ${battle_loads_geometry_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_sprite_objects_run_tests
  MODULE qel_test_module_battle_sprite_objects_run
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/sprite_objects_run/battle_sprite_objects_run_test.cc
  LIBS qel::game_boot qel::devices qel::testkit_disc qel::testkit_battle qel::testkit_sound
    qel::testkit_gear_model qel::testkit_models)
if(TARGET game_battle_sprite_objects_run_tests)
  target_include_directories(game_battle_sprite_objects_run_tests PRIVATE
    ${CMAKE_CURRENT_SOURCE_DIR})
endif()
