# The field dialogue suite: the four dialogue windows, their opening, the field's message
# script commands and the screen against its golden picture, in a translated test module with the real CD library, graphics library, field
# script interpreter and camera, on the real GPU device; the disc reads are doubles that copy
# files the host stages.
set(field_dialogue_game_sources
  runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc runtime/code_identity.cc
  runtime/not_yet_built.cc
  system/heap.cc system/events.cc system/console_printf.cc system/clib.cc
  system/gpu_queue.cc system/gpu_image.cc system/gpu_env.cc system/gpu_prim.cc system/gpu_util.cc
  system/geometry_vector.cc system/geometry_transform.cc system/geometry_matrix.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc
  hooks/text_substitution.cc hooks/menu_text.cc
  dialogue/text_resources.cc dialogue/text_tables.cc dialogue/window.cc dialogue/window_draw.cc
  dialogue/text_reveal.cc dialogue/glyph_choice.cc
  dialogue/field_windows.cc dialogue/field_commands.cc dialogue/field_open.cc
  field/script/core.cc field/script/operands.cc field/script/requests.cc
  field/view/camera.cc field/view/camera_turns.cc field/view/camera_view.cc
  field/view/camera_screen.cc field/view/camera_points.cc
  field/actors/walk_mesh.cc field/actors/vectors.cc battle/plane_height.cc)
list(TRANSFORM field_dialogue_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
# The panorama drawer behind gpu_draw_panorama, with the reveal ring its wide bands go to.
list(APPEND field_dialogue_game_sources ${CMAKE_CURRENT_SOURCE_DIR}/hooks/panorama.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/hooks/wide_view.cc)

qel_add_test_module(qel_test_module_field_dialogue STUB_EXPORTS PARTS 8 SOURCES
  ${field_dialogue_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/dialogue/field_dialogue_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/dialogue/field_dialogue_entries.cc)

qel_add_module_test(game_field_dialogue_tests MODULE qel_test_module_field_dialogue SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/dialogue/field_dialogue_windows_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/dialogue/field_dialogue_commands_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/dialogue/field_dialogue_opening_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/dialogue/field_dialogue_screen_test.cc
  LIBS qel::devices qel::testkit_field qel::testkit_slice qel::toolkit_testkit)
if(TARGET game_field_dialogue_tests)
  target_compile_definitions(game_field_dialogue_tests PRIVATE
    FIELD_DIALOGUE_GOLDEN="${CMAKE_CURRENT_SOURCE_DIR}/tests/golden"
    FIELD_DIALOGUE_TEST_OUTPUT="${CMAKE_CURRENT_BINARY_DIR}/field-dialogue-output")
endif()

# A field frame's dialogue work with four windows revealing, beside four held.
qel_add_benchmark(bench_field_dialogue
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/dialogue/field_dialogue_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_field_dialogue qel::devices qel::testkit_field
    GTest::gtest)
