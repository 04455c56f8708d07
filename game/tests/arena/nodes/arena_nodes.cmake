# The arena nodes suite: the scene graph's nodes and the animation players with their key
# streams, and the fighter's set-up from the kit's fighter files, in a translated test module
# whose doubles stand for the heap, the model system and the image upload; a host decoder of the
# key format checks the players on random streams.
set(arena_nodes_game_sources
  runtime/arithmetic.cc system/gpu_prim.cc arena/nodes.cc arena/anim_players.cc arena/words.cc
  arena/fighter_model.cc arena/fighter_setup.cc gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM arena_nodes_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_arena_nodes STUB_EXPORTS SOURCES
  ${arena_nodes_game_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/arena/nodes/arena_nodes_doubles.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/arena/nodes/arena_nodes_entries.cc)

qel_add_module_test(game_arena_nodes_tests MODULE qel_test_module_arena_nodes SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/arena/nodes/arena_nodes_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/arena/nodes/arena_anim_players_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/arena/nodes/arena_fighter_model_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/arena/nodes/arena_fighter_setup_test.cc
  LIBS qel::testkit_arena)
if(TARGET game_arena_nodes_tests)
  target_include_directories(game_arena_nodes_tests PRIVATE ${QEL_SCHEMA_GENERATED}/include)
endif()

qel_add_benchmark(bench_game_arena_nodes
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/arena/nodes/arena_nodes_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_arena_nodes qel::testkit_arena)
