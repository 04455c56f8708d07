# The battle set-up suite: the four set-up phases in one translated test module with the real
# heap, CD library and file system, graphics library, text routines, glyph builders, sprite
# sheets, model images, turn timers and target choice, booted by the real runtime from a
# synthetic disc with the battle kit's set-up directories, so that every read goes through the
# real CD drive and every upload and primitive through the GPU device; the battle loads
# module's doubles stand for the other battle parts. Phase 3's panel primitives are also drawn
# by a GPU device of the test's own against the reference rasteriser's drawing of a host model,
# whose picture is the golden (regenerated with QEL_UPDATE_GOLDEN set, its SHA-256 beside it).
file(GLOB battle_setup_sound_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/sound/*.cc)
file(GLOB battle_setup_geometry_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/gte/*.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/geometry*.cc)
set(battle_setup_game_sources
  battle/setup/phases.cc battle/setup/slots.cc battle/setup/members.cc battle/setup/turns.cc
  battle/setup/panel.cc battle/setup/slot_sprites.cc battle/setup/loader.cc
  battle/setup/transitions.cc battle/effects/burst_sheet.cc sprite/colour.cc
  battle/frame_loop.cc battle/stage_steps.cc battle/frame_utilities.cc battle/loads.cc
  battle/wave_banks.cc battle/gear_loads.cc battle/image_uploads.cc battle/slot_masks.cc
  battle/turn_timers.cc battle/tick.cc battle/input.cc battle/pause.cc system/pad.cc
  battle/turn/target_choice.cc
  battle/results/cards.cc battle/hud/quads.cc battle/hud/decimal.cc
  dialogue/text_resources.cc dialogue/text_tables.cc dialogue/text_reveal.cc dialogue/window.cc dialogue/window_draw.cc dialogue/glyph_choice.cc hooks/menu_text.cc hooks/text_substitution.cc mode/game_data.cc
  runtime/loop.cc runtime/interrupts.cc runtime/arithmetic.cc runtime/code_identity.cc
  runtime/not_yet_built.cc
  system/heap.cc system/console.cc system/console_printf.cc system/task.cc system/events.cc
  system/clib.cc system/sound.cc system/sound_start.cc system/cd_library.cc system/cd_intake.cc
  system/cd_stream.cc system/cd_file.cc system/cd_read.cc system/cd_list.cc system/cd_host.cc
  system/cd_stubs.cc system/stream_ring.cc system/stream_frames.cc system/stream_image.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_vsync.cc
  system/gpu_prim.cc system/gpu_util.cc system/gpu_draw_buffers.cc
  sprite/resource.cc sprite/sheet.cc sprite/draw.cc sprite/record.cc sprite/facing.cc
  sprite/movement.cc sprite/script.cc sprite/frame.cc sprite/pending.cc models/images.cc
  tests/battle/loads/battle_loads_world.cc tests/battle/setup/battle_setup_doubles.cc tests/battle/setup/battle_setup_entries.cc)
list(TRANSFORM battle_setup_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_battle_setup OWN_BOOT PARTS 4 SOURCES
  ${battle_setup_game_sources} ${battle_setup_sound_sources} ${battle_setup_geometry_sources}
  ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_setup_tests MODULE qel_test_module_battle_setup SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/setup/battle_setup_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/setup/battle_setup_members_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/setup/battle_setup_loader_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/setup/battle_setup_picture_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/setup/battle_setup_transitions_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/host/glyph_reference.cc
  LIBS qel::game_boot qel::devices qel::testkit_disc qel::testkit_battle qel::testkit_sound qel::testkit_sprite qel::testkit_game_memory
    qel::testkit_gear_model qel_testkit_headers qel::gpu_reference qel::testkit_golden)
if(TARGET game_battle_setup_tests)
  target_include_directories(game_battle_setup_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(game_battle_setup_tests PRIVATE
    QEL_SAMPLE_BATTLE="${PROJECT_SOURCE_DIR}/qel-testkit/battle/tools/sample_battle.json"
    QEL_BATTLE_SETUP_GOLDEN_DIR="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden")
endif()

qel_add_benchmark(bench_battle_setup
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/battle/setup/battle_setup_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_setup qel::testkit_battle)
if(TARGET bench_battle_setup)
  target_include_directories(bench_battle_setup PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
endif()
