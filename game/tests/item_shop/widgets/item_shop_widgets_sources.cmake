# The game sources of the item shop widget suite's module, which the item shop screen suite's
# module builds on (read by both suites, whichever comes first): the menu widget suite's, the
# shops' widgets, the disc doubles and the entries.
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/../../menu/widgets/menu_widgets_sources.cmake)
set(item_shop_widgets_game_sources
  item_shop/blocks.cc item_shop/data_set.cc item_shop/panel_opening.cc
  item_shop/list_cursor_placing.cc item_shop/labels.cc item_shop/portraits.cc
  member_change/labels_and_markers.cc
  tests/item_shop/widgets/item_shop_widgets_disc_doubles.cc
  tests/item_shop/widgets/item_shop_widgets_entries.cc)
list(TRANSFORM item_shop_widgets_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
