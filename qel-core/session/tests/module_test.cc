// The session over the translated session test module, with the real sound, movie-decoder and
// card devices: a state loaded twice replays the same frames byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#include "module_game.h"
#include "qel_core/devices/card.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/devices/mdec.h"
#include "qel_core/devices/spu.h"
#include "qel_core/session/device_kinds.h"
#include "qel_core/session/session.h"
#include "qel_game/native.h"

namespace qel_core::control {
namespace module_test {
namespace {

using qel_game::native::NativeModule;
using Game = runtime::Runtime<NativeModule>;

// Runs the translated module frame by frame and reduces each run to hashes of its memory and
// sound, so that two runs can be compared without keeping their bytes. Play owns the session: run
// steps it, drains the sound after each frame and digests memory at the end. The replay tests take
// a snapshot, run, restore it, throw away queued sound and run again, expecting equal hashes. The
// rewind tests use a session with a clock they move themselves, and the last test feeds altered
// snapshots to a running session and expects no change.
constexpr std::uint32_t kFrames = 0x80000004;

devices::spu::Spu& spu_of(Game& g) {
  return static_cast<devices::spu::Spu&>(*g.services().devices.spu);
}

struct Hashes {
  snapshot::Digest memory{};
  std::uint64_t audio = 0xCBF29CE484222325;
  std::size_t samples = 0;
  bool audible = false;
  std::uint32_t frames_seen = 0;
};

struct Play {
  Play() : session(make_game(), kinds(), [] { return rewind::Time{}; }) {}

  static Game make_game(bool with_gpu = false) { return testing::module_game(with_gpu); }
  static snapshot::DeviceKinds kinds() { return snapshot::standard_kinds(); }

  // With a null target the queued sound is thrown away, which the tests do after a restore so that
  // the next hash begins with the first new frame.
  void drain(Hashes* into) {
    std::vector<std::int16_t> buffer(8192);
    for (;;) {
      const std::size_t n = spu_of(session.runtime()).take_audio(buffer);
      if (n == 0) return;
      if (!into) continue;
      for (std::size_t i = 0; i < n; i++) {
        // This is the FNV-1a step, started from its usual offset basis, but fed whole 16-bit
        // samples, so it does not equal a bytewise FNV-1a of the same sound. The cast keeps a
        // negative sample from spreading its sign over the upper bits: -1 enters as 0xFFFF.
        into->audio = (into->audio ^ static_cast<std::uint16_t>(buffer[i])) * 0x100000001B3;
        into->audible = into->audible || buffer[i] != 0;
      }
      into->samples += n;
    }
  }
  // Runs the frames, each after `before` with its index.
  Hashes run(int frames, const std::function<void(int)>& before = nullptr) {
    // With a count of zero no frame is stepped and no sound is taken, so run(0) only digests the
    // memory as it stands. The refusal test relies on that.
    Hashes h;
    for (int k = 0; k < frames; k++) {
      if (before) before(k);
      const FrameResult ran = session.frame();
      EXPECT_TRUE(ran.ok() && ran.completed) << ran.display();
      drain(&h);
    }
    Game& g = session.runtime();
    // The regions are joined in the order of kRegions and digested as one, so a difference in any
    // of them changes the single digest.
    std::vector<std::uint8_t> all;
    for (const snapshot::Region& r : snapshot::kRegions) {
      const auto bytes = *g.memory().bytes(r.base, r.size);
      all.insert(all.end(), bytes.begin(), bytes.end());
    }
    h.memory = snapshot::digest(all);
    h.frames_seen = *g.memory().read_u32(kFrames);
    return h;
  }
  std::vector<std::uint8_t> device_bytes() {
    std::vector<std::uint8_t> out;
    for (std::size_t k = 0; k < 5; k++) {
      const auto* d =
          snapshot::slot_device(session.runtime().services().devices, snapshot::Slot(k));
      if (d) d->save_into(out);
      // The marker follows every slot, filled or empty, so a device that vanished or bytes that
      // moved from one slot to the next would still change the result.
      out.push_back(0xEE);
    }
    return out;
  }

  // The command's reply, which must not be an error.
  json::Value command(const std::string& line) {
    const json::Value reply = session.execute(*json::parse_value(line));
    EXPECT_FALSE(json::member(reply, "error")) << line << " " << json::write_compact(reply);
    return reply;
  }

  Session<NativeModule> session;
};

// What a player does before frame k of the recording: buttons on both ports, presses that
// release themselves, option changes, and with `music` the music run ahead of the game.
std::vector<std::string> inputs_before(int k, bool music) {
  static const std::vector<std::string> kButtons = {R"(["up"])", R"(["cross", "left"])", "[]",
                                                    R"(["circle"])", R"(["start", "r1"])"};
  static const std::map<int, std::string> kOptions = {
      {60, R"({"cmd": "text_speed", "glyphs": 5})"},
      {120, R"({"cmd": "actor_view", "view": 6553700})"},
      {180, R"({"cmd": "random_battles", "off": [1, 5, 9]})"},
      {240, R"({"cmd": "attack_page", "kept": true})"},
      {300, R"({"cmd": "half_encounters", "enabled": true})"},
      {360, R"({"cmd": "movie_skip", "enabled": true})"},
      {420, R"({"cmd": "sound_mode", "mode": 1})"},
      {480, R"({"cmd": "focus_pause", "requested": true})"},
      {540, R"({"cmd": "text_speed", "glyphs": 0})"},
  };
  std::vector<std::string> lines;
  if (k % 9 == 0) {
    // A new button set is sent every ninth frame, going round the five: frame 0 holds up, 9 cross
    // and left, 18 nothing, 27 circle, 36 start and r1, 45 up again. The empty set lets go of what
    // was held.
    lines.push_back(R"({"cmd": "pad", "buttons": )" + kButtons[k / 9 % kButtons.size()] + "}");
  }
  if (k % 31 == 5) lines.push_back(R"({"cmd": "press", "buttons": ["square"], "frames": 3})");
  if (k % 47 == 11) lines.push_back(R"({"cmd": "pad", "port": 1, "buttons": ["down"]})");
  if (const auto option = kOptions.find(k); option != kOptions.end()) {
    lines.push_back(option->second);
  }
  // This gives one command for each of frames 250 to 349, a hundred in all, which is why the
  // recording test expects far more controls when music is on.
  if (music && k >= 250 && k < 350) {
    lines.push_back(R"({"cmd": "music_advance", "cycles": 564480})");
  }
  return lines;
}

TEST(SessionModule, ARecordedLogReplaysTheSameMemoryAndAudio) {
  for (const bool music : {false, true}) {
    Play p;
    p.run(20);
    // The state is saved before recording starts, with no frame between, so the log's first frame
    // is the first one after the restore.
    const auto saved = p.session.snapshot_bytes();
    ASSERT_TRUE(saved) << saved.error();
    p.command(R"({"cmd": "record"})");
    const Hashes recorded = p.run(600, [&](int k) {
      for (const std::string& line : inputs_before(k, music)) p.command(line);
    });
    json::Value log = p.command(R"({"cmd": "stop_recording"})");
    ASSERT_GT(log["changes"].size(), 100u);
    ASSERT_GT(log["controls"].size(), music ? 100u : 10u);
    const auto failed = p.session.restore_bytes(*saved);
    ASSERT_FALSE(failed) << *failed;
    p.drain(nullptr);
    // The reply to stop_recording is itself the replay command once it has this name; its changes
    // and controls go back unaltered.
    log["cmd"] = "replay";
    p.session.execute(log);
    // No inputs are sent this time, so whatever the pads and options do must come from the log. It
    // covers as many frames as were recorded, and the session must have left replay by the end.
    const Hashes replayed = p.run(600);
    EXPECT_FALSE(p.session.replaying());
    EXPECT_EQ(replayed.frames_seen, recorded.frames_seen) << music;
    EXPECT_EQ(replayed.memory, recorded.memory) << music;
    EXPECT_EQ(replayed.audio, recorded.audio) << music;
    EXPECT_EQ(replayed.samples, recorded.samples) << music;
    EXPECT_TRUE(recorded.audible);
  }
}

TEST(SessionModule, SaveRunLoadRunReplaysTheSameMemoryAndAudio) {
  Play p;
  p.run(20);
  const auto saved = p.session.snapshot_bytes();
  ASSERT_TRUE(saved) << saved.error();
  const Hashes first = p.run(300);
  EXPECT_TRUE(first.audible) << "the voices sound";
  // At 44.1 kHz and 60 frames a second a frame holds 735 stereo pairs, or 1470 samples, so 1400 a
  // frame is a floor just under the full rate.
  EXPECT_GT(first.samples, 300u * 1400);
  const auto failed = p.session.restore_bytes(*saved);
  ASSERT_FALSE(failed) << *failed;
  p.drain(nullptr);
  const Hashes second = p.run(300);
  EXPECT_EQ(second.frames_seen, first.frames_seen);
  EXPECT_EQ(second.memory, first.memory);
  EXPECT_EQ(second.audio, first.audio);
  EXPECT_EQ(second.samples, first.samples);
}

TEST(SessionModule, ARewindStepReplaysToo) {
  rewind::Time now;
  Session<NativeModule> session(Play::make_game(), Play::kinds(), [&] { return now; });
  ASSERT_FALSE(session.configure_rewind(64 << 20, 1, 60));
  // The clock moves one second, which makes the next frame take a checkpoint. It then stands
  // still, so the twenty frames after that add none and frame 1 stays the newest.
  now = {1, 0};
  ASSERT_TRUE(session.frame().ok());
  ASSERT_EQ(session.rewind().checkpoints().back().frame, 1u);
  const std::uint32_t at_checkpoint = *session.runtime().memory().read_u32(kFrames);
  for (int k = 0; k < 20; k++) ASSERT_TRUE(session.frame().ok());
  const auto stepped = session.rewind_step();
  ASSERT_TRUE(stepped) << stepped.error();
  // The result has two layers: the check above is for an error, this one for whether a step was
  // made. The session stood at frame 21, so landing on 13 is a step back of eight.
  EXPECT_TRUE(*stepped);
  // Back at the checkpoint of frame 1, then twelve frames forward.
  EXPECT_EQ(session.runtime().frames, 13u);
  EXPECT_EQ(*session.runtime().memory().read_u32(kFrames), at_checkpoint + 12);
}

TEST(SessionModule, TracedCheckpointsReachTheRealDrawTrace) {
  rewind::Time now;
  Game game = Play::make_game(true);
  game.services().devices.gpu->set_trace(true);
  Session<NativeModule> session(std::move(game), Play::kinds(), [&] { return now; });
  runtime::GpuPort& gpu = *session.runtime().services().devices.gpu;
  (void)gpu.take_trace(true);  // the first hand-off is the whole of video memory
  ASSERT_FALSE(session.configure_rewind(64 << 20, 1, 60));
  now = {1, 0};
  const FrameResult ran = session.frame();
  ASSERT_TRUE(ran.ok()) << ran.display();
  const qel_gpu::trace::Trace trace = gpu.take_trace(true);
  std::vector<qel_gpu::trace::History> marks;
  for (const auto& op : trace.ops) {
    if (const auto* h = std::get_if<qel_gpu::trace::History>(&op)) marks.push_back(*h);
  }
  // Configuring rewind captures at once; the frame a second later captures again.
  ASSERT_EQ(marks.size(), 2u);
  EXPECT_EQ(marks[0].oldest, 0u);
  EXPECT_EQ(marks[0].frame, 0u);
  EXPECT_TRUE(marks[0].checkpoint);
  EXPECT_EQ(marks[1].oldest, 0u);
  EXPECT_EQ(marks[1].frame, 1u);
  EXPECT_TRUE(marks[1].checkpoint);
}

TEST(SessionModule, RefusedStatesLeaveMemoryAndEveryDeviceAsTheyWere) {
  Play p;
  p.run(10);
  const auto saved = *p.session.snapshot_bytes();
  // Running on past the snapshot makes the live state differ from the saved one, so a restore that
  // wrote part of its data before refusing would show.
  p.run(15);
  p.drain(nullptr);
  // The last 32 bytes are left off because seal closes each altered content anew. The cases are
  // thus refused for what they contain, not for an ending that no longer matches.
  std::vector<std::uint8_t> content(saved.begin(), saved.end() - 32);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> content;
    const char* message;
  };
  auto trailing = content;
  trailing.push_back(0);
  auto identity = content;
  identity[16 + 11] ^= 0x01;  // a letter of the module's id
  // The sound core's blob, found by its magic and version, and one of its fields changed.
  const std::uint8_t core_start[] = {'Q', 'S', 'P', 'U', 1, 0, 0, 0};
  const auto core =
      std::search(content.begin(), content.end(), std::begin(core_start), std::end(core_start));
  ASSERT_NE(core, content.end());
  const std::size_t core_at = static_cast<std::size_t>(core - content.begin());
  // Returns a copy with four bytes replaced, lowest byte first, at an offset counted from the
  // start of the sound core's blob. For 0x20001 the bytes are 01 00 02 00.
  const auto sound = [&](std::size_t field, std::uint32_t v) {
    auto changed = content;
    for (int i = 0; i < 4; i++)
      changed[core_at + field + i] = static_cast<std::uint8_t>(v >> 8 * i);
    return changed;
  };
  // The voice records are 95 bytes each, and 24 of them take 2280 bytes, which lead from kVoices
  // exactly to kGlobals. The history values used below lie one step outside a signed 16-bit
  // sample: 32768, and 0xFFFF7FFF, which is -32769.
  constexpr std::size_t kVoices = 526'344, kVoice = 95, kGlobals = 528'624;
  std::vector<Case> cases = {
      {"trailing", trailing, "bad snapshot: trailing bytes"},
      {"identity", identity, "incompatible state: ..."},
      {"sound core", sound(0, 0), "snapshot device state: not an SPU snapshot"},
      {"voice history", sound(kVoices + 7 * kVoice + 23, 32768),
       "snapshot device state: invalid SPU snapshot field: voice history"},
      {"older voice history", sound(kVoices + 27, 0xFFFF7FFF),
       "snapshot device state: invalid SPU snapshot field: voice history"},
      {"noise timer", sound(kGlobals + 4, 0x20001),
       "snapshot device state: invalid SPU snapshot field: noise timer"},
  };
  for (const Case& c : cases) {
    const auto memory = p.run(0).memory;
    const auto devices = p.device_bytes();
    // The clock is compared on its own because neither the memory digest nor the device bytes are
    // taken from it.
    const std::uint64_t cycles = p.session.runtime().services().clock.cycles;
    const auto refused = p.session.restore_bytes(snapshot::seal(c.content));
    ASSERT_TRUE(refused) << c.name;
    const std::string expected = c.message;
    // An expected text ending in three dots is matched only as far as the dots, for a message
    // whose remainder is not fixed here.
    if (expected.ends_with("...")) {
      EXPECT_TRUE(refused->starts_with(expected.substr(0, expected.size() - 3))) << *refused;
    } else {
      EXPECT_EQ(*refused, expected) << c.name;
    }
    EXPECT_EQ(p.run(0).memory, memory) << c.name;
    EXPECT_EQ(p.device_bytes(), devices) << c.name;
    EXPECT_EQ(p.session.runtime().services().clock.cycles, cycles) << c.name;
  }
}

}  // namespace
}  // namespace module_test
}  // namespace qel_core::control
