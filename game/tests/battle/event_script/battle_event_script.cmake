# The battle event-script suite: the actor animation start with its adapter and completion, the
# command file's one-time install, the event script's entry, the area events' controls and gear
# steps and the single actions, in one translated test module with doubles for the loads, the
# sprites, the frame, the HUD's messages, the object scripts and the battle menu.
set(battle_event_script_game_sources
  battle/mode/event_script.cc battle/mode/area_events.cc battle/mode/single_actions.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/not_yet_built.cc system/clib.cc
  tests/battle/event_script/battle_event_script_world.cc)
list(TRANSFORM battle_event_script_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_event_script STUB_EXPORTS SOURCES
  ${battle_event_script_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_event_script_tests MODULE qel_test_module_battle_event_script
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/event_script/battle_event_script_test.cc
  LIBS qel_testkit qel::testkit_battle)
if(TARGET game_battle_event_script_tests)
  target_include_directories(game_battle_event_script_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
