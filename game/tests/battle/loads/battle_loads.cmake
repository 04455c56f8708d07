# The battle loads suite: the effect module, command file, command menu and wave bank loads, the
# battle's sounds, the gear loads and the portrait and requested image uploads, and the tick's
# pause and controller wait, in one translated test module with the real battle frame and tick,
# heap, task lists, CD library and file system, pad layer, graphics library, sound driver, sprite
# resources and sheets, the battle windows and model images, and doubles for the other battle
# parts. The module is
# booted by the real runtime from a synthetic disc that carries the battle kit's directories, so
# every read goes through the real CD drive, every upload through the GPU device, every bank
# through the sound device and every press through the runtime's pads; and the benchmark of the
# command file's install.
file(GLOB battle_loads_sound_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sound/*.cc)
file(GLOB battle_loads_geometry_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gte/*.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/geometry*.cc)
set(battle_loads_game_sources
  battle/frame_loop.cc battle/stage_steps.cc battle/frame_utilities.cc battle/loads.cc
  battle/wave_banks.cc battle/gear_loads.cc battle/image_uploads.cc battle/slot_masks.cc
  battle/turn_timers.cc battle/tick.cc battle/input.cc battle/pause.cc system/pad.cc
  battle/results/cards.cc battle/hud/quads.cc battle/hud/decimal.cc battle/hud/windows.cc
  dialogue/text_resources.cc
  runtime/loop.cc runtime/interrupts.cc runtime/arithmetic.cc runtime/code_identity.cc
  runtime/not_yet_built.cc
  system/heap.cc system/console.cc system/console_printf.cc system/task.cc system/events.cc
  system/clib.cc system/sound.cc system/sound_start.cc system/cd_library.cc system/cd_intake.cc
  system/cd_stream.cc system/cd_file.cc system/cd_read.cc system/cd_list.cc system/cd_host.cc
  system/cd_stubs.cc system/stream_ring.cc system/stream_frames.cc system/stream_image.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_vsync.cc
  system/gpu_prim.cc system/gpu_util.cc system/gpu_draw_buffers.cc
  sprite/resource.cc sprite/sheet.cc models/images.cc
  tests/battle/loads/battle_loads_world.cc tests/battle/loads/battle_loads_sprite_doubles.cc tests/battle/loads/battle_loads_entries.cc)
list(TRANSFORM battle_loads_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
# This module only: two effect modules' routines, reached through the dispatch once a module the
# drive read is resident, and doubles of the sprite drawing they reach.
set(battle_loads_effect_sources battle/effects/modules.cc battle/effects/spin.cc
  battle/effects/tiles.cc tests/battle/loads/battle_loads_effect_doubles.cc)
list(TRANSFORM battle_loads_effect_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_loads OWN_BOOT PARTS 4 SOURCES
  ${battle_loads_game_sources} ${battle_loads_effect_sources} ${battle_loads_sound_sources} ${battle_loads_geometry_sources}
  ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_loads_tests MODULE qel_test_module_battle_loads SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/loads/battle_loads_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/loads/battle_sounds_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/loads/battle_gear_loads_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/loads/battle_image_uploads_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/loads/battle_pause_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/loads/battle_effect_module_loads_test.cc
  LIBS qel::game_boot qel::devices qel::testkit_disc qel::testkit_battle qel::testkit_sound
    qel::testkit_gear_model)
if(TARGET game_battle_loads_tests)
  target_include_directories(game_battle_loads_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()

qel_add_benchmark(bench_battle_loads
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/loads/battle_loads_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_loads qel::testkit_battle
    qel::testkit_sound)
if(TARGET bench_battle_loads)
  target_include_directories(bench_battle_loads PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
