# The field party suite: the party's slots, party actors, trail, joining and leaving, the joined
# member's sprite, party characters on map actors, the frame's follower stage, character and
# gear values, inventory and gold, gears boarded and left, and gathering, run in a translated
# test module on the field kit's synthetic overlay and actor records; the actors' sprite, reset,
# placement and motion routines, the effects' stop, the party file services, the CD calls and the
# unpacker are doubles that log their calls or answer from cells.
set(field_party_game_sources
  field/party/slots.cc field/party/trail.cc field/party/membership.cc field/party/apply_sprite.cc
  field/party/map_actors.cc field/party/character_lookup.cc field/frame/followers.cc
  field/party/values.cc field/party/inventory.cc field/party/gears.cc field/party/gathering.cc
  field/actors/vectors.cc system/geometry_vector.cc
  field/script/core.cc field/script/operands.cc field/script/control_flow.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  system/heap.cc system/console_printf.cc system/clib.cc system/geometry_transform.cc
  gte/arithmetic.cc gte/commands.cc gte/transfers.cc)
list(TRANSFORM field_party_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_field_party STUB_EXPORTS SOURCES
  ${field_party_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/party/field_party_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/party/field_party_entries.cc)

qel_add_module_test(game_field_party_tests MODULE qel_test_module_field_party
  SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/party/field_party_slots_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/party/field_party_trail_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/party/field_party_membership_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/party/field_party_map_actors_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/party/field_party_values_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/party/field_party_inventory_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/party/field_party_gears_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/party/field_party_gathering_test.cc
  LIBS qel::testkit_field)
