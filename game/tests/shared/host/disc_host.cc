/*
 * Runs a translated module's disc code against simulated drive, GPU and MDEC devices that share
 * one clock. DiscHost answers the module's imports by their name's prefix and moves the clock from
 * one device event to the next, so waiting costs no real time. DiscRunner calls the module's
 * entries; whenever the module suspends, it steps the host, then hands the interrupts gathered in
 * the pending list to the module. A disc has to be inserted before boot, which reads the file and
 * directory tables from it into console memory.
 */
#include "disc_host.h"

#include <algorithm>
#include <memory>

#include "qel_disc/read_at.h"
#include "qel_disc/source.h"
#include "qel_testkit/console_memory.h"
#include "qel_testkit/disc/disc_builder.h"
#include "qel_testkit/test_entry.h"
#include "tests/system/cd/cd_ids.h"

namespace cd_test {

using qel_core::module::AsyncState;
using qel_core::module::ImportCall;
using qel_core::module::ImportResult;

namespace {

// How far the clock moves in a step when no device has an event to come.
constexpr std::uint64_t kFrame = 564'480;
constexpr std::uint32_t kGpuBusy = 1u << 24;
constexpr std::uint32_t kSuspensionLimit = 200000;
// The file table takes 0x8000 bytes, or 16 sectors of 2048, so it fills sectors 24 to 39 and the
// directory table starts right after it. A larger table needs the second number moved.
constexpr std::uint32_t kFileTableSector = 24;
constexpr std::uint32_t kDirectoryTableSector = 40;

// A disc image held in memory.
class ImageReadAt final : public qel_disc::read_at::ReadAt {
 public:
  explicit ImageReadAt(Bytes bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t length() const override { return bytes_.size(); }
  std::expected<void, qel_disc::read_at::IoError> read_at(std::uint64_t offset,
                                                          std::span<std::uint8_t> out) override {
    std::copy_n(bytes_.begin() + static_cast<long>(offset), out.size(), out.begin());
    return {};
  }

 private:
  Bytes bytes_;
};

// An empty value means no event. It can't go through a plain minimum, because an empty optional
// orders before any time and would hide the other device's event.
std::optional<std::uint64_t> earliest(std::optional<std::uint64_t> a,
                                      std::optional<std::uint64_t> b) {
  if (!a) return b;
  if (!b) return a;
  return std::min(*a, *b);
}

}  // namespace

// Test data that a test can compute again from size and seed. The first term repeats every 256
// bytes, so i >> 9 is mixed in to tell sectors apart: with seed 1, byte 0 is 7 and byte 2048 is 7
// ^ 4 = 3.
Bytes pattern(std::size_t size, std::uint32_t seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; i++) bytes[i] = static_cast<u8>((i * 31 + seed * 7) ^ (i >> 9));
  return bytes;
}

// Copies a rectangle row by row out of video memory 1024 pixels wide: pixel (2, 1) is index 1026.
// Columns don't wrap, so x + w must stay within 1024.
std::vector<std::uint16_t> vram(qel_core::devices::gpu::Gpu& gpu, std::uint32_t x, std::uint32_t y,
                                std::uint32_t w, std::uint32_t h) {
  const auto pixels = gpu.core().pixels.deref();
  std::vector<std::uint16_t> out;
  out.reserve(std::size_t{w} * h);
  for (std::uint32_t row = 0; row < h; row++) {
    for (std::uint32_t col = 0; col < w; col++) out.push_back(pixels[(y + row) * 1024 + x + col]);
  }
  return out;
}

ImportResult DiscHost::import(const ImportCall& call, qel_core::memory::GameMemory& memory) {
  qel_core::devices::DeviceContext context{memory, pending, error, cycle};
  // Has to come before the general "cd_" route, which would otherwise take this call.
  if (drop_sector && call.name == "cd_get_sector") return dropped_transfer(call, context);
  if (call.name == "cd_command" && !call.args.empty()) {
    commands.push_back(static_cast<std::uint8_t>(call.args[0]));
  }
  if (call.name.starts_with("cd_")) {
    const auto result = cd.import(call.name.substr(3), call.args, context);
    return result ? ImportResult::done(*result) : ImportResult::trap();
  }
  if (call.name.starts_with("gpu_")) return gpu_import(call, context);
  if (call.name.starts_with("mdec_")) {
    const auto result = mdec.import(call.name.substr(5), call.args, context);
    return result ? ImportResult::done(*result) : ImportResult::trap();
  }
  // Lets module code that polls without suspending see time pass. The answer 0 means that no event
  // is to come. Interrupts raised here wait in the pending list until the next delivery.
  if (call.name == "poll_now") {
    const auto next = next_event();
    if (!next) return ImportResult::done(0);
    cycle = std::max(cycle, *next);
    run_due(memory);
    return ImportResult::done(1);
  }
  return others.import(call, memory);
}

// The drive's trace says which sector its buffer holds; a whole sector's transfer of the
// dropped one runs, then the memory it wrote is put back.
ImportResult DiscHost::dropped_transfer(const ImportCall& call,
                                        qel_core::devices::DeviceContext& context) {
  constexpr std::uint32_t kSectorWords = 512;
  // The last sector is remembered between calls, because several transfers may read from one
  // sector and leave the trace empty. Restarting the trace makes the next call see just what came
  // after this one.
  if (auto trace = cd.take_trace(); trace && !trace->empty())
    last_delivered_ = trace->back().sector;
  cd.start_trace();
  // A transfer of fewer than 512 words goes through untouched and leaves the drop armed for the
  // whole sector.
  const bool drop =
      last_delivered_ == drop_sector && call.args.size() >= 2 && call.args[1] >= kSectorWords;
  Bytes kept(drop ? std::size_t{call.args[1]} * 4 : 0);
  if (drop) (void)context.memory.read(call.args[0], kept);
  const auto result = cd.import("get_sector", call.args, context);
  if (drop) {
    (void)context.memory.write(call.args[0], kept);
    // The drop works once, so reading the same sector again delivers its data.
    drop_sector.reset();
  }
  return result ? ImportResult::done(*result) : ImportResult::trap();
}

ImportResult DiscHost::gpu_import(const ImportCall& call,
                                  qel_core::devices::DeviceContext& context) {
  const std::string_view name = call.name.substr(4);
  if (name == "gp1" && !call.args.empty()) display_controls.push_back(call.args[0]);
  // While the slow transfer runs, the channel reads busy and its completion waits.
  if (name == "dma_control" && cycle < gpu_free_at_) return ImportResult::done(gpu.chcr());
  const auto result = gpu.import(name, call.args, context);
  if (!result) return ImportResult::trap();
  // With the clock at 1000 and a transfer of 5000 cycles, the channel stays busy until 6000.
  if (name == "dma" && (gpu.chcr() & kGpuBusy)) gpu_free_at_ = cycle + gpu_transfer_cycles;
  return ImportResult::done(*result);
}

// The GPU's event is moved to the end of its slow transfer, matching the test in run_due. Without
// that, step would keep returning to a time at which the GPU isn't run, and the clock would stand
// still.
std::optional<std::uint64_t> DiscHost::next_event() const {
  std::optional<std::uint64_t> gpu_done = gpu.next_event();
  if (gpu_done) gpu_done = std::max(*gpu_done, gpu_free_at_);
  return earliest(earliest(cd.next_event(), gpu_done), mdec.next_event());
}

void DiscHost::run_due(qel_core::memory::GameMemory& memory) {
  qel_core::devices::DeviceContext context{memory, pending, error, cycle};
  cd.run_events(context);
  mdec.run_events(context);
  if (cycle >= gpu_free_at_) gpu.run_events(context);
}

// One wait of the module. The maximum keeps an overdue event from turning the clock back. The
// callback runs after the devices and before run delivers their interrupts.
void DiscHost::step(qel_core::memory::GameMemory& memory) {
  const auto next = next_event();
  cycle = next ? std::max(cycle, *next) : cycle + kFrame;
  run_due(memory);
  if (on_step) on_step();
}

DiscRunner::DiscRunner() {
  module.set_handler(&host);
  set(kIntrMask, 0xFFFFFFFF);
  // These tables hold a word per drive command, so the entry of command 2 lies 8 bytes in.
  for (u32 command = 0; command < 32; command++) set(kChecksStatus + 4 * command, 1);
  set(kParameterCount + 4 * kSetloc, 3);
  set(kParameterCount + 4 * kSetmode, 1);
  for (u32 command : {kStandby, kStop, kPause, kInit, kSeekL}) {
    set(kHasSecondResponse + 4 * command, 1);
  }
  for (u32 command : {kReadN, kReadS}) set(kClearsReady + 4 * command, 1);
  set(kFileIndexCell, kFileTable);
  set(kDirectoryTableCell, kDirectoryTable);
  set(kPcFileDescriptor, 0xFFFFFFFF);
}

void DiscRunner::insert(const std::vector<DiscFile>& files,
                        const std::function<void(qel_testkit::disc::DiscBuilder&)>& more) {
  qel_testkit::disc::DiscBuilder builder;
  Bytes table(0x8000, 0);
  for (std::size_t k = 0; k < files.size(); k++) {
    builder.file(files[k].path, files[k].data, files[k].lba);
    const u32 size = static_cast<u32>(files[k].data.size());
    // A table entry is 7 bytes, low byte first: three for the sector, four for the size. Sector
    // 0x012345 with 0x800 bytes gives 45 23 01 00 08 00 00.
    const Bytes entry{static_cast<u8>(files[k].lba),       static_cast<u8>(files[k].lba >> 8),
                      static_cast<u8>(files[k].lba >> 16), static_cast<u8>(size),
                      static_cast<u8>(size >> 8),          static_cast<u8>(size >> 16),
                      static_cast<u8>(size >> 24)};
    std::copy(entry.begin(), entry.end(), table.begin() + 7 * static_cast<long>(k));
  }
  // The length matches the 122 bytes that boot reads.
  Bytes directories(122, 0);
  directories[2 * 4] = 1;  // directory (4, 0): file 1 is table entry 1
  directories[120] = 1;    // disc 1
  builder.data(kFileTableSector, table).data(kDirectoryTableSector, directories);
  if (more) more(builder);
  insert_image(builder.build());
}

namespace {

qel_core::devices::cd::DiscImage image_source(Bytes image) {
  // Taken before the move, which would leave the image without its size.
  const std::uint64_t length = image.size();
  auto source = qel_disc::source::BinSource::new_source(
      std::make_unique<ImageReadAt>(std::move(image)), length, 0, std::nullopt);
  // On a null source the callers leave the drive as it was.
  return source ? std::move(*source) : nullptr;
}

}  // namespace

void DiscRunner::insert_image(Bytes image, std::uint8_t number) {
  if (auto source = image_source(std::move(image))) host.cd.insert_disc(number, std::move(source));
}

void DiscRunner::add_image(Bytes image, std::uint8_t number) {
  if (auto source = image_source(std::move(image))) host.cd.add_disc(number, std::move(source));
}

std::expected<void, std::string> DiscRunner::boot() {
  // Each table read is followed by a sync, so the data has arrived before a later step uses it;
  // selecting a directory needs both tables.
  const std::pair<u32, std::vector<u32>> steps[] = {
      {kCdInit, {}},     {kSetMode, {0xA0}},
      {kSyncReads, {0}}, {kReadRawSectors, {kFileTableSector, kFileTable, 0x8000}},
      {kSyncReads, {0}}, {kReadRawSectors, {kDirectoryTableSector, kDirectoryTable, 122}},
      {kSyncReads, {0}}, {kSelectDirectory, {4, 0}},
      {kHeapInit, {}},
  };
  for (const auto& [entry, args] : steps) {
    std::vector<u32> a = args;
    a.resize(3, 0);
    const auto ran = run(entry, a[0], a[1], a[2]);
    if (!ran) return std::unexpected(ran.error());
    if (entry == kCdInit && *ran != 1) return std::unexpected("the drive did not start");
  }
  return {};
}

std::expected<std::uint32_t, std::string> DiscRunner::run(std::uint32_t entry, std::uint32_t a,
                                                          std::uint32_t b, std::uint32_t c) {
  const auto result = qel_testkit::call_test_resumed(module, entry, a, b, c, kSuspensionLimit, [&] {
    auto memory = module.memory();
    host.step(memory);
    return deliver();
  });
  if (!result) return std::unexpected(result.error().text);
  // A device may have noted an error although the call itself returned normally.
  if (host.error) return std::unexpected(*host.error);
  return *result;
}

// As the frame loop delivers: each raised interrupt in order, the drive pulling in its next
// sector after each.
std::expected<void, std::string> DiscRunner::deliver() {
  while (!host.pending.empty()) {
    // The list is emptied before its interrupts are handled, as a handler's own imports can raise
    // more. Those land in the fresh list and are taken by the next round.
    const auto raised = std::exchange(host.pending, {});
    for (const auto& interrupt : raised) {
      const auto ran = module.interrupt(interrupt.kind, interrupt.argument);
      if (!ran) return std::unexpected(ran.error().text);
      // A handler has to finish in one go, since nothing here would resume it.
      if (module.async_state() != AsyncState::Normal) {
        return std::unexpected("an interrupt handler suspended");
      }
      host.cd.pull_in_sectors(host.cycle);
    }
  }
  return {};
}

std::uint32_t DiscRunner::word(std::uint32_t address) {
  return console_memory::word(module.memory(), address);
}

void DiscRunner::set(std::uint32_t address, std::uint32_t value) {
  (void)module.memory().write_u32(address, value);
}

Bytes DiscRunner::bytes(std::uint32_t address, std::size_t size) {
  Bytes out(size);
  (void)module.memory().read(address, out);
  return out;
}

}  // namespace cd_test
