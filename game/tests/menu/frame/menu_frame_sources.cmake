# The game sources of the menu frame suite's module, which the equipment suite's module builds on
# (read by both suites, whichever comes first).
include_guard(GLOBAL)
include(${CMAKE_CURRENT_LIST_DIR}/../widgets/menu_widgets_sources.cmake)
set(menu_frame_game_sources
  menu/frame_loop.cc menu/view_zoom.cc menu/frames.cc menu/play_time.cc menu/notices.cc menu/yes_no_question.cc
  menu/command_and_choice_windows.cc menu/file_screen.cc menu/menu_sounds_and_bits.cc
  system/pad.cc tests/menu/frame/menu_frame_world.cc tests/menu/frame/menu_frame_entries.cc)
list(TRANSFORM menu_frame_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
