# The scene run: the game program booted from a synthetic disc with the world kit's overlay, a
# saved game that enters the world map in scene 9, which plays from its start to its exit and
# sends the game on to its field map.
if(TARGET qel_game_program)
  qel_add_module_test(game_worldmap_scene_run_tests MODULE qel_game_program
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/worldmap_scene_run_test.cc
    LIBS qel::game_boot qel::testkit_disc qel::testkit_worldmap qel::devices)
  if(TARGET game_worldmap_scene_run_tests)
    target_include_directories(game_worldmap_scene_run_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
endif()
