# The field layers suite: the actor sprite presentation, layer and layer-model, texture scroll
# and panorama, and layer lighting commands run by the event interpreter, the emitter light and
# the frame's layer stage, in a translated test module on the field kit's synthetic overlay and
# actor records, with doubles for the sprite, animator, disc and panorama routines they call.
set(field_layers_game_sources
  field/frame/layer_stage.cc
  field/view/sprite_commands.cc field/view/overlay_sprites.cc field/view/layer_commands.cc
  field/view/texture_scroll_commands.cc field/view/panorama_commands.cc
  field/view/layer_light_commands.cc field/view/effect_commands.cc
  field/script/core.cc field/script/operands.cc
  runtime/loop.cc runtime/code_identity.cc runtime/arithmetic.cc runtime/not_yet_built.cc
  system/heap.cc system/console_printf.cc system/clib.cc system/gpu_prim.cc system/gpu_image.cc
  system/gpu_panorama.cc)
list(TRANSFORM field_layers_game_sources PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)

qel_add_test_module(qel_test_module_field_layers STUB_EXPORTS PARTS 4 SOURCES
  ${field_layers_game_sources} ${QEL_DISPATCH_SOURCES}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/layers/field_layers_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/layers/field_layers_entries.cc)

qel_add_module_test(game_field_layers_tests MODULE qel_test_module_field_layers SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/layers/field_layers_sprites_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/layers/field_layers_models_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/layers/field_layers_scrolls_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/field/layers/field_layers_lights_test.cc
  LIBS qel::testkit_field)
