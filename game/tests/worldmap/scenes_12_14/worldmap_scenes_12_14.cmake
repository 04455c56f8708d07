# The scenes 12 and 14 suite: both scenes' directors, cameras and object actors in one translated
# test module over the real slots, wrap-around, spline, quad restyling, geometry and the C
# library's generator, every other routine they call a double that logs its call; the eye and
# rig checked frame by frame against a host model of the spline over the world kit's paths.
set(scenes_12_14_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(scenes_12_14_sources worldmap/scenes/shared.cc worldmap/scenes/scene12.cc
  worldmap/scenes/scene14.cc worldmap/actor_slots.cc worldmap/wrap.cc system/clib.cc
  system/gpu_prim.cc runtime/arithmetic.cc runtime/code_identity.cc runtime/not_yet_built.cc
  tests/worldmap/scenes_12_14/worldmap_scenes_12_14_doubles.cc tests/worldmap/scenes_12_14/worldmap_scenes_12_14_entries.cc)
list(TRANSFORM scenes_12_14_sources PREPEND ${scenes_12_14_dir}/)
file(GLOB scenes_12_14_geometry CONFIGURE_DEPENDS ${scenes_12_14_dir}/gte/*.cc
  ${scenes_12_14_dir}/system/geometry*.cc)

qel_add_test_module(qel_test_module_worldmap_scenes_12_14 STUB_EXPORTS SOURCES
  ${scenes_12_14_sources} ${scenes_12_14_geometry} ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_worldmap_scenes_12_14_tests MODULE qel_test_module_worldmap_scenes_12_14
  SOURCES ${scenes_12_14_dir}/tests/worldmap/scenes_12_14/worldmap_scene12_test.cc
    ${scenes_12_14_dir}/tests/worldmap/scenes_12_14/worldmap_scene14_test.cc
  LIBS qel::testkit_worldmap)
if(TARGET game_worldmap_scenes_12_14_tests)
  target_include_directories(game_worldmap_scenes_12_14_tests PRIVATE ${scenes_12_14_dir})
endif()
