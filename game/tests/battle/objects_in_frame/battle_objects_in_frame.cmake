# The objects' steps under the real battle frame: the battle frame suite's module with the real
# clearance, object update, animation events, camera channels and attached objects in place of
# their doubles, and the objects' frame suite's doubles for the object and sprite routines
# below them. A looping track of all nine event kinds runs 300 real battle frames whose overrun
# blanks set the pace (frame ticks 0 to 3), and its log must equal the objects' frame suite's
# golden. Uses the lists of battle_frame.cmake, which the glob includes first.
if(NOT DEFINED battle_frame_game_sources)
  message(FATAL_ERROR "battle_objects_in_frame.cmake needs battle_frame.cmake's sources")
endif()
set(objects_in_frame_game_sources ${battle_frame_game_sources})
file(GLOB objects_in_frame_geometry CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gte/*.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/geometry*.cc)
list(APPEND objects_in_frame_game_sources ${objects_in_frame_geometry})
foreach(source battle/clearance.cc battle/object_update.cc battle/animation_events.cc
    battle/camera_channels.cc battle/attached_objects.cc tests/battle/objects_frame/battle_objects_frame_doubles.cc)
  list(APPEND objects_in_frame_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/${source})
endforeach()
list(REMOVE_DUPLICATES objects_in_frame_game_sources)

qel_add_test_module(qel_test_module_battle_objects_in_frame OWN_BOOT PARTS 2 SOURCES
  ${objects_in_frame_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_objects_in_frame_tests MODULE qel_test_module_battle_objects_in_frame
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/objects_in_frame/battle_objects_in_frame_test.cc
  LIBS qel::devices qel::testkit_battle)
if(TARGET game_battle_objects_in_frame_tests)
  target_include_directories(game_battle_objects_in_frame_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(game_battle_objects_in_frame_tests PRIVATE
    QEL_OBJECTS_FRAME_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
endif()
