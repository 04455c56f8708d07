# The CD suite: the CD library, its interrupt intake, the stream intake, the game's CD file
# system and its sector stream ring, run inside a translated test module against a scripted
# drive.
set(cd_game_sources
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/entry.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/interrupts.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/loop.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/runtime/arithmetic.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/heap.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/events.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/cd_library.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/cd_intake.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/cd_stream.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/cd_file.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/cd_read.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/cd_list.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/cd_host.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/cd_stubs.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/stream_ring.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/stream_frames.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/stream_image.cc)

qel_add_test_module(qel_test_module_cd SOURCES
  ${cd_game_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/cd_dispatch.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/cd_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/mode/party_files.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/party_files_unreached.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/cd_entries.cc)

qel_add_module_test(game_cd_tests MODULE qel_test_module_cd SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/cd_drive.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/cd_library_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/cd_read_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/cd_stream_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/stream_ring_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/stream_frames_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/stream_image_test.cc
  LIBS qel::locale)

# The same library with the real graphics library, hosted on the real CD drive and GPU devices
# with a synthetic disc: file reads, streams and streamed images end to end, and their benchmark.
qel_add_test_module(qel_test_module_cd_disc SOURCES
  ${cd_game_sources}
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_queue.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_image.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_env.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/system/gpu_prim.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/cd_dispatch.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/mode_dispatch_restart.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/cd_gpu_world.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/read_error_screen_unreached.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/module/gpu_queue_workers.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/mode/party_files.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/party_files_unreached.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/cd_entries.cc)

qel_add_module_test(game_cd_disc_tests MODULE qel_test_module_cd_disc SOURCES
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/host/disc_host.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/cd_disc_test.cc
  ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/stream_disc_test.cc
  LIBS qel::devices qel::testkit_disc)

qel_add_benchmark(bench_stream
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/system/cd/stream_bench.cc ${CMAKE_CURRENT_SOURCE_DIR}/tests/shared/host/disc_host.cc
  LIBS qel_testkit qel_game_native qel_test_module_cd_disc qel::devices qel::testkit_disc)
