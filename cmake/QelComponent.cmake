# Shared helpers for host components: warnings, tests and benchmarks.

function(qel_host_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wno-missing-field-initializers>)
endfunction()

# Test units are compiled at -O1: their cost is the code the optimiser makes of the fixtures' and
# GoogleTest's templates instantiated in each unit, and -O2 makes it slower to build for no test
# that runs faster. (-O1 warns of "maybe uninitialized" members of std::variant that are not.)
# Builds with debug information keep their own level.
set(QEL_TEST_CXX_OPTIONS $<$<CONFIG:Release>:-O1> $<$<CONFIG:Release>:-Wno-maybe-uninitialized>)

# GoogleTest (or Google Benchmark), the JSON library and the standard headers the suites use,
# precompiled once and reused by every test program (or benchmark). A compiler cache cannot cache
# units that use a precompiled header, so the default leaves them off when a launcher is set.
if(CMAKE_CXX_COMPILER_LAUNCHER)
  set(qel_pch_default OFF)
else()
  set(qel_pch_default ON)
endif()
option(QEL_PRECOMPILED_HEADERS "Precompile the headers every test and benchmark unit uses"
  ${qel_pch_default})

# The standard headers many units use, the JSON library's and the harness's own (GoogleTest or
# Google Benchmark) for one of the two shared precompiled headers.
set(QEL_PRECOMPILED_STANDARD_HEADERS
  <algorithm> <array> <bit> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring> <deque>
  <expected> <filesystem> <fstream> <functional> <iterator> <limits> <map> <memory> <numbers>
  <numeric> <optional> <random> <set> <span> <sstream> <string> <string_view> <thread> <tuple>
  <unordered_map> <utility> <variant> <vector>)

# qel_shared_precompiled_header(TARGET LIBS... HEADERS... [OPTIONS...] [INCLUDES...]): TARGET, whose
# precompiled header the test programs (or the benchmarks) reuse, made once. The header is only
# valid for units compiled with the macros it depends on, so it is built with their flags.
function(qel_shared_precompiled_header target)
  cmake_parse_arguments(arg "" "" "LIBS;HEADERS;OPTIONS;INCLUDES" ${ARGN})
  if(TARGET ${target})
    return()
  endif()
  find_package(nlohmann_json 3.11 REQUIRED)
  add_library(${target} OBJECT ${PROJECT_SOURCE_DIR}/qel-testkit/src/precompiled.cc)
  target_link_libraries(${target} PRIVATE ${arg_LIBS} nlohmann_json::nlohmann_json)
  target_include_directories(${target} PRIVATE ${arg_INCLUDES})
  # The JSON layer's setting (qel-core/json), which every unit reusing the header is given too,
  # and SDL's _REENTRANT, so that its programs' units may reuse the header: the C library has the
  # macro raise the POSIX level only, which the GNU C++ compiler's _GNU_SOURCE already sets.
  target_compile_definitions(${target} PRIVATE JSON_USE_IMPLICIT_CONVERSIONS=0 _REENTRANT)
  target_compile_options(${target} PRIVATE ${arg_OPTIONS})
  qel_host_warnings(${target})
  target_precompile_headers(${target} PRIVATE ${arg_HEADERS} <nlohmann/json.hpp>
    ${QEL_PRECOMPILED_STANDARD_HEADERS})
endfunction()

# A unit's fixed cost (the headers every test unit reads, and the templates instantiated for them
# at the end of each unit, which a precompiled header does not save) is paid once per batch: a
# test program and benchmark, a component's or a game suite's, compile their units eight to a
# translation unit. (Two of the world map run's units take 41 s of compile alone and 24 s as one.)
# A unit whose names clash with another's in a batch (two anonymous helpers of one name, say) is
# named below and compiled on its own.
option(QEL_UNITY_TESTS "Compile the components' test and benchmark units in batches" ON)
set(QEL_UNITY_BATCH_SIZE 8)
# The units whose names clash with a neighbour's in their batch, from the project's folder.
set(QEL_UNITY_SEPARATE_UNITS
  game/tests/arena/entry/arena_visits_test.cc
  game/tests/arena/fighters/arena_light_rigs_test.cc
  game/tests/arena/fighters/arena_scene_picture_test.cc
  game/tests/arena/motion/arena_anchors_test.cc
  game/tests/arena/motion/arena_bout_run_test.cc
  game/tests/arena/motion/arena_motion_test.cc
  game/tests/arena/motion/arena_pose_test.cc
  game/tests/arena/motion/arena_trails_test.cc
  game/tests/arena/nodes/arena_fighter_setup_test.cc
  game/tests/arena/scene_effects/arena_effects_picture_test.cc
  game/tests/arena/scene_effects/arena_glow_test.cc
  game/tests/arena/scene_effects/arena_ground_effects_test.cc
  game/tests/arena/scene_effects/arena_sound_voices_test.cc
  game/tests/arena/scene_effects/arena_sparks_test.cc
  game/tests/arena/stage/arena_camera_test.cc
  game/tests/arena/stage/arena_floor_test.cc
  game/tests/battle/camera/battle_camera_effects_test.cc
  game/tests/battle/camera/battle_camera_model_test.cc
  game/tests/battle/camera/battle_camera_picture_test.cc
  game/tests/battle/combat/battle_actions_random_test.cc
  game/tests/battle/combat/battle_actions_test.cc
  game/tests/battle/combat/battle_combat_chains_test.cc
  game/tests/battle/combat/battle_combat_deathblows_test.cc
  game/tests/battle/combat/battle_combat_formulas_test.cc
  game/tests/battle/combat/battle_combat_statuses_test.cc
  game/tests/battle/draw/battle_draw_pass_test.cc
  game/tests/battle/draw/battle_draw_picture_test.cc
  game/tests/battle/draw/battle_draw_shadow_test.cc
  game/tests/battle/draw/battle_draw_surfaces_test.cc
  game/tests/battle/draw/battle_draw_trails_test.cc
  game/tests/battle/effects/battle_effects_picture_test.cc
  game/tests/battle/frame/battle_frame_runtime_test.cc
  game/tests/battle/frame/battle_frame_targets_test.cc
  game/tests/battle/frame/battle_records_test.cc
  game/tests/battle/frame/battle_tick_test.cc
  game/tests/battle/frame/battle_turn_timers_test.cc
  game/tests/battle/hud/battle_hud_draw_test.cc
  game/tests/battle/hud/battle_hud_messages_test.cc
  game/tests/battle/hud/battle_hud_pages_test.cc
  game/tests/battle/hud/battle_hud_picture_test.cc
  game/tests/battle/hud/battle_hud_rings_picture_test.cc
  game/tests/battle/hud_lists/battle_gear_hud_test.cc
  game/tests/battle/hud_lists/battle_hud_lists_test.cc
  game/tests/battle/hud_lists/battle_hud_panels_test.cc
  game/tests/battle/hud_lists/battle_stepped_line_test.cc
  game/tests/battle/loads/battle_effect_module_loads_test.cc
  game/tests/battle/loads/battle_loads_test.cc
  game/tests/battle/loads/battle_pause_test.cc
  game/tests/battle/loads/battle_sounds_test.cc
  game/tests/battle/menu/battle_menu_test.cc
  game/tests/battle/object_life/battle_effect_commands_test.cc
  game/tests/battle/object_life/battle_effect_late_commands_test.cc
  game/tests/battle/object_life/battle_object_life_test.cc
  game/tests/battle/object_life/battle_object_scene_test.cc
  game/tests/battle/objects/battle_objects_animation_test.cc
  game/tests/battle/objects/battle_objects_effects_test.cc
  game/tests/battle/objects/battle_objects_ground_test.cc
  game/tests/battle/objects/battle_objects_run_test.cc
  game/tests/battle/objects/battle_objects_surfaces_test.cc
  game/tests/battle/objects/battle_objects_tmd_test.cc
  game/tests/battle/objects/battle_objects_tweens_test.cc
  game/tests/battle/objects_frame/battle_camera_channels_test.cc
  game/tests/battle/results/battle_results_cards_test.cc
  game/tests/battle/results/battle_results_hud_test.cc
  game/tests/battle/run/battle_run_actions_test.cc
  game/tests/battle/run/battle_run_counter_test.cc
  game/tests/battle/run/battle_run_figures_test.cc
  game/tests/battle/run/battle_run_refused_enemy_test.cc
  game/tests/battle/run/battle_run_replay_test.cc
  game/tests/battle/run/battle_run_results_test.cc
  game/tests/battle/run/battle_run_test.cc
  game/tests/battle/setup/battle_setup_loader_test.cc
  game/tests/battle/setup/battle_setup_picture_test.cc
  game/tests/battle/setup/battle_setup_transitions_test.cc
  game/tests/battle/shatter/battle_burst_test.cc
  game/tests/battle/shatter/battle_light_fade_test.cc
  game/tests/battle/slot_sprites/battle_slot_sprites_run_test.cc
  game/tests/battle/sprites/battle_sprites_motion_test.cc
  game/tests/battle/sprites/battle_sprites_task_test.cc
  game/tests/battle/turn_results/battle_result_events_test.cc
  game/tests/battle/turn_results/battle_results_display_test.cc
  game/tests/battle/turn_results/battle_target_choice_test.cc
  game/tests/dialogue/dialogue/dialogue_draw_test.cc
  game/tests/dialogue/dialogue/dialogue_reveal_test.cc
  game/tests/dialogue/dialogue/dialogue_screen_test.cc
  game/tests/dialogue/dialogue/dialogue_window_test.cc
  game/tests/field/actor_moves/field_actor_jump_test.cc
  game/tests/field/actor_moves/field_actor_move_test.cc
  game/tests/field/actor_moves/field_actor_player_walk_test.cc
  game/tests/field/actor_moves/field_actor_turn_move_test.cc
  game/tests/field/actor_moves/field_actor_walk_test.cc
  game/tests/field/actors/field_actors_step_test.cc
  game/tests/field/dialogue/field_dialogue_commands_test.cc
  game/tests/field/dialogue/field_dialogue_opening_test.cc
  game/tests/field/dialogue/field_dialogue_screen_test.cc
  game/tests/field/draw/field_draw_markers_test.cc
  game/tests/field/effects/field_effects_commands_test.cc
  game/tests/field/effects/field_effects_stage_test.cc
  game/tests/field/frame/field_frame_input_test.cc
  game/tests/field/frame/field_frame_main_test.cc
  game/tests/field/frame/field_frame_stages_test.cc
  game/tests/field/layers/field_layers_models_test.cc
  game/tests/field/music/field_music_commands_test.cc
  game/tests/field/run/field_run_actor_trace_test.cc
  game/tests/field/run/field_run_host.cc
  game/tests/field/run_exits/field_run_exits_test.cc
  game/tests/field/run_movies/field_run_movies_test.cc
  game/tests/field/run_party/field_run_gather_test.cc
  game/tests/field/script/field_script_control_test.cc
  game/tests/field/script/field_script_trace_test.cc
  game/tests/field/transitions/field_menu_exit_test.cc
  game/tests/field/view/field_view_commands_test.cc
  game/tests/field/view/field_view_frame_test.cc
  game/tests/field/view/field_view_stores_test.cc
  game/tests/field/view/field_view_trace_test.cc
  game/tests/field/views/field_views_actor_view_test.cc
  game/tests/gear_model/gear_model/gear_model_cloth_test.cc
  game/tests/gear_model/gear_model/gear_model_detach_test.cc
  game/tests/gear_model/gear_model/gear_model_frame_gpu_test.cc
  game/tests/gear_model/gear_model/gear_model_host_test.cc
  game/tests/gear_model/gear_model/gear_model_script_test.cc
  game/tests/gear_model/gear_model/gear_model_trail_test.cc
  game/tests/gear_shop/screen/gear_shop_screen_members_test.cc
  game/tests/gear_shop/screen/gear_shop_screen_notices_test.cc
  game/tests/gear_shop/screen/gear_shop_screen_rebuild_test.cc
  game/tests/gear_shop/screen/gear_shop_screen_scene_test.cc
  game/tests/gear_shop/screen/gear_shop_screen_sell_test.cc
  game/tests/gear_shop/screen/gear_shop_screen_summary_test.cc
  game/tests/gear_shop/screen/gear_shop_screen_values_test.cc
  game/tests/gear_shop/screen/gear_shop_screen_widgets_test.cc
  game/tests/hooks/hooks/glyph_test.cc
  game/tests/hooks/hooks/menu_text_test.cc
  game/tests/hooks/reveals/model_replay_test.cc
  game/tests/hooks/reveals/world_map_reveal_test.cc
  game/tests/hooks/scene_hooks/scene_reference.cc
  game/tests/hooks/scene_hooks/sprite_alternatives_test.cc
  game/tests/hooks/scene_hooks/sprite_parts_test.cc
  game/tests/hooks/scene_hooks/transform_records_test.cc
  game/tests/hooks/scene_hooks/wide_view_test.cc
  game/tests/item_shop/widgets/item_shop_widgets_scene_test.cc
  game/tests/menu/arts/menu_arts_screen_test.cc
  game/tests/menu/equip_screen/menu_equip_screen_candidates_test.cc
  game/tests/menu/equip_screen/menu_equip_screen_exchange_test.cc
  game/tests/menu/equip_screen/menu_equip_screen_labels_test.cc
  game/tests/menu/equipment/menu_equipment_gear_test.cc
  game/tests/menu/equipment/menu_equipment_model_test.cc
  game/tests/menu/equipment/menu_equipment_panel_test.cc
  game/tests/menu/frame/menu_frame_notice_test.cc
  game/tests/menu/frame/menu_frame_scene_test.cc
  game/tests/menu/frame/menu_frame_window_test.cc
  game/tests/menu/item_shop/menu_gear_shop_commands_test.cc
  game/tests/menu/item_shop/menu_gear_shop_main_test.cc
  game/tests/menu/item_shop/menu_item_shop_details_test.cc
  game/tests/menu/item_shop/menu_item_shop_scene_test.cc
  game/tests/menu/item_shop/menu_item_shop_sell_test.cc
  game/tests/menu/items/menu_items_command_test.cc
  game/tests/menu/items/menu_items_panels_test.cc
  game/tests/menu/items/menu_items_screen_test.cc
  game/tests/menu/main/menu_main_disc_commands_test.cc
  game/tests/menu/main/menu_main_disc_visits_test.cc
  game/tests/menu/resources/menu_data_sets_test.cc
  game/tests/menu/resources/menu_field_blocks_test.cc
  game/tests/menu/resources/menu_party_labels_test.cc
  game/tests/menu/screens/menu_screens_grid_test.cc
  game/tests/menu/screens/menu_screens_member_change_test.cc
  game/tests/menu/screens/menu_screens_name_entry_test.cc
  game/tests/menu/status/menu_status_commands_test.cc
  game/tests/menu/status/menu_status_deathblow_test.cc
  game/tests/menu/status/menu_status_sound_mode_test.cc
  game/tests/mode/boot/heap_report_test.cc
  game/tests/mode/boot/module_start_test.cc
  game/tests/mode/mode/mode_digests_test.cc
  game/tests/mode/mode/mode_game_data_test.cc
  game/tests/mode/mode/mode_party_test.cc
  game/tests/models/models/models_drawing_test.cc
  game/tests/models/models/models_end_to_end_test.cc
  game/tests/models/models/models_envmap_test.cc
  game/tests/models/models/models_images_test.cc
  game/tests/models/models/models_lighting_test.cc
  game/tests/models/models/models_loops_test.cc
  game/tests/models/models/models_morphing_test.cc
  game/tests/models/models/models_packets_test.cc
  game/tests/models/models/models_relocation_test.cc
  game/tests/movie/mode/movie_mode_disc.cc
  game/tests/movie/mode/movie_mode_disc_screens_test.cc
  game/tests/movie/mode/movie_mode_disc_test.cc
  game/tests/movie/movie/movie_disc.cc
  game/tests/movie/movie/movie_disc_test.cc
  game/tests/runtime/kernel/battle_objects_program_test.cc
  game/tests/runtime/kernel/kernel_heap_test.cc
  game/tests/sound/sound/sound_command_test.cc
  game/tests/sound/sound/sound_effect_bank_test.cc
  game/tests/sound/sound/sound_effects_test.cc
  game/tests/sound/sound/sound_heard_test.cc
  game/tests/sound/sound/sound_modulator_test.cc
  game/tests/sound/sound/sound_output_test.cc
  game/tests/sound/sound/sound_runtime_test.cc
  game/tests/sprite/commands/sprite_commands_run_test.cc
  game/tests/sprite/commands/sprite_commands_test.cc
  game/tests/sprite/commands/sprite_models_test.cc
  game/tests/sprite/commands/sprite_points_test.cc
  game/tests/sprite/screen/sprite_colour_test.cc
  game/tests/sprite/screen/sprite_draw_test.cc
  game/tests/sprite/screen/sprite_frame_test.cc
  game/tests/sprite/screen/sprite_queue_test.cc
  game/tests/sprite/screen/sprite_screen_gpu_test.cc
  game/tests/sprite/screen/sprite_shadow_test.cc
  game/tests/sprite/sprite/sprite_facing_test.cc
  game/tests/sprite/sprite/sprite_resume_test.cc
  game/tests/sprite/sprite/sprite_script_test.cc
  game/tests/sprite/tasks/sprite_tasks_run_test.cc
  game/tests/system/cd/cd_disc_test.cc
  game/tests/system/cd/cd_library_test.cc
  game/tests/system/cd/cd_read_test.cc
  game/tests/system/cd/stream_disc_test.cc
  game/tests/system/cd/stream_ring_test.cc
  game/tests/system/gamelib/gamelib_sdk_test.cc
  game/tests/system/gpulib/console_test.cc
  game/tests/system/gpulib/gpulib_env_test.cc
  game/tests/system/gpulib/gpulib_prim_test.cc
  game/tests/worldmap/clouds/worldmap_clouds_picture_test.cc
  game/tests/worldmap/disc/worldmap_area_bench.cc
  game/tests/worldmap/disc/worldmap_area_disc_test.cc
  game/tests/worldmap/disc/worldmap_display_test.cc
  game/tests/worldmap/disc/worldmap_layers_bench.cc
  game/tests/worldmap/disc/worldmap_saved_fade_test.cc
  game/tests/worldmap/disc/worldmap_sky_test.cc
  game/tests/worldmap/effects/worldmap_effects_picture_test.cc
  game/tests/worldmap/paths/worldmap_overlay_picture_test.cc
  game/tests/worldmap/route_run/worldmap_flight_bounds_test.cc
  game/tests/worldmap/route_run/worldmap_route_run_test.cc
  game/tests/worldmap/run/worldmap_flight_run_test.cc
  game/tests/worldmap/scenes_10_13_16/worldmap_scenes_13_test.cc
  game/tests/worldmap/scenes_10_13_16/worldmap_scenes_16_picture_test.cc
  game/tests/worldmap/scenes_10_13_16/worldmap_scenes_16_test.cc
  game/tests/worldmap/scenes_12_14/worldmap_scene14_test.cc
  game/tests/worldmap/scenes_15_17_18/worldmap_scene15_vehicle_test.cc
  game/tests/worldmap/scenes_15_17_18/worldmap_scenes_17_18_test.cc
  game/tests/worldmap/terrain/worldmap_actors_test.cc
  game/tests/worldmap/terrain/worldmap_area_test.cc
  game/tests/worldmap/terrain/worldmap_block_bounds_test.cc
  game/tests/worldmap/terrain/worldmap_camera_test.cc
  game/tests/worldmap/terrain/worldmap_fades_test.cc
  game/tests/worldmap/terrain/worldmap_grid_test.cc
  game/tests/worldmap/terrain/worldmap_queries_model_test.cc
  game/tests/worldmap/terrain/worldmap_queries_test.cc
  game/tests/worldmap/terrain/worldmap_walk_test.cc
  game/tests/worldmap/vehicles/worldmap_flying_test.cc
  qel-achievements/bench/client_bench.cc
  qel-achievements/bench/rc_client_bench.cc
  qel-achievements/tests/achievement_answers_test.cc
  qel-achievements/tests/rc_client_frame_test.cc
  qel-achievements/tests/rc_client_test.cc
  qel-assist/tests/synthetic_test.cc
  qel-core/binaural/tests/status_test.cc
  qel-core/binaural/tests/voices_test.cc
  qel-core/commands/tests/input_commands_test.cc
  qel-core/commands/tests/state_commands_test.cc
  qel-core/readers/tests/context/controls_test.cc
  qel-core/readers/tests/field/jump_test.cc
  qel-core/readers/tests/field/reach_test.cc
  qel-core/readers/tests/field/route_test.cc
  qel-core/readers/tests/field/search_test.cc
  qel-core/readers/tests/menu/targets_test.cc
  qel-core/session/tests/transcript_module_test.cc
  qel-formats/tests/png_read_test.cc
  qel-gpu/bench/raster_bench.cc
  qel-gpu/tests/deferred_test.cc
  qel-gpu/tests/gpu_test.cc
  qel-gpu/tests/line_test.cc
  qel-gpu/tests/triangle_test.cc
  qel-media/tests/mdec_formulas_test.cc
  qel-settings/tests/settings_test.cc
  qel-testkit/battle/tests/battle_disc_test.cc
  qel-testkit/battle/tests/field_battle_test.cc
  qel-testkit/battle/tests/loads_test.cc
  qel-testkit/battle/tests/setup_test.cc
  qel-testkit/field/tests/records_test.cc
  qel-testkit/field/tests/screen_tables_test.cc
  qel-testkit/field/tests/script_assembler_test.cc
  qel-testkit/field/tests/synthetic_field_test.cc
  qel-testkit/sound/tests/effect_bank_test.cc
  qel-testkit/sound/tests/music_test.cc
  qel-testkit/worldmap/tests/paths_test.cc
  qel-testkit/worldmap/tests/vessels_test.cc
  qel-toolkit/tests/draw_test.cc
  qel-toolkit/tests/focus_test.cc
  qel-ui/tests/cards/effects_card_test.cc
  qel-ui/tests/widgets/number_box_test.cc
  qel-ui/tests/widgets/ring_slider_test.cc
  qel-ui/tests/widgets/segmented_test.cc
  qel-ui/tests/widgets/toggle_row_test.cc
)

foreach(unit ${QEL_UNITY_SEPARATE_UNITS})
  if(NOT EXISTS ${PROJECT_SOURCE_DIR}/${unit})
    message(WARNING "QEL_UNITY_SEPARATE_UNITS names ${unit}, which is not in the tree")
  endif()
endforeach()

# Batches `target`'s units when they are enabled.
function(qel_batch_test_units target)
  if(NOT QEL_UNITY_TESTS)
    return()
  endif()
  # Named whether the unit is among the sources yet or joins the target later.
  set(separate)
  foreach(unit ${QEL_UNITY_SEPARATE_UNITS})
    list(APPEND separate ${PROJECT_SOURCE_DIR}/${unit})
  endforeach()
  set_source_files_properties(${separate} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE BATCH
    UNITY_BUILD_BATCH_SIZE ${QEL_UNITY_BATCH_SIZE})
endfunction()

# Reuses the shared precompiled header `pch` in `target`'s units, when they are enabled.
function(qel_reuse_precompiled_header target pch)
  if(NOT QEL_PRECOMPILED_HEADERS)
    return()
  endif()
  qel_shared_precompiled_header(${pch} ${ARGN})
  target_compile_definitions(${target} PRIVATE JSON_USE_IMPLICIT_CONVERSIONS=0 _REENTRANT)
  target_precompile_headers(${target} REUSE_FROM ${pch})
endfunction()

# Sets `out` to `sources` less those one of `libs` compiles itself: a helper unit several programs
# list beside the library that holds it (a suite's host harness, say) is compiled once there.
function(qel_sources_not_in_libs out sources libs)
  set(compiled)
  foreach(lib ${libs})
    if(NOT TARGET ${lib})
      continue()
    endif()
    get_target_property(real ${lib} ALIASED_TARGET)
    if(NOT real)
      set(real ${lib})
    endif()
    get_target_property(type ${real} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(dir ${real} SOURCE_DIR)
    get_target_property(lib_sources ${real} SOURCES)
    foreach(src ${lib_sources})
      if(NOT src MATCHES "^\\$<")
        get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${dir})
        list(APPEND compiled ${abs})
      endif()
    endforeach()
  endforeach()
  set(kept)
  foreach(src ${sources})
    get_filename_component(abs ${src} ABSOLUTE)
    if(NOT abs IN_LIST compiled)
      list(APPEND kept ${src})
    endif()
  endforeach()
  set(${out} ${kept} PARENT_SCOPE)
endfunction()

# qel_add_test_helper(NAME SOURCES... LIBS...): helper units several test and benchmark programs
# list (a host model, a harness), compiled once in the object library NAME at the benchmarks'
# level; a program listing one of them among its sources links NAME in its place. Declared before
# the programs that list them.
function(qel_add_test_helper name)
  if(NOT QEL_BUILD_TESTS AND NOT QEL_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} OBJECT ${arg_SOURCES})
  target_link_libraries(${name} PUBLIC ${arg_LIBS})
  qel_host_warnings(${name})
  foreach(src ${arg_SOURCES})
    get_filename_component(abs ${src} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY QEL_TEST_HELPER_SOURCES ${abs})
    set_property(GLOBAL APPEND PROPERTY QEL_TEST_HELPER_TARGETS ${name})
  endforeach()
endfunction()

# Sets `out_sources` to `sources` less the helpers qel_add_test_helper compiles, and `out_libs` to
# `libs` with those helpers' libraries.
function(qel_take_test_helpers out_sources out_libs sources libs)
  get_property(helper_sources GLOBAL PROPERTY QEL_TEST_HELPER_SOURCES)
  get_property(helper_targets GLOBAL PROPERTY QEL_TEST_HELPER_TARGETS)
  set(kept)
  set(taken ${libs})
  foreach(src ${sources})
    get_filename_component(abs ${src} ABSOLUTE)
    list(FIND helper_sources ${abs} at)
    if(at EQUAL -1)
      list(APPEND kept ${src})
    else()
      list(GET helper_targets ${at} helper)
      list(APPEND taken ${helper})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES taken)
  set(${out_sources} ${kept} PARENT_SCOPE)
  set(${out_libs} ${taken} PARENT_SCOPE)
endfunction()

# The host headers most units of a module's test program read (the game suites' and the runtime's:
# the kit's module harness, the module boundary, the devices and the JSON layer), precompiled
# beside GoogleTest's for those programs alone; a game suite's batch compiles some 4 % faster.
set(QEL_MODULE_TEST_HEADERS <qel_testkit/module_test.h> <qel_testkit/geometry_tables.h>
  <qel_core/devices/gpu.h> <qel_core/json/json.h>)
set(QEL_MODULE_TEST_HEADER_LIBS qel_testkit qel_game_native qel_core_devices qel_core_json)

# qel_add_test(NAME SOURCES... LIBS... [ENVIRONMENT env] [MODULE_HARNESS]): one GoogleTest
# executable, its tests registered with ctest (run with the environment when one is given).
# MODULE_HARNESS: a module's host, whose units take the module tests' precompiled header.
function(qel_add_test name)
  if(NOT QEL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "MODULE_HARNESS" "ENVIRONMENT" "SOURCES;LIBS" ${ARGN})
  qel_take_test_helpers(sources libs "${arg_SOURCES}" "${arg_LIBS}")
  qel_sources_not_in_libs(sources "${sources}" "${libs}")
  add_executable(${name} ${sources})
  set_property(TARGET ${name} PROPERTY QEL_TEST_PROGRAM ON)
  target_link_libraries(${name} PRIVATE ${libs} GTest::gtest GTest::gtest_main GTest::gmock)
  qel_host_warnings(${name})
  target_compile_options(${name} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${QEL_TEST_CXX_OPTIONS}>)
  if(arg_MODULE_HARNESS)
    # The game's own headers the harness reads (runtime/cells.h) are found from game/.
    qel_reuse_precompiled_header(${name} qel_module_test_pch
      LIBS GTest::gtest GTest::gmock ${QEL_MODULE_TEST_HEADER_LIBS}
      HEADERS <gtest/gtest.h> <gmock/gmock.h> ${QEL_MODULE_TEST_HEADERS}
      INCLUDES ${PROJECT_SOURCE_DIR}/game OPTIONS ${QEL_TEST_CXX_OPTIONS})
  else()
    qel_reuse_precompiled_header(${name} qel_test_pch LIBS GTest::gtest GTest::gmock
      HEADERS <gtest/gtest.h> <gmock/gmock.h> OPTIONS ${QEL_TEST_CXX_OPTIONS})
  endif()
  qel_batch_test_units(${name})
  if(arg_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ENVIRONMENT "${arg_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# qel_add_benchmark(NAME SOURCES... LIBS...): a Google Benchmark program; run by hand, not by ctest.
function(qel_add_benchmark name)
  if(NOT QEL_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  qel_take_test_helpers(sources libs "${arg_SOURCES}" "${arg_LIBS}")
  qel_sources_not_in_libs(sources "${sources}" "${libs}")
  add_executable(${name} ${sources})
  set_property(TARGET ${name} PROPERTY QEL_TEST_PROGRAM ON)
  target_link_libraries(${name} PRIVATE ${libs} benchmark::benchmark benchmark::benchmark_main)
  qel_host_warnings(${name})
  qel_reuse_precompiled_header(${name} qel_benchmark_pch LIBS benchmark::benchmark
    HEADERS <benchmark/benchmark.h>)
  qel_batch_test_units(${name})
endfunction()

# Test and benchmark programs a component declares itself (add_executable, for a setting of their
# own) compile as qel_add_test's and qel_add_benchmark's do: test units at the tests' level, both
# on their shared precompiled header (a fifth less compile time for the desktop's, the host's and
# the renderer's test units). Their units are not batched: most read names a neighbour declares.
# Called once every component is in, over `dir` and below.
function(qel_treat_own_test_programs dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    get_target_property(treated ${target} QEL_TEST_PROGRAM)
    if(NOT type STREQUAL "EXECUTABLE" OR treated)
      continue()
    endif()
    get_target_property(libs ${target} LINK_LIBRARIES)
    if(libs MATCHES "GTest::(gtest|gmock)")
      target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${QEL_TEST_CXX_OPTIONS}>)
      if(TARGET qel_test_pch)
        qel_reuse_precompiled_header(${target} qel_test_pch)
      endif()
    elseif(libs MATCHES "benchmark::benchmark")
      if(TARGET qel_benchmark_pch)
        qel_reuse_precompiled_header(${target} qel_benchmark_pch)
      endif()
    endif()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub ${subdirs})
    qel_treat_own_test_programs(${sub})
  endforeach()
endfunction()
