// The drive in the runtime's frame loop: a game reading sectors through its imports while the
// image's bytes arrive late.
#include "cd_fixture.h"
#include "qel_core/runtime/runtime.h"
#include "runtime/tests/fakes.h"

namespace qel_core::devices::cd::testing {
namespace cd_runtime_test {
namespace {

using qel_testkit::disc::DiscBuilder;
using qel_testkit::disc::pattern;
using runtime::testing::FakeCard;
using runtime::testing::FakeGpu;
using runtime::testing::FakeModule;
using runtime::testing::FakeSound;
using Guest = FakeModule::Guest;

constexpr std::uint32_t kParams = 0x80001000;
constexpr std::uint32_t kReply = 0x80002000;
constexpr std::uint32_t kSector = 0x80003000;

// Sector 31 is held back, so the game gets sector 30, the frame calls then report stalls, and the
// read goes on once the third stall unblocks the image. The delay must show up as stalled reports,
// not as an error or as wrong bytes.
TEST(CdInTheRuntime, AGameReadWaitsForImageBytesAcrossCalls) {
  auto control = std::make_shared<ImageControl>();
  DiscBuilder disc;
  disc.data(30, pattern(4 * 2'048, 11));
  disc.min_sectors(60);
  control->blocked.insert(31);

  runtime::Devices devices;
  auto drive = std::make_unique<Cd>();
  drive->insert_disc(1, image_of(disc.build(), control));
  devices.cd = std::move(drive);
  devices.gpu = std::make_unique<FakeGpu>();
  devices.spu = std::make_unique<FakeSound>();
  devices.card = std::make_unique<FakeCard>();

  FakeModule module;
  module.then(0, [](Guest& g) {
    auto memory = g.module.memory();
    // With the offset of 150 sectors taken off, 0:02:30 is (0 * 60 + 2) * 75 + 30 - 150 = 30, the
    // first patterned sector.
    const auto at = msf(0, 2, 30);
    ASSERT_TRUE(memory.write(kParams, at));
    g.call("cd_command", {0x02, kParams, 3});
    g.call("cd_command", {0x06, kParams, 0});
    g.yield(1);
  });
  std::vector<Bytes> copied;
  module.state->on_interrupt = [&copied](Guest& g, std::uint32_t kind, std::uint32_t) {
    if (kind != 2) return;
    // A response arriving behind others raises no interrupt of its own, so the handler takes
    // responses until 0 comes back; stopping after one could leave the rest unannounced.
    for (;;) {
      const std::uint32_t taken = g.call("cd_interrupt", {kReply}).value;
      if (taken == 0) return;
      // The low byte is the response kind, and kind 1 brings a sector; acknowledgements and
      // completions are taken and dropped.
      if ((taken & 0xFF) != 1) continue;
      g.call("cd_get_sector", {kSector, 512});
      Bytes data(2'048);
      auto memory = g.module.memory();
      ASSERT_TRUE(memory.read(kSector, data));
      copied.push_back(std::move(data));
      if (copied.size() == 3) g.call("cd_command", {0x09, kParams, 0});
    }
  };

  runtime::Runtime<FakeModule> runtime(module, std::move(devices));
  int stalls = 0;
  // The limit of 400 calls turns a read that gets stuck into a failed count below instead of an
  // endless loop.
  for (int call = 0; call < 400 && copied.size() < 3; ++call) {
    const auto report = runtime.run_frame();
    ASSERT_TRUE(report) << report.error().message();
    if (report->stalled) {
      stalls += 1;
      if (stalls == 3) control->blocked.clear();
    }
  }
  EXPECT_EQ(stalls, 3);
  ASSERT_EQ(copied.size(), 3u);
  const Bytes data = pattern(4 * 2'048, 11);
  for (std::size_t i = 0; i < copied.size(); ++i) {
    EXPECT_EQ(copied[i], Bytes(data.begin() + static_cast<std::ptrdiff_t>(2'048 * i),
                               data.begin() + static_cast<std::ptrdiff_t>(2'048 * (i + 1))))
        << "sector " << 30 + i;
  }
}

}  // namespace
}  // namespace cd_runtime_test
}  // namespace qel_core::devices::cd::testing
