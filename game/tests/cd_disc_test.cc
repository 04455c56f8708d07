// The game's CD file system reading files from a synthetic disc image through the real CD
// drive device, hosted the way the frame loop hosts it: time moves to the drive's next event at
// every wait, and the drive's interrupts are delivered between runs.
#include <gtest/gtest.h>

#include <memory>

#include "cd_drive.h"
#include "qel_core/devices/cd.h"
#include "qel_disc/read_at.h"
#include "qel_disc/source.h"
#include "qel_testkit/disc/disc_builder.h"

namespace cd_test {
namespace {

using qel_core::module::AsyncState;
using qel_core::module::ImportCall;
using qel_core::module::ImportResult;
using Bytes = std::vector<u8>;

constexpr std::uint64_t kFrame = 564'480;
constexpr u32 kDestination = 0x80100000;
constexpr u32 kList = 0x80020000;

Bytes pattern(std::size_t size, u32 seed) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; i++) bytes[i] = static_cast<u8>((i * 31 + seed * 7) ^ (i >> 9));
  return bytes;
}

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

struct DiscFile {
  const char* path;
  u32 lba;
  Bytes data;
};

class DiscHost final : public qel_core::module::ImportHandler {
 public:
  ImportResult import(const ImportCall& call, qel_core::memory::GameMemory& memory) override {
    if (call.name.starts_with("cd_")) {
      qel_core::devices::DeviceContext context{memory, pending, error, cycle};
      const auto result = cd.import(call.name.substr(3), call.args, context);
      if (!result) return ImportResult::trap();
      return ImportResult::done(*result);
    }
    return others.import(call, memory);
  }

  // One host step: time moves to the drive's next event, or a frame on.
  void step(qel_core::memory::GameMemory& memory) {
    const auto next = cd.next_event();
    cycle = next ? std::max(cycle, *next) : cycle + kFrame;
    qel_core::devices::DeviceContext context{memory, pending, error, cycle};
    cd.run_events(context);
  }

  qel_core::devices::cd::Cd cd;
  std::uint64_t cycle = 0;
  std::vector<qel_core::devices::Interrupt> pending;
  std::optional<std::string> error;
  qel_testkit::ScriptedImports others;
};

class CdDisc : public ::testing::Test {
 protected:
  CdDisc() {
    module.set_handler(&host);
    auto memory = module.memory();
    (void)memory.write_u32(kIntrMask, 0xFFFFFFFF);
    for (u32 command = 0; command < 32; command++)
      (void)memory.write_u32(kChecksStatus + 4 * command, 1);
    (void)memory.write_u32(kParameterCount + 4 * kSetloc, 3);
    (void)memory.write_u32(kParameterCount + 4 * kSetmode, 1);
    for (u32 command : {kStandby, kStop, kPause, kInit, kSeekL}) {
      (void)memory.write_u32(kHasSecondResponse + 4 * command, 1);
    }
    for (u32 command : {kReadN, kReadS}) (void)memory.write_u32(kClearsReady + 4 * command, 1);
    (void)memory.write_u32(kFileIndexCell, kFileTable);
    (void)memory.write_u32(kDirectoryTableCell, kDirectoryTable);
  }

  void insert(const std::vector<DiscFile>& files) {
    qel_testkit::disc::DiscBuilder builder;
    Bytes table(0x8000, 0);
    for (std::size_t k = 0; k < files.size(); k++) {
      builder.file(files[k].path, files[k].data, files[k].lba);
      const u32 size = static_cast<u32>(files[k].data.size());
      const Bytes entry{static_cast<u8>(files[k].lba),       static_cast<u8>(files[k].lba >> 8),
                        static_cast<u8>(files[k].lba >> 16), static_cast<u8>(size),
                        static_cast<u8>(size >> 8),          static_cast<u8>(size >> 16),
                        static_cast<u8>(size >> 24)};
      std::copy(entry.begin(), entry.end(), table.begin() + 7 * static_cast<long>(k));
    }
    Bytes directories(122, 0);
    directories[2 * 4] = 1;  // directory (4, 0): file 1 is table entry 1
    directories[120] = 1;    // disc 1
    builder.data(24, table).data(40, directories);
    Bytes image = builder.build();
    const std::uint64_t length = image.size();
    auto source = qel_disc::source::BinSource::new_source(
        std::make_unique<ImageReadAt>(std::move(image)), length, 0, std::nullopt);
    ASSERT_TRUE(source.has_value());
    host.cd.insert_disc(1, std::move(*source));
  }

  u32 run(u32 entry, u32 a = 0, u32 b = 0, u32 c = 0) {
    auto result = qel_testkit::call_test_resumed(module, entry, a, b, c, 100001, [this] {
      auto memory = module.memory();
      host.step(memory);
      deliver();
    });
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    EXPECT_FALSE(host.error) << *host.error;
    return result.value_or(0xDEADDEAD);
  }

  void deliver() {
    const auto raised = std::move(host.pending);
    host.pending.clear();
    for (const auto& interrupt : raised) {
      ASSERT_TRUE(module.interrupt(interrupt.kind, interrupt.argument));
      ASSERT_EQ(module.async_state(), AsyncState::Normal);
    }
  }

  Bytes bytes(u32 address, std::size_t size) {
    Bytes out(size);
    EXPECT_TRUE(module.memory().read(address, out));
    return out;
  }

  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  DiscHost host;
};

TEST_F(CdDisc, TheGameReadsItsFilesFromADiscThroughTheDrive) {
  const std::vector<DiscFile> files{{"DATA/FIELD.BIN", 1000, pattern(5001, 1)},
                                    {"DATA/MAP.BIN", 1010, pattern(4096, 2)},
                                    {"DATA/TEXT.BIN", 1012, pattern(300, 3)},
                                    {"DATA/SOUND.BIN", 1100, pattern(70000, 4)}};
  insert(files);
  ASSERT_EQ(run(kCdInit), 1u);
  run(kSetMode, 0xA0);
  ASSERT_EQ(run(kSyncReads, 0), 0u);
  // As boot loads the file and directory tables.
  run(kReadRawSectors, 24, kFileTable, 0x8000);
  ASSERT_EQ(run(kSyncReads, 0), 0u);
  run(kReadRawSectors, 40, kDirectoryTable, 122);
  ASSERT_EQ(run(kSyncReads, 0), 0u);
  run(kSelectDirectory, 4, 0);
  EXPECT_EQ(run(kGetDiscNumber), 1u);
  EXPECT_EQ(run(kGetFileSize, 4), 70000u);

  ASSERT_TRUE(module.memory().write_u32(kExtraArgument, 0x80));
  run(kReadFile, 1, kDestination, 2);
  ASSERT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(bytes(kDestination, 5001), files[0].data);

  const u32 destinations[] = {0x80140000, 0x80150000, 0x80160000};
  const u32 entries[][2] = {{4, destinations[2]}, {2, destinations[0]}, {3, destinations[1]}};
  for (u32 i = 0; i < 3; i++) {
    ASSERT_TRUE(module.memory().write_u32(kList + 8 * i, entries[i][0]));
    ASSERT_TRUE(module.memory().write_u32(kList + 8 * i + 4, entries[i][1]));
  }
  ASSERT_TRUE(module.memory().write_u32(kList + 24, 0));
  ASSERT_TRUE(module.memory().write_u32(kMaxListGapSectors, 16));
  run(kReadFileList, kList, 0);
  ASSERT_EQ(run(kSyncReads, 0), 0u);
  EXPECT_EQ(bytes(destinations[0], 4096), files[1].data);
  EXPECT_EQ(bytes(destinations[1], 300), files[2].data);
  EXPECT_EQ(bytes(destinations[2], 70000), files[3].data);
  EXPECT_EQ(module.memory().read_u32(kErrorCount).value(), 0u);
}

}  // namespace
}  // namespace cd_test
