# The menu resources suite: the main menu's resources, data sets, field-info blocks with the gold
# window, its blocks and shut-down, party labels, name images and member marks, in a translated
# test module built on the frame suite's module (the real GPU device, the frame loop and its
# doubles) with the CD file calls served from the test kit's menu set, and doubles for the sound
# driver's bank calls and the translation hooks; and the benchmark of a slide frame.
include(${CMAKE_CURRENT_LIST_DIR}/../widgets/menu_widgets_sources.cmake)
set(menu_resources_game_sources
  menu/frame_loop.cc menu/view_zoom.cc menu/frames.cc menu/play_time.cc menu/notices.cc menu/yes_no_question.cc
  menu/command_and_choice_windows.cc menu/file_screen.cc menu/menu_sounds_and_bits.cc
  menu/resources.cc menu/data_sets.cc menu/field_blocks.cc menu/shut_down.cc
  menu/party_labels.cc
  system/pad.cc tests/menu/frame/menu_frame_world.cc tests/menu/resources/menu_resources_world.cc
  tests/menu/resources/menu_resources_entries.cc)
list(TRANSFORM menu_resources_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_menu_resources STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources} ${menu_resources_game_sources})

qel_add_module_test(game_menu_resources_tests MODULE qel_test_module_menu_resources SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/resources/menu_resources_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/resources/menu_data_sets_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/resources/menu_field_blocks_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/resources/menu_party_labels_test.cc
  LIBS qel::devices qel::testkit_slice qel::testkit_menu)

qel_add_benchmark(bench_menu_resources
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/resources/menu_resources_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_menu_resources qel::devices qel::core
    qel::testkit_menu)
