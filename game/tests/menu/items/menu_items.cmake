# The menu items suite: the item screen's list, description and dimming, an item's effect on a
# character with a random cross-check against a host model, the target window's panels and the
# item command's flow, in a translated test module built on the resources suite's sources (the
# real GPU device, the frame loop and its doubles, the CD file calls served from the kit's menu
# set) with doubles for the item and art names; and the benchmark of a full list build. The arts
# suite shares the module (read by both suites, whichever comes first).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/../widgets/menu_widgets_sources.cmake)
set(menu_items_game_sources
  menu/frame_loop.cc menu/view_zoom.cc menu/frames.cc menu/play_time.cc menu/notices.cc menu/yes_no_question.cc
  menu/command_and_choice_windows.cc menu/file_screen.cc menu/menu_sounds_and_bits.cc
  menu/resources.cc menu/data_sets.cc menu/field_blocks.cc menu/shut_down.cc
  menu/party_labels.cc
  menu/items/item_screen.cc menu/items/use_item.cc menu/items/target_panels.cc
  menu/items/item_command.cc
  menu/arts/arts_screen.cc menu/arts/arts_list.cc menu/arts/arts_description.cc
  system/pad.cc tests/menu/frame/menu_frame_world.cc tests/menu/resources/menu_resources_world.cc
  tests/menu/frame/menu_frame_entries.cc tests/menu/items/menu_items_world.cc tests/menu/items/menu_items_entries.cc)
list(TRANSFORM menu_items_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_menu_items STUB_EXPORTS PARTS 2 SOURCES
  ${menu_widgets_game_sources} ${menu_items_game_sources})

qel_add_module_test(game_menu_items_tests MODULE qel_test_module_menu_items SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/items/menu_items_use_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/items/menu_items_screen_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/items/menu_items_panels_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/items/menu_items_command_test.cc
  LIBS qel::devices qel::testkit_slice qel::testkit_menu)

qel_add_benchmark(bench_menu_items
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/menu/items/menu_items_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_menu_items qel::devices qel::core
    qel::testkit_menu)
