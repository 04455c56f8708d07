# The battle frame suite: the frame loop with its steps, catch-up, development path, nesting and
# waits, the slot and flag masks with the battle's random numbers, the stage's steps and pulses
# with a random cross-check against a host model, the frame utilities, the turn timers with a
# random cross-check against a host model, the attribute access, the tick and the pad input, the
# target choice driven by scripted pad states with the menu targets read at every pass and the
# knock-down waiting for the falls in the running frame, the battle menu's update called by the
# frame's tail at its outermost level, and the battle records' layouts and
# addresses against their tables, the host's readers and the kits' mirrors, in one translated
# test module with the real GPU library and dispatchers and doubles for every other battle part; the same module booted by the real runtime with the GPU
# device runs 600 frames; and the benchmarks of one frame of the loop itself and of one
# turn-mode tick.
set(battle_frame_game_sources
  battle/frame_loop.cc battle/slot_masks.cc battle/stage_steps.cc battle/frame_utilities.cc
  battle/turn_timers.cc battle/attributes.cc battle/tick.cc battle/input.cc battle/pause.cc
  battle/turn/target_choice.cc battle/turn/formation_groups.cc battle/resolve/results_display.cc
  battle/resolve/result_events.cc battle/turn/battle_menu.cc battle/hud/menu_hiding.cc
  system/geometry_vector.cc
  gte/arithmetic.cc gte/commands.cc
  gte/transfers.cc
  runtime/loop.cc runtime/interrupts.cc runtime/arithmetic.cc system/events.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_vsync.cc
  system/gpu_prim.cc system/gpu_util.cc system/gpu_draw_buffers.cc system/clib.cc
  runtime/not_yet_built.cc
  tests/battle/frame/battle_frame_world.cc tests/battle/frame/battle_frame_turn_world.cc tests/battle/frame/battle_frame_menu_world.cc
  tests/battle/frame/battle_frame_entries.cc)
list(TRANSFORM battle_frame_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_frame OWN_BOOT PARTS 2 SOURCES
  ${battle_frame_game_sources} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_frame_tests MODULE qel_test_module_battle_frame SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/frame/battle_frame_loop_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/frame/battle_frame_units_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/frame/battle_records_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/frame/battle_frame_runtime_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/frame/battle_turn_timers_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/frame/battle_tick_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/frame/battle_frame_targets_test.cc
  LIBS qel::devices qel::testkit_battle qel::testkit_game_memory qel::schema
    qel::toolkit_testkit qel::menu qel::context)
if(TARGET game_battle_frame_tests)
  target_include_directories(game_battle_frame_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}
    ${PROJECT_SOURCE_DIR}/qel-core/readers/src)
  target_compile_definitions(game_battle_frame_tests PRIVATE
    QEL_SCHEMA_DOCUMENT="${QEL_SCHEMA_DOCUMENT}"
    QEL_BATTLE_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
  add_dependencies(game_battle_frame_tests qel_globals_schema)
endif()

qel_add_benchmark(bench_battle_frame
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/frame/battle_frame_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_frame qel::devices qel::core
    qel::testkit_battle)
if(TARGET bench_battle_frame)
  target_include_directories(bench_battle_frame PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
