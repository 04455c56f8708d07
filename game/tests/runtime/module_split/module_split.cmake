# The shipped module's translated C: its units differ in size by at most 2x, so that its build
# stays parallel as routines are added.
if(TARGET qel_game_program)
  add_test(NAME game_module_units_balanced
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/qel-game/tests/pipeline/check_split_balance.py
      units ${CMAKE_CURRENT_BINARY_DIR}/qel_game_program.module/split)
endif()
