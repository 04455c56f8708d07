// The CD test modules hosted the way the frame loop hosts the game: the real CD drive and GPU
// devices behind the imports, time moving to the devices' next event at every wait, and the
// raised interrupts delivered between runs. A synthetic disc holds the files and the game's
// file table.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "qel_core/devices/cd.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/devices/mdec.h"
#include "qel_game/native.h"
#include "qel_testkit/disc/disc_builder.h"
#include "qel_testkit/scripted_imports.h"

namespace cd_test {

using Bytes = std::vector<std::uint8_t>;

struct DiscFile {
  const char* path;
  std::uint32_t lba;
  Bytes data;
};

Bytes pattern(std::size_t size, std::uint32_t seed);

// The devices behind the imports, and the clock they run on.
class DiscHost final : public qel_core::module::ImportHandler {
 public:
  qel_core::module::ImportResult import(const qel_core::module::ImportCall& call,
                                        qel_core::memory::GameMemory& memory) override;

  // One wait: time moves to the devices' next event, or a frame on, and the events due run.
  void step(qel_core::memory::GameMemory& memory);

  qel_core::devices::cd::Cd cd;
  qel_core::devices::gpu::Gpu gpu;
  qel_core::devices::mdec::Mdec mdec;
  // A GPU slower than the device, whose transfers take no time: each transfer keeps the
  // channel busy this many cycles.
  std::uint64_t gpu_transfer_cycles = 0;
  std::uint64_t cycle = 0;
  std::vector<qel_core::devices::Interrupt> pending;
  std::optional<std::string> error;
  qel_testkit::ScriptedImports others;
  // A fault of the test's making: the first transfer of this disc sector's data into memory is
  // lost, as if the sector had been dropped; the bytes there stay as they were.
  std::optional<std::uint32_t> drop_sector;
  // The drive's commands in the order sent, and the display-control words.
  std::vector<std::uint8_t> commands;
  std::vector<std::uint32_t> display_controls;
  // Runs after every wait, for a test's hand on the devices mid-run.
  std::function<void()> on_step;

 private:
  std::optional<std::uint64_t> next_event() const;
  qel_core::module::ImportResult dropped_transfer(const qel_core::module::ImportCall& call,
                                                  qel_core::devices::DeviceContext& context);
  std::optional<std::uint32_t> last_delivered_;
  void run_due(qel_core::memory::GameMemory& memory);
  qel_core::module::ImportResult gpu_import(const qel_core::module::ImportCall& call,
                                            qel_core::devices::DeviceContext& context);
  std::uint64_t gpu_free_at_ = 0;
};

// Video memory's rows of a rectangle, in halfword units.
std::vector<std::uint16_t> vram(qel_core::devices::gpu::Gpu& gpu, std::uint32_t x, std::uint32_t y,
                                std::uint32_t w, std::uint32_t h);

// A test module on the host, with the CD library's tables as the game's executable brings them.
class DiscRunner {
 public:
  DiscRunner();

  // Puts a disc with the files in the drive, its file table at sector 24 and its directory
  // table at sector 40 (directory (4, 0) numbers the files from 1); `more` adds sectors of its
  // own over the files' (a movie's, say).
  void insert(const std::vector<DiscFile>& files,
              const std::function<void(qel_testkit::disc::DiscBuilder&)>& more = {});
  // Puts a whole raw image in the drive as disc `number`, or beside it in the set.
  void insert_image(Bytes image, std::uint8_t number = 1);
  void add_image(Bytes image, std::uint8_t number);
  // Runs an entry to its end, the host taking each suspension as one wait.
  std::expected<std::uint32_t, std::string> run(std::uint32_t entry, std::uint32_t a = 0,
                                                std::uint32_t b = 0, std::uint32_t c = 0);
  // The drive set up and the tables read, as boot leaves them, directory (4, 0) selected.
  std::expected<void, std::string> boot();

  std::uint32_t word(std::uint32_t address);
  void set(std::uint32_t address, std::uint32_t value);
  Bytes bytes(std::uint32_t address, std::size_t size);

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  DiscHost host;

 private:
  std::expected<void, std::string> deliver();
};

}  // namespace cd_test
