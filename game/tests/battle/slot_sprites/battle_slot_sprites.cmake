# The slot sprites suite: the approach walks, the settling wait and following sprites, the slot
# sprites as a set and the object followers, in one translated test module with the real task
# lists, heap (its frees logged), sprite records and movement, battle sprite tasks, scene ground
# and geometry library, and logging doubles for the battle frame (with a battle menu, gear loads
# and busy party objects), the script tick, animations, facing, the camera and the objects.
set(slot_sprites_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB slot_sprites_game_sources CONFIGURE_DEPENDS ${slot_sprites_dir}/gte/*.cc
  ${slot_sprites_dir}/system/geometry*.cc)
list(APPEND slot_sprites_game_sources
  ${slot_sprites_dir}/battle/sprites/approach.cc ${slot_sprites_dir}/battle/sprites/settling.cc
  ${slot_sprites_dir}/battle/sprites/slot_sprites.cc
  ${slot_sprites_dir}/battle/sprites/followers.cc ${slot_sprites_dir}/battle/sprites/task.cc
  ${slot_sprites_dir}/battle/scene/ground.cc
  ${slot_sprites_dir}/sprite/record.cc ${slot_sprites_dir}/sprite/movement.cc
  ${slot_sprites_dir}/runtime/loop.cc ${slot_sprites_dir}/runtime/arithmetic.cc
  ${slot_sprites_dir}/runtime/code_identity.cc ${slot_sprites_dir}/runtime/interrupts.cc
  ${slot_sprites_dir}/system/heap.cc ${slot_sprites_dir}/system/console_printf.cc
  ${slot_sprites_dir}/system/clib.cc ${slot_sprites_dir}/system/gpu_util.cc
  ${slot_sprites_dir}/system/events.cc ${slot_sprites_dir}/system/task.cc
  ${slot_sprites_dir}/tests/shared/module/mode_dispatch_restart.cc
  ${slot_sprites_dir}/tests/battle/slot_sprites/battle_slot_sprites_world.cc
  ${slot_sprites_dir}/tests/battle/slot_sprites/battle_slot_sprites_entries.cc)

qel_add_game_module(qel_test_module_battle_slot_sprites SOURCES ${slot_sprites_game_sources}
  ${QEL_DISPATCH_SOURCES} ${PROJECT_SOURCE_DIR}/qel-testkit/modules/stub_exports.cc
  ${PROJECT_SOURCE_DIR}/qel-testkit/modules/unwind_area.cc
  LINK_OPTIONS --wrap=heap_free)
target_sources(qel_test_module_battle_slot_sprites PRIVATE
  ${PROJECT_SOURCE_DIR}/qel-testkit/module/test_entry.c)

qel_add_module_test(game_battle_slot_sprites_tests MODULE qel_test_module_battle_slot_sprites
  SOURCES ${slot_sprites_dir}/tests/battle/slot_sprites/battle_slot_sprites_test.cc
    ${slot_sprites_dir}/tests/battle/slot_sprites/battle_slot_sprites_settle_test.cc
    ${slot_sprites_dir}/tests/battle/slot_sprites/battle_slot_sprites_slots_test.cc
    ${slot_sprites_dir}/tests/battle/slot_sprites/battle_slot_sprites_run_test.cc
  LIBS qel::testkit_battle qel::testkit_sprite)
target_include_directories(game_battle_slot_sprites_tests PRIVATE ${slot_sprites_dir})

qel_add_benchmark(bench_battle_slot_sprites
  SOURCES ${slot_sprites_dir}/tests/battle/slot_sprites/battle_slot_sprites_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_slot_sprites qel::testkit_battle)
if(TARGET bench_battle_slot_sprites)
  target_include_directories(bench_battle_slot_sprites PRIVATE ${slot_sprites_dir})
endif()
