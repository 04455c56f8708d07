# The battle stage suite: the stage lights over the stage image and colours, the scenery's
# scrolls, models and backdrops, and the sky, in one translated test module with the real
# geometry library, coprocessor, primitive linking, colour light, darkening and C library, and
# doubles of the model drawer, the panorama drawer, the wide view's reveal and the GPU queue,
# checked against host models written from the rules over the host reference of the
# coprocessor. The picture suite's module has the real model drawer, panorama drawer and reveal
# instead: its stage's ordering table drawn by the GPU device equals the reference rasteriser's
# picture.
set(battle_stage_dir ${CMAKE_CURRENT_SOURCE_DIR})
file(GLOB battle_stage_game_sources CONFIGURE_DEPENDS ${battle_stage_dir}/battle/stage/*.cc
  ${battle_stage_dir}/gte/*.cc ${battle_stage_dir}/system/geometry*.cc)
list(APPEND battle_stage_game_sources
  ${battle_stage_dir}/battle/objects/color_fades.cc ${battle_stage_dir}/sprite/colour.cc
  ${battle_stage_dir}/runtime/loop.cc ${battle_stage_dir}/runtime/arithmetic.cc
  ${battle_stage_dir}/runtime/code_identity.cc ${battle_stage_dir}/runtime/interrupts.cc
  ${battle_stage_dir}/system/gpu_image.cc ${battle_stage_dir}/system/gpu_util.cc
  ${battle_stage_dir}/system/clib.cc
  ${battle_stage_dir}/tests/battle/stage/battle_stage_doubles.cc ${battle_stage_dir}/tests/battle/stage/battle_stage_entries.cc)

qel_add_test_module(qel_test_module_battle_stage STUB_EXPORTS PARTS 2 SOURCES
  ${battle_stage_game_sources} ${battle_stage_dir}/tests/battle/stage/battle_stage_backdrop_doubles.cc
  ${battle_stage_dir}/tests/battle/stage/battle_stage_export.cc ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_stage_tests MODULE qel_test_module_battle_stage SOURCES
  ${battle_stage_dir}/tests/battle/stage/battle_stage_lights_test.cc
  ${battle_stage_dir}/tests/battle/stage/battle_stage_scenery_test.cc
  ${battle_stage_dir}/tests/battle/stage/battle_stage_sky_test.cc
  ${battle_stage_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel::testkit_battle)
target_include_directories(game_battle_stage_tests PRIVATE ${battle_stage_dir})

file(GLOB battle_stage_model_sources CONFIGURE_DEPENDS ${battle_stage_dir}/models/*.cc)
qel_add_test_module(qel_test_module_battle_stage_picture STUB_EXPORTS PARTS 2 SOURCES
  ${battle_stage_game_sources} ${battle_stage_model_sources} ${battle_stage_dir}/hooks/panorama.cc
  ${battle_stage_dir}/hooks/wide_view.cc ${battle_stage_dir}/hooks/culled_faces.cc
  ${battle_stage_dir}/hooks/model_replay.cc ${battle_stage_dir}/hooks/transform_records.cc
  ${battle_stage_dir}/system/gpu_prim.cc ${battle_stage_dir}/tests/battle/stage/battle_stage_picture_entries.cc
  ${QEL_DISPATCH_SOURCES})

qel_add_module_test(game_battle_stage_picture_tests MODULE qel_test_module_battle_stage_picture
  SOURCES ${battle_stage_dir}/tests/battle/stage/battle_stage_picture_test.cc
  ${battle_stage_dir}/tests/gte/gte/gte_reference.cc
  LIBS qel::testkit_battle qel::testkit_models qel::devices qel::gpu_reference
    qel::testkit_golden)
target_include_directories(game_battle_stage_picture_tests PRIVATE ${battle_stage_dir})
target_compile_definitions(game_battle_stage_picture_tests PRIVATE
  QEL_BATTLE_STAGE_GOLDEN_DIR="${battle_stage_dir}/tests/golden")

qel_add_benchmark(bench_battle_stage SOURCES ${battle_stage_dir}/tests/battle/stage/battle_stage_bench.cc
  LIBS qel_testkit qel_game_native qel_test_module_battle_stage qel::testkit_battle)
if(TARGET bench_battle_stage)
  target_include_directories(bench_battle_stage PRIVATE ${battle_stage_dir})
endif()
