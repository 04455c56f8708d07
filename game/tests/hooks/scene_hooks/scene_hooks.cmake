# The scene hooks suite: saved ranges with the poll points they hold, the wide-view tests with
# a host reference, the transform capture with the ring's camera and placement markers, and
# sprite alternatives drawn by a double of the part drawers, in one translated test module.
set(scene_hooks_dir ${CMAKE_CURRENT_SOURCE_DIR})
set(scene_hooks_sources runtime/interrupts.cc runtime/loop.cc runtime/arithmetic.cc
  hooks/saved_ranges.cc hooks/wide_view.cc hooks/transform_records.cc
  hooks/sprite_alternatives.cc tests/hooks/scene_hooks/scene_hooks_world.cc tests/hooks/scene_hooks/scene_hooks_entries.cc)
list(TRANSFORM scene_hooks_sources PREPEND ${scene_hooks_dir}/)
file(GLOB scene_hooks_geometry CONFIGURE_DEPENDS ${scene_hooks_dir}/gte/*.cc
  ${scene_hooks_dir}/system/geometry*.cc)
list(APPEND scene_hooks_sources ${scene_hooks_geometry} ${scene_hooks_dir}/hooks/sprite_parts.cc)

qel_add_test_module(qel_test_module_scene_hooks STUB_EXPORTS PARTS 2 SOURCES ${scene_hooks_sources})

qel_add_module_test(game_scene_hooks_tests MODULE qel_test_module_scene_hooks SOURCES
  ${scene_hooks_dir}/tests/hooks/scene_hooks/scene_reference.cc
  ${scene_hooks_dir}/tests/hooks/scene_hooks/saved_ranges_test.cc
  ${scene_hooks_dir}/tests/hooks/scene_hooks/wide_view_test.cc
  ${scene_hooks_dir}/tests/hooks/scene_hooks/transform_records_test.cc
  ${scene_hooks_dir}/tests/hooks/scene_hooks/sprite_alternatives_test.cc
  ${scene_hooks_dir}/tests/hooks/scene_hooks/sprite_parts_test.cc)
target_include_directories(game_scene_hooks_tests PRIVATE ${scene_hooks_dir})

qel_add_benchmark(bench_scene_hooks SOURCES ${scene_hooks_dir}/tests/hooks/scene_hooks/scene_hooks_bench.cc
  ${scene_hooks_dir}/tests/hooks/scene_hooks/scene_reference.cc
  LIBS qel_testkit qel_game_native qel_test_module_scene_hooks)
if(TARGET bench_scene_hooks)
  target_include_directories(bench_scene_hooks PRIVATE ${scene_hooks_dir})
endif()
