// The device commands over the translated session test module with the real devices: a second of
// the module's tone captured and written as raw s16le is measured by ffmpeg's astats, whose peak
// and RMS levels agree with the reply, and the reply's hash is the FNV-1a 64 of those bytes; a
// card's saves listed by card_list.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "card/tests/card_images.h"
#include "module_game.h"
#include "qel_core/commands/vocabulary.h"
#include "qel_core/devices/card.h"
#include "qel_core/devices/spu.h"
#include "qel_core/memory/hash.h"
#include "qel_core/session/device_kinds.h"
#include "qel_core/session/session.h"
#include "qel_game/native.h"
#include "qel_testkit/astats.h"
#include "qel_testkit/temp_dir.h"

namespace qel_core::control {
namespace {

using qel_game::native::NativeModule;
using qel_testkit::have_ffmpeg;
using qel_testkit::per_channel;
using testing::module_game;

// Both tests drive a Session built on module_game() through JSON commands and hold the replies
// against something worked out apart from it: ffmpeg's measurements and a hash in the first, a
// card image built in place in the second. The commands go in through execute, while the test
// reaches the concrete device through the runtime's services to empty its sound output or put a
// card in. The session's clock is fixed.
TEST(CaptureModule, AstatsMeasuresTheCapturedToneAsTheReplyDoes) {
  if (!have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  Session<NativeModule> session(module_game(), snapshot::standard_kinds(),
                                [] { return rewind::Time{}; });
  auto& spu = static_cast<devices::spu::Spu&>(*session.runtime().services().devices.spu);
  const auto send = [&](std::string_view line) {
    return session.execute(*json::parse_value(line));
  };
  ASSERT_EQ(json::write_compact(send(R"({"cmd": "audio_capture", "action": "start"})")),
            R"({"capturing":true,"tap":false})");
  std::vector<std::int16_t> drained(8192);
  for (int k = 0; k < 60; k++) {
    const FrameResult ran = session.frame();
    ASSERT_TRUE(ran.ok() && ran.completed) << ran.display();
    // Sound is taken until none is left, so the host's output does not pile up over the sixty
    // frames. The drained samples are dropped, since the capture's reply carries its own copy.
    while (spu.take_audio(drained) != 0) {
    }
  }
  const json::Value reply = send(R"({"cmd": "audio_capture", "action": "stop", "samples": true})");
  ASSERT_TRUE(reply.contains("samples")) << json::write_compact(reply);
  const auto bytes = unhex(*reply["samples"].get_ptr<const std::string*>());
  ASSERT_TRUE(bytes);
  ASSERT_GT(bytes->size(), 40'000u);
  // A stereo frame is two 16-bit samples, four bytes, so the 40,000 bytes required above stand for
  // 10,000 frames.
  EXPECT_EQ(reply["frames"], bytes->size() / 4);

  EXPECT_EQ(reply["hash"], digest_text(qel_core::fnv1a64(*bytes)));

  qel_testkit::TempDir dir;
  const std::filesystem::path raw = dir.path() / "tone.raw";
  // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
  // the file before ffmpeg opens it.
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes->data()),
             static_cast<std::streamsize>(bytes->size()));
  const std::string report = qel_testkit::astats_report(raw);
  const std::vector<double> peak_db = per_channel(report, "Peak level dB");
  const std::vector<double> rms_db = per_channel(report, "RMS level dB");
  ASSERT_EQ(peak_db.size(), 2u) << report;
  ASSERT_EQ(rms_db.size(), 2u) << report;
  for (std::size_t c = 0; c < 2; c++) {
    const double peak = *reply["peak"][c].get_ptr<const std::uint64_t*>();
    ASSERT_GT(peak, 0) << "the tone is heard on both channels";
    // The reply's peak is linear and astats gives decibels below full scale, so 16384 would
    // compare as 20 * log10(0.5), about -6.02. The check for a peak above zero keeps log10 away
    // from zero.
    EXPECT_NEAR(20 * std::log10(peak / 32768), peak_db[c], 0.01) << c;
    EXPECT_NEAR(*reply["rms_db"][c].get_ptr<const double*>(), rms_db[c], 0.01) << c;
  }
}

TEST(CardListModule, ListsTheSavesOfTheCardWithTheirTitlesInUtf8) {
  Session<NativeModule> session(module_game(), snapshot::standard_kinds(),
                                [] { return rewind::Time{}; });
  using devices::card::testing::card_with;
  devices::card::Image image = card_with({{"BASLUS-27301TSL0", 1}, {"BASLUS-27301TSL1", 2}});
  // The second save's title in Shift-JIS: hiragana a, then full-width A.
  const std::uint8_t sjis[] = {0x82, 0xA0, 0x82, 0x60, 0};
  // The first save fills block 1, so the second begins at block 2, and its title lies four bytes
  // in. The copied zero ends the new title ahead of anything left of the old one.
  std::memcpy(&image[2 * devices::card::kBlockSize + 4], sjis, sizeof sjis);
  auto& card = static_cast<devices::card::Card&>(*session.runtime().services().devices.card);
  ASSERT_TRUE(card.change(1, image, 0));
  const json::Value reply =
      session.execute(*json::parse_value(R"({"cmd": "card_list", "slot": 1})"));
  ASSERT_TRUE(reply.contains("card")) << json::write_compact(reply);
  const json::Value& saves = reply["card"]["saves"];
  ASSERT_EQ(saves.size(), 2u) << json::write_compact(reply);
  EXPECT_EQ(saves[0]["name"], "BASLUS-27301TSL0");
  EXPECT_EQ(saves[0]["title"], "TITLE");
  EXPECT_EQ(saves[1]["title"], "\u3042\uFF21");
  EXPECT_EQ(reply["slot"], 1);
  EXPECT_EQ(reply["present"], true);
  // The keys come out sorted, at every depth.
  const std::string text = json::write_compact(reply);
  // Of a card's fifteen save blocks the two saves take one and two, which leaves twelve free.
  EXPECT_TRUE(text.starts_with(R"({"busy":null,"card":{"formatted":true,"free_blocks":12,)"))
      << text;
  EXPECT_NE(text.find(R"({"blocks":1,"first_block":1,"kind":)"), std::string::npos) << text;
}

}  // namespace
}  // namespace qel_core::control
