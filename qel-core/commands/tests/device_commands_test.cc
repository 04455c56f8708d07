// The audio capture's digest and levels, and the audio_capture, binaural, card_list and
// presentation commands over the blob devices.
#include "qel_core/commands/device_commands.h"

#include <gtest/gtest.h>

#include <cmath>

#include "qel_core/commands/vocabulary.h"
#include "qel_core/memory/hash.h"
#include "session/tests/session_fakes.h"

namespace qel_core::session_testing {
namespace device_commands_test {
namespace {

using control::capture_reply;

std::string reply_of(std::vector<std::int16_t> samples, bool with_samples = false) {
  return json::write_compact(capture_reply(samples, with_samples));
}

TEST(CaptureReply, CountsFramesAndTakesEachChannelsPeakAndLevel) {
  struct Case {
    std::vector<std::int16_t> samples;
    std::string peak;
    std::string rms_db;
  };
  // Samples alternate left and right. In the last case the left channel has an RMS of half of full
  // scale, about -6.02 dB, and the right channel, with one of its two samples at 0, comes 3.01 dB
  // lower. A silent channel has a peak of 0 but no level, since the logarithm of 0 is not finite;
  // an empty one has neither.
  const std::vector<Case> cases{
      {{}, "[null,null]", "[null,null]"},
      {{0, 0, 0, 0}, "[0,0]", "[null,null]"},
      // The magnitude of -32768 is 32768; a lone left sample leaves the right channel empty.
      {{-32768}, "[32768,null]", "[0.0,null]"},
      {{16384, -16384, -16384, 0}, "[16384,16384]", "[-6.020599913279624,-9.030899869919436]"},
  };
  for (const Case& c : cases) {
    const json::Value reply = capture_reply(c.samples, false);
    // Only whole pairs count as frames: the lone left sample gives 0 frames and still sets the
    // left peak.
    EXPECT_EQ(json::write_compact(reply["frames"]), std::to_string(c.samples.size() / 2));
    EXPECT_EQ(json::write_compact(reply["peak"]), c.peak) << c.peak;
    EXPECT_EQ(json::write_compact(reply["rms_db"]), c.rms_db) << c.peak;
    EXPECT_FALSE(reply.contains("samples"));
  }
}

TEST(CaptureReply, HashesTheLittleEndianBytesAndGivesThemWhenAsked) {
  // With no bytes to take in, FNV-1a stays at its starting value, which is the hash shown here.
  EXPECT_EQ(reply_of({}), R"({"frames":0,"hash":"cbf29ce484222325","peak":[null,null],)"
                          R"("rms_db":[null,null]})");
  const std::vector<std::int16_t> samples{0x0102, -2, 0, 0, 0, 0, 0x7F00, 1};
  // The bytes are spelled out so that the result does not depend on the host's byte order: 0x0102
  // becomes 02 01, and -2 becomes FE FF. A swapped order would change both the hash and the sample
  // text.
  const std::vector<std::uint8_t> bytes{0x02, 0x01, 0xFE, 0xFF, 0, 0,    0, 0,
                                        0,    0,    0,    0,    0, 0x7F, 1, 0};
  const json::Value reply = capture_reply(samples, true);
  EXPECT_EQ(reply["hash"], control::digest_text(fnv1a64(bytes)));
  EXPECT_EQ(reply["samples"], "0201feff0000000000000000007f0100");
}

TEST(CaptureReply, LevelOfAFullScaleSquareWaveIsZeroDecibels) {
  std::vector<std::int16_t> square;
  // Each channel alternates between -32768 and 32767. The positive half falls one step short of
  // full scale, so the level is about -0.00013 dB and not exactly 0, which is why the check allows
  // a small tolerance.
  for (int k = 0; k < 64; k++) square.insert(square.end(), {-32768, -32768, 32767, 32767});
  const json::Value reply = capture_reply(square, false);
  for (int c = 0; c < 2; c++) {
    EXPECT_NEAR(*reply["rms_db"][c].get_ptr<const double*>(), 0.0, 0.0003);
  }
  EXPECT_EQ(json::write_compact(reply["peak"]), "[32768,32768]");
}

// The reference leads to the session's own sound device, so tests set its flags before a command
// and read back what the command did to it.
struct Devices : Commands {
  BlobSound& sound() { return sound_of(game()); }
};

TEST(AudioCaptureCommand, RefusesWhatItCannotDo) {
  struct Case {
    std::string line;
    std::string error;
  };
  // An action that is absent and one that is no string get the same text, while an unknown string
  // is quoted. The type of tap is checked before the device is asked, and with tap true the
  // missing presenter is reported even though the output is not kept either.
  const std::vector<Case> cases{
      {R"({"cmd": "audio_capture"})", "audio_capture needs action: start or stop"},
      {R"({"cmd": "audio_capture", "action": 1})", "audio_capture needs action: start or stop"},
      {R"({"cmd": "audio_capture", "action": "x"})", "audio_capture action x: start or stop"},
      {R"({"cmd": "audio_capture", "action": "start", "tap": 1})",
       "audio_capture tap must be boolean"},
      {R"({"cmd": "audio_capture", "action": "start"})",
       "the SPU's output is not kept for a host (headless without --wav): nothing to capture"},
      {R"({"cmd": "audio_capture", "action": "start", "tap": true})",
       "audio_capture tap: true keeps what the Binaural presentation mixes, and nothing "
       "presents"},
      {R"({"cmd": "audio_capture", "action": "stop"})", "no audio capture under way"},
  };
  Devices d;
  for (const Case& c : cases) EXPECT_EQ(d.error(c.line), c.error) << c.line;
  // One session takes all the cases, so this shows that no refused start left a capture behind.
  EXPECT_FALSE(d.sound().capture);
}

TEST(AudioCaptureCommand, StopsWithWhatWasRenderedSinceTheStart) {
  Devices d;
  d.sound().keeps_output = true;
  EXPECT_EQ(d.run(R"({"cmd": "audio_capture", "action": "start"})"),
            R"({"capturing":true,"tap":false})");
  EXPECT_EQ(d.run(R"({"cmd": "audio_capture", "action": "stop"})"),
            R"({"frames":0,"hash":"cbf29ce484222325","peak":[null,null],"rms_db":[null,null]})");
  // Stopping uses up the capture, so a second stop has nothing to end and is refused.
  EXPECT_EQ(d.error(R"({"cmd": "audio_capture", "action": "stop"})"), "no audio capture under way");

  EXPECT_EQ(d.run(R"({"cmd": "audio_capture", "action": "start"})"),
            R"({"capturing":true,"tap":false})");
  // The samples are put into the capture by hand, in place of sound rendered between the start and
  // the stop.
  d.sound().capture->assign({0, 0, 0, 0});
  EXPECT_EQ(d.run(R"({"cmd": "audio_capture", "action": "stop", "samples": true})"),
            json::write_compact(capture_reply(std::vector<std::int16_t>{0, 0, 0, 0}, true)));
}

TEST(AudioCaptureCommand, TapStartsTheJournalOnlyWhereSomethingPresents) {
  Devices d;
  d.sound().keeps_output = true;
  // A tap needs a presenter, because it keeps what the presentation mixes; a plain capture needs
  // only the output to be kept.
  d.sound().presenter = true;
  EXPECT_EQ(d.run(R"({"cmd": "audio_capture", "action": "start", "tap": true})"),
            R"({"capturing":true,"tap":true})");
  EXPECT_TRUE(d.sound().tap_journal);
  // A start without a tap drops a journal still running.
  EXPECT_EQ(d.run(R"({"cmd": "audio_capture", "action": "start"})"),
            R"({"capturing":true,"tap":false})");
  EXPECT_FALSE(d.sound().tap_journal);
}

TEST(AudioCaptureCommand, AStopAfterATapCarriesTheJournalsSummary) {
  Devices d;
  d.sound().keeps_output = true;
  d.sound().presenter = true;
  // The closing brace is left off so that the tap member can be added when one is expected.
  const std::string plain =
      R"({"frames":0,"hash":"cbf29ce484222325","peak":[null,null],"rms_db":[null,null])";
  (void)d.run(R"({"cmd": "audio_capture", "action": "start", "tap": true})");
  EXPECT_EQ(
      d.run(R"({"cmd": "audio_capture", "action": "stop"})"),
      plain + R"(,"tap":)" + json::write_compact(control::tap_summary(d.sound().journal)) + "}");
  (void)d.run(R"({"cmd": "audio_capture", "action": "start"})");
  // The device has been tapped earlier in this test, but the summary belongs to the capture being
  // stopped, and this one was started without a tap.
  EXPECT_EQ(d.run(R"({"cmd": "audio_capture", "action": "stop"})"), plain + "}");
}

TEST(BinauralCommand, ValidatesTheWholeConfigurationBeforeApplyingIt) {
  struct Case {
    std::string line;
    std::string error;
  };
  // Two of the lines put a valid setting beside the bad one. If settings were applied as they were
  // read, the valid one would already have reached the device when the error came.
  const std::vector<Case> cases{
      {R"({"cmd": "binaural", "volume": 3})", "binaural has no setting volume"},
      {R"({"cmd": "binaural", "enabled": true, "music_immersion": 101})",
       "music immersion must be 0-100"},
      {R"({"cmd": "binaural", "bypass": true, "zoom": 1})", "binaural has no setting zoom"},
  };
  Devices d;
  for (const Case& c : cases) EXPECT_EQ(d.error(c.line), c.error) << c.line;
  const std::string unread = d.error(R"({"cmd": "binaural", "enabled": 1})");
  EXPECT_TRUE(unread.starts_with("binaural: ")) << unread;
  EXPECT_GT(unread.size(), std::string("binaural: ").size());
  EXPECT_TRUE(d.sound().configured.empty()) << "a refusal applies nothing";
}

TEST(BinauralCommand, WithoutAPresenterRepliesWhyNothingPresents) {
  Devices d;
  // The configuration is replied whole and compared as text, so a new setting or a changed default
  // must be entered here too.
  constexpr std::string_view kDefault =
      R"({"bypass":false,"enabled":false,"head_tracked_music":false,"music_immersion":70,)"
      R"("positional_effects":true,"spatial_music":true})";
  EXPECT_EQ(d.run(R"({"cmd": "binaural"})"),
            std::string(R"({"config":)") + std::string(kDefault) +
                R"(,"presenting":false,"why":"the SPU's output is not kept for a host )"
                R"((headless without --wav): nothing to present"})");
  EXPECT_TRUE(d.sound().configured.empty()) << "no member, no change";

  d.sound().keeps_output = true;
  const json::Value reply = d.send(R"({"cmd": "binaural", "music_immersion": 100})");
  // With the output kept, the first obstacle is gone and the reply gives the next one: the
  // configuration still has enabled false.
  EXPECT_EQ(reply["why"], "off");
  EXPECT_EQ(reply["config"]["music_immersion"], 100);
  // The device is handed one complete configuration for the command, and a bare query hands it
  // none.
  ASSERT_EQ(d.sound().configured.size(), 1u);
  EXPECT_EQ(d.sound().configured[0].music_immersion, 100);
}

TEST(BinauralCommand, OverlaysThePresentersConfigurationAndRepliesItsStatus) {
  Devices d;
  d.sound().keeps_output = true;
  binaural::Config running;
  running.enabled = true;
  running.music_immersion = 40;
  // This call is itself the first entry in the device's list, so the command's configuration is
  // the second one, at index 1.
  d.session.set_binaural(running);
  const json::Value reply = d.send(R"({"cmd": "binaural", "bypass": true})");
  binaural::Config expected = running;
  expected.bypass = true;
  ASSERT_EQ(d.sound().configured.size(), 2u);
  EXPECT_EQ(d.sound().configured[1], expected) << "the presenter's 40 is kept";
  // While something presents, the reply is the device's status itself and not the object with
  // config and why.
  EXPECT_EQ(reply, *d.sound().binaural_status());
}

TEST(CardListCommand, NeedsASlotOfACard) {
  Devices d;
  EXPECT_EQ(d.error(R"({"cmd": "card_list"})"), "card_list needs slot (0 or 1)");
  // A slot given as text counts as missing, while a number out of range gets its own error.
  EXPECT_EQ(d.error(R"({"cmd": "card_list", "slot": "0"})"), "card_list needs slot (0 or 1)");
  EXPECT_EQ(d.error(R"({"cmd": "card_list", "slot": 2})"), "card_list: memory cards are 0 and 1");
  // A valid slot without a card is an answer and not an error: present is false and the card is
  // null.
  EXPECT_EQ(d.run(R"({"cmd": "card_list", "slot": 1})"),
            R"({"busy":null,"card":null,"present":false,"slot":1})");
}

TEST(PresentationCommand, SwitchesRecordKeepingAndCountsTheLastFrame) {
  Devices d;
  presentation::Presentation& kept = d.game().services().presentation;
  // A command without enable switches record keeping on, so even a plain query changes the state.
  EXPECT_EQ(d.run(R"({"cmd": "presentation"})"),
            R"({"models":0,"records":[],"sprite_matrices":0,"sprite_parts":0})");
  EXPECT_TRUE(kept.enabled);
  // Ten records are added: four of kind 1, two of kind 2, three of kind 3 and one of kind 7. The
  // first three kinds feed the counts below; kind 7 is listed but counted nowhere.
  for (std::uint32_t kind : {1u, 1u, 2u, 3u, 3u, 3u, 7u, 1u, 2u, 1u}) {
    kept.last.push_back({kind, {static_cast<std::uint8_t>(kind), 0, 0, 0x80, 9}});
  }
  const json::Value eight = d.send(R"({"cmd": "presentation"})");
  // Without a limit the reply lists eight records, while the counts still cover all ten.
  EXPECT_EQ(eight["records"].size(), 8u);
  // The bytes 07 00 00 80 make the little-endian word 0x80000007, which is 2147483655 and is also
  // shown as the object. The fifth byte does not fill a word and is left out.
  EXPECT_EQ(json::write_compact(eight["records"][6]),
            R"({"kind":7,"object":"0x80000007","words":[2147483655]})");
  EXPECT_EQ(eight["models"], 4);
  EXPECT_EQ(eight["sprite_matrices"], 2);
  EXPECT_EQ(eight["sprite_parts"], 3);

  // A limit of 0 empties the list but leaves the counts, and switching record keeping off does not
  // drop the last frame's records.
  EXPECT_EQ(d.run(R"({"cmd": "presentation", "enable": false, "limit": 0})"),
            R"({"models":4,"records":[],"sprite_matrices":2,"sprite_parts":3})");
  EXPECT_FALSE(kept.enabled);
  EXPECT_EQ(d.send(R"({"cmd": "presentation", "enable": 0, "limit": 100})")["records"].size(), 10u);
  EXPECT_TRUE(kept.enabled) << "an enable that is no boolean counts as true";
}

}  // namespace
}  // namespace device_commands_test
}  // namespace qel_core::session_testing
