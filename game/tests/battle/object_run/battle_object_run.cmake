# The battle objects run end to end: the battle loads suite's module, booted the same way by the
# real runtime from a synthetic disc with the battle kit's directories, with the real object
# machinery (creation from files, the effect script machine and its commands, model tables,
# posing, tweens, the effect pool), the real object update of the battle frame and the real
# effect banks, beside the real frame loop, CD library and image uploads. An object built from
# files read through the CD drive runs its scripts for 300 battle frames against a host model.
# Uses the lists of battle_loads.cmake, which the glob includes first.
if(NOT DEFINED battle_loads_game_sources)
  message(FATAL_ERROR "battle_object_run.cmake needs battle_loads.cmake's sources")
endif()
set(battle_object_run_game_sources ${battle_loads_game_sources})
file(GLOB battle_object_run_object_sources CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/battle/objects/*.cc ${CMAKE_CURRENT_SOURCE_DIR}/models/*.cc)
list(FILTER battle_object_run_object_sources EXCLUDE REGEX "models/images\\.cc$")
list(APPEND battle_object_run_game_sources ${battle_object_run_object_sources})
foreach(source battle/object_update.cc battle/animation_events.cc battle/scene/ground.cc
    battle/scene/camera_sprites.cc battle/plane_height.cc hooks/saved_ranges.cc
    hooks/wide_view.cc hooks/transform_records.cc sprite/movement.cc sprite/colour.cc
    tests/battle/object_run/battle_object_run_world.cc)
  list(APPEND battle_object_run_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
endforeach()

qel_add_test_module(qel_test_module_battle_object_run OWN_BOOT PARTS 4 SOURCES
  ${battle_object_run_game_sources} ${battle_loads_sound_sources}
  ${battle_loads_geometry_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_object_run_tests MODULE qel_test_module_battle_object_run
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/object_run/battle_object_run_test.cc
  LIBS qel::game_boot qel::devices qel::testkit_disc qel::testkit_battle qel::testkit_sound
    qel::testkit_gear_model qel::testkit_models)
if(TARGET game_battle_object_run_tests)
  target_include_directories(game_battle_object_run_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
