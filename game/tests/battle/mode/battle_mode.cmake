# The battle mode suite: the main routine from its entry through the set-up, the turns, the
# rewards and the results to its exit, and the stage load, in a translated test module with the
# real heap, task lists, C library, primitive set-up and the results' experience arithmetic; its
# doubles stand for the disc (staged files), the loading transitions (which run the real stage
# load), the camera, fades, pools, objects, HUD, loader, frame, turn, the results' builders and
# the mode switch, each logging what the tests follow.
set(battle_mode_sources
  battle/mode/main.cc battle/mode/stage_load.cc battle/results/experience.cc
  system/heap.cc system/task.cc system/clib.cc system/gpu_prim.cc
  runtime/loop.cc runtime/arithmetic.cc runtime/code_identity.cc runtime/not_yet_built.cc
  tests/battle/mode/battle_mode_world.cc tests/battle/mode/battle_mode_entries.cc)
list(TRANSFORM battle_mode_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_mode STUB_EXPORTS SOURCES ${battle_mode_sources})

qel_add_module_test(game_battle_mode_tests MODULE qel_test_module_battle_mode SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/mode/battle_mode_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/mode/battle_mode_stage_test.cc
  LIBS qel::testkit_battle)
if(TARGET game_battle_mode_tests)
  target_include_directories(game_battle_mode_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(game_battle_mode_tests PRIVATE
    QEL_KERNEL_STUB_NAMES_FILE="${QEL_KERNEL_STUB_NAMES}")
endif()
