// What state_save costs: a realistic state of about 4 MB (random RAM, the GPU's video memory,
// the sound RAM) made, sealed and written by atomic replace, side by side with cp of the same
// bytes followed by sync.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "qel_core/devices/card.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/devices/mdec.h"
#include "qel_core/devices/spu.h"
#include "qel_core/session/device_kinds.h"
#include "qel_game/file_commands.h"
#include "qel_game/native.h"
#include "qel_testkit/temp_dir.h"

namespace {

using namespace qel_core;
using qel_game::native::NativeModule;
using Session = control::Session<NativeModule>;

// Built on the first call and kept for the rest of the process, so both benchmarks work from one
// session and their byte counts describe the same state.
Session& playing() {
  static Session s = [] {
    runtime::Devices devices;
    devices.gpu = std::make_unique<devices::gpu::Gpu>();
    devices.spu = std::make_unique<devices::spu::Spu>();
    devices.mdec = std::make_unique<devices::mdec::Mdec>();
    devices.card = std::make_unique<devices::card::Card>();
    Session made(runtime::Runtime<NativeModule>(NativeModule::create(), std::move(devices)),
                 snapshot::standard_kinds(), [] { return rewind::Time{}; });
    for (int k = 0; k < 30; k++) {
      // No benchmark state is at hand here to report an error through, so a failed frame ends the
      // process.
      if (!made.frame().ok()) std::abort();
    }
    // No run of zeros for the format to leave out.
    std::mt19937 random(9);
    // Filled only after the 30 frames, so that they do not run on random memory.
    auto ram = *made.runtime().memory().bytes(memory::kRamBase, memory::kRamSize);
    // Setting the lowest bit makes each byte odd and so never zero: 0x00 becomes 0x01, 0x42
    // becomes 0x43.
    for (std::uint8_t& b : ram) b = static_cast<std::uint8_t>(random() | 1);
    return made;
  }();
  return s;
}

// One folder for both benchmarks, so the saved state and the copy land on the same file system.
const qel_testkit::TempDir& folder() {
  static qel_testkit::TempDir dir;
  return dir;
}

void BM_StateSave(benchmark::State& state) {
  Session& s = playing();
  const std::string path = (folder().path() / "saved.state").string();
  const json::Value command = {{"cmd", "state_save"}, {"path", path}};
  std::uint64_t bytes = 0;
  for (auto _ : state) {
    // The path stays the same, so iterations after the first replace a file that is already there.
    const json::Value reply = qel_game::storage::command(s, command);
    const json::Value* written = json::member(reply, "bytes");
    // A reply without "bytes" counts as a failed save. SkipWithError does not leave the loop body,
    // so the next line has to cope with the null itself.
    if (!written) state.SkipWithError("state_save failed");
    bytes = written ? json::integer_value(*written).value_or(0) : 0;
  }
  state.counters["state_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_StateSave)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CopyThenSync(benchmark::State& state) {
  Session& s = playing();
  const auto made = s.snapshot_bytes();
  if (!made) std::abort();
  const auto source = folder().path() / "source.state";
  // The temporary stream is closed at the end of this statement, so the whole file is written out
  // before cp reads it.
  std::ofstream(source, std::ios::binary)
      .write(reinterpret_cast<const char*>(made->data()),
             static_cast<std::streamsize>(made->size()));
  const std::string command =
      "cp '" + source.string() + "' '" + (folder().path() / "copied.state").string() + "' && sync";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("cp or sync failed");
  }
  state.counters["state_bytes"] = static_cast<double>(made->size());
}
// Wall time, because cp and sync run in a child process whose CPU time is not counted in this
// one's.
BENCHMARK(BM_CopyThenSync)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
