// The sound device with its binaural presenter, driven directly as the game drives it: register
// images written at 0x1F801C00 and exchanged, a looping noise sample in sound RAM, and a field
// whose emitter on the listener's right plays the keyed voice, with the sound driver's records
// in the same memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "binaural/tests/fixtures.h"
#include "qel_core/devices/spu.h"
#include "qel_testkit/astats.h"
#include "qel_testkit/sound/adpcm.h"
#include "qel_testkit/temp_dir.h"

namespace qel_core::devices::spu {
namespace {

using binaural::testing::ModuleMemory;
using Samples = std::vector<std::int16_t>;
namespace driver = binaural::testing::driver;
namespace scene_sources = binaural::testing::scene_sources;

constexpr std::uint32_t kVoice = 5;       // plays the field emitter's effect
constexpr std::uint32_t kOtherVoice = 3;  // plays no channel of the driver's
constexpr std::uint8_t kChannel = 8;      // emitter slot 0's
constexpr std::uint16_t kSound = 0x42;
constexpr std::uint32_t kSampleRam = 0x80060000;  // where the game keeps the sample to upload
constexpr std::uint32_t kSampleAt = 0x1000;       // in sound RAM
constexpr std::uint32_t kSprite = binaural::testing::kSpritesAt;

// One device over its own game memory, set up as the game sets up a field with an emitter.
class Rig {
 public:
  explicit Rig(std::optional<binaural::Config> before_power_on = std::nullopt) {
    device.set_output(true);
    if (before_power_on) device.configure_binaural(*before_power_on);
    EXPECT_TRUE(device.power_on(m.memory()));
    put_scene();
    reg(qel_spu::kControl, 0xC000);
    reg(qel_spu::kMainVolumeLeft, 0x3FFF);
    reg(qel_spu::kMainVolumeRight, 0x3FFF);
    reg(qel_spu::kTransferControl, 4);
    const auto noise = qel_testkit::sound::noise_burst(28 * 64, 7, 12000);
    const auto adpcm = qel_testkit::sound::encode_adpcm(noise, 0);
    m.put(kSampleRam, adpcm);
    EXPECT_EQ(call("transfer", {kSampleAt, kSampleRam, static_cast<std::uint32_t>(adpcm.size())}),
              0u);
  }

  void reg(std::uint32_t offset, std::uint16_t value) {
    m.put_u16(memory::kSoundRegisterWindow + offset, value);
  }
  DeviceContext context() { return {m.memory(), pending, error, now}; }
  std::expected<std::uint32_t, ImportFailed> call(std::string_view name,
                                                  std::vector<std::uint32_t> args) {
    auto ctx = context();
    return device.import(name, args, ctx);
  }
  void exchange() { EXPECT_EQ(call("sync", {}), 0u); }
  // The presenter reads the field, as the session has it do after each frame.
  void update_scene() { device.update_binaural_scene(m.memory(), binaural::kModeField, false); }

  // The voices of the mask start the noise at full volume and keep sounding.
  void key_on(std::uint32_t mask) {
    for (std::uint32_t v = 0; v < qel_spu::kVoiceCount; ++v) {
      if (!((mask >> v) & 1)) continue;
      reg(16 * v + 0, 0x3FFF);
      reg(16 * v + 2, 0x3FFF);
      reg(16 * v + 4, 0x1000);
      reg(16 * v + 6, kSampleAt >> 3);
      reg(16 * v + 8, 0x00FF);
      reg(16 * v + 10, 0x1FCE);
    }
    reg(qel_spu::kKeyOnLow, static_cast<std::uint16_t>(mask));
    reg(qel_spu::kKeyOnHigh, static_cast<std::uint16_t>(mask >> 16));
    exchange();
  }

  // Audio time moves on by the samples; what the device output since is appended to `heard`.
  void run(std::uint64_t samples) {
    now += samples * qel_spu::kCyclesPerSample;
    device.advance_to(now, pending);
    Samples drained(8192);
    while (const std::size_t n = device.take_audio(drained)) {
      heard.insert(heard.end(), drained.begin(), drained.begin() + static_cast<std::ptrdiff_t>(n));
    }
  }

  ModuleMemory m;
  std::vector<Interrupt> pending;
  std::optional<std::string> error;
  Spu device;
  std::uint64_t now = 0;
  Samples heard;

 private:
  // The listener at the origin, the emitter's actor at (100, 0, 0): on the right.
  void put_scene() {
    binaural::testing::put_field(m, {{0, 0, 0}, {100, 0, 0}}, 0);
    scene_sources::put_field_emitter(m, 0, 1, kSound);
    scene_sources::put_sprite_view(m, scene_sources::kIdentity);
    driver::SequenceRecord effects;
    effects.channels.resize(24);
    effects.channels[kChannel] = {.effect = kSound, .stamp = 3};
    driver::put_effect_channels(m, binaural::testing::kEffectsAt, effects, 24);
    driver::put_channels_per_effect(m, 2);
    driver::put_voice_owner(m, kVoice,
                            driver::channel_state(binaural::testing::kEffectsAt, kChannel));
    driver::put_voice_owner(m, kOtherVoice, 0x80000010);
  }
};

const binaural::Config kOn{.enabled = true};

TEST(SpuPresenter, IsCreatedOnlyByAnEnablingConfigurationWithAnOutput) {
  struct Case {
    bool output;
    bool enabled;
    bool created;
  };
  for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false},
                       Case{false, false, false}}) {
    Spu device;
    device.set_output(c.output);
    device.configure_binaural({.enabled = c.enabled});
    EXPECT_EQ(device.binaural_presenter(), c.created) << c.output << c.enabled;
    EXPECT_EQ(device.binaural_config().has_value(), c.created);
    EXPECT_EQ(device.binaural_status().has_value(), c.created);
  }
  Spu device;
  device.set_output(true);
  device.configure_binaural(kOn);
  // Later settings go to it; one that disables it only starts its fade.
  device.configure_binaural({.enabled = true, .music_immersion = 20});
  EXPECT_EQ(device.binaural_config()->music_immersion, 20);
  device.configure_binaural({.enabled = false});
  ASSERT_TRUE(device.binaural_presenter());
  EXPECT_EQ(device.presenter()->renderer.target(), 0.0f);
  EXPECT_EQ((*device.binaural_status())["config"]["enabled"], false);
  // Without an output there is nothing to present to.
  device.set_output(false);
  EXPECT_FALSE(device.binaural_presenter());
}

TEST(SpuPresenter, ExchangesTagTheKeyedVoicesAndRouteTheEmittersToTheRight) {
  Rig rig;
  rig.device.configure_binaural(kOn);
  rig.update_scene();
  rig.key_on(1u << kVoice | 1u << kOtherVoice);
  const binaural::Presenter& p = *rig.device.presenter();
  ASSERT_TRUE(p.tags[kVoice] && p.tags[kOtherVoice]);
  const auto& effect = std::get<binaural::tag::Effect>(*p.tags[kVoice]);
  EXPECT_EQ(effect.emitter, 1u);
  EXPECT_EQ(effect.channel, kChannel);
  EXPECT_EQ(*p.tags[kOtherVoice], binaural::Tag(binaural::tag::Other{0x80000010}));
  const auto sources = p.renderer.sources();
  ASSERT_EQ(sources.size(), 1u);
  ASSERT_TRUE(sources[0].target);
  EXPECT_NEAR(sources[0].target->azimuth, 90, 0.5);
  EXPECT_EQ(p.renderer.requested()[kVoice], sources[0].id);
  EXPECT_EQ(p.renderer.requested()[kOtherVoice], std::nullopt);
}

TEST(SpuPresenter, TheMixReachesFullGainAtThe4411thSample) {
  // A presenter reset at power-on stands at full gain at once; one created after fades in.
  Rig full(kOn);
  Rig fading;
  fading.device.configure_binaural(kOn);
  for (Rig* rig : {&full, &fading}) {
    rig->update_scene();
    rig->key_on(1u << kVoice | 1u << kOtherVoice);
    rig->run(4481);
  }
  EXPECT_EQ(full.device.presenter()->renderer.gain(), 1.0f);
  EXPECT_EQ(fading.device.presenter()->renderer.gain(), 1.0f);
  ASSERT_EQ(full.heard.size(), 2u * 4480);
  ASSERT_EQ(fading.heard.size(), full.heard.size());
  const auto differs = [&](std::size_t from, std::size_t to) {
    return !std::equal(full.heard.begin() + 2 * from, full.heard.begin() + 2 * to,
                       fading.heard.begin() + 2 * from);
  };
  EXPECT_TRUE(differs(0, 128));
  EXPECT_TRUE(differs(4352, 4410)) << "the console's share is still heard in the last block";
  EXPECT_FALSE(differs(4410, 4480)) << "from the 4,411th sample on the mix is full";
}

TEST(SpuPresenter, OnceDisabledItFadesFlushesAndLeavesTheOutputOfADeviceThatNeverHadOne) {
  Rig presenting;
  presenting.device.configure_binaural(kOn);
  Rig plain;
  for (Rig* rig : {&presenting, &plain}) {
    rig->update_scene();
    rig->key_on(1u << kVoice);
  }
  ASSERT_TRUE(presenting.device.start_tap_capture());
  for (Rig* rig : {&presenting, &plain}) rig->run(6001);
  presenting.device.configure_binaural({.enabled = false});
  // Uneven steps: the fade ends inside a chunk, and the flush hands over the pending block.
  for (const std::uint64_t step : {1000u, 3333u, 77u, 4096u, 5000u, 129u}) {
    for (Rig* rig : {&presenting, &plain}) rig->run(step);
  }
  EXPECT_FALSE(presenting.device.binaural_presenter());
  ASSERT_EQ(presenting.heard.size(), plain.heard.size());
  ASSERT_EQ(presenting.heard.size(), 2 * presenting.device.core().sample_counter);
  const auto pair_differs = [&](std::size_t i) {
    return presenting.heard[2 * i] != plain.heard[2 * i] ||
           presenting.heard[2 * i + 1] != plain.heard[2 * i + 1];
  };
  std::size_t last_difference = 0;
  bool presented = false;
  for (std::size_t i = 0; i < plain.heard.size() / 2; ++i) {
    if (!pair_differs(i)) continue;
    last_difference = i;
    presented = presented || i < 5888;
  }
  EXPECT_TRUE(presented);
  // The fade takes 4,410 samples from the block the disabling reached.
  EXPECT_LT(last_difference, 6016u + 4410u);
  EXPECT_GT(last_difference, 5888u + 4000u);
  // The state blob never holds the presenter.
  EXPECT_EQ(presenting.device.save(), plain.device.save());

  // The journal outlives the presenter for one take.
  const auto journal = presenting.device.take_tap_capture();
  ASSERT_TRUE(journal);
  EXPECT_GE(journal->frames.size(), 6001u + 4410u);
  EXPECT_LE(journal->frames.size(), 6001u + 4410u + 4096u);
  EXPECT_FALSE(presenting.device.take_tap_capture());
}

TEST(SpuPresenter, ATapCaptureStartsOnlyWithAPresenterAndDropsAKeptJournal) {
  Rig rig;
  EXPECT_FALSE(rig.device.start_tap_capture());
  rig.device.configure_binaural(kOn);
  ASSERT_TRUE(rig.device.start_tap_capture());
  rig.run(300);
  const auto summary = rig.device.take_tap_journal();
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->frames, 300u);
  EXPECT_EQ(summary->block_routes.size(), 3u);
  EXPECT_FALSE(rig.device.take_tap_journal());

  // A presenter removed with its journal running leaves it kept; a new tap start drops it.
  ASSERT_TRUE(rig.device.start_tap_capture());
  rig.device.configure_binaural({.enabled = false});
  rig.run(5000);
  ASSERT_FALSE(rig.device.binaural_presenter());
  EXPECT_FALSE(rig.device.start_tap_capture());
  EXPECT_FALSE(rig.device.take_tap_capture());
}

TEST(SpuPresenter, TheOutputLagsTheTapsByAtMostOneBlock) {
  // A bypassed presenter passes the console's own pairs, one block late.
  Rig bypassed;
  bypassed.device.configure_binaural({.enabled = true, .bypass = true});
  Rig plain;
  for (Rig* rig : {&bypassed, &plain}) {
    rig->update_scene();
    rig->key_on(1u << kVoice | 1u << kOtherVoice);
  }
  std::uint32_t x = 5;
  for (int k = 0; k < 60; ++k) {
    const std::uint64_t step = (x = x * 1664525u + 1013904223u) % 700;
    for (Rig* rig : {&bypassed, &plain}) rig->run(step);
    const std::uint64_t taps = bypassed.device.core().sample_counter;
    const std::uint64_t pairs = bypassed.heard.size() / 2;
    ASSERT_LE(pairs, taps);
    ASSERT_LT(taps - pairs, 128u);
    ASSERT_EQ(pairs % 128, 0u);
    ASSERT_TRUE(std::equal(bypassed.heard.begin(), bypassed.heard.end(), plain.heard.begin()));
  }
  EXPECT_GT(bypassed.heard.size(), 2u * 10000);
}

TEST(SpuPresenter, ALoadedStateResetsItAndTheNextExchangeRetagsEverySoundingVoice) {
  Rig rig;
  rig.device.configure_binaural(kOn);
  rig.update_scene();
  rig.key_on(1u << kVoice | 1u << kOtherVoice);
  rig.run(1000);
  const std::uint64_t updates = rig.device.presenter()->source_updates;
  const auto blob = rig.device.save();

  Spu loaded;
  ASSERT_TRUE(loaded.load(blob));
  rig.device.restore_state(std::move(loaded));
  ASSERT_TRUE(rig.device.binaural_presenter());
  const binaural::Presenter& p = *rig.device.presenter();
  EXPECT_GE(p.source_updates, updates) << "the same presenter, not a new one";
  EXPECT_TRUE(std::ranges::all_of(p.tags, [](const auto& t) { return !t; }));
  EXPECT_TRUE(p.retag_pending);
  EXPECT_TRUE(p.renderer.sources().empty());

  // No key-on in this exchange: the sounding voices are tagged because the presenter was reset.
  rig.reg(qel_spu::kKeyOnLow, 0);
  rig.reg(qel_spu::kKeyOnHigh, 0);
  rig.exchange();
  for (std::size_t v = 0; v < qel_spu::kVoiceCount; ++v) {
    EXPECT_EQ(p.tags[v].has_value(), v == kVoice || v == kOtherVoice) << v;
  }
  EXPECT_FALSE(p.retag_pending);
}

TEST(SpuPresenter, PowerOnResetsItAndAnOutputModeChangeDropsIt) {
  Rig rig;
  rig.device.configure_binaural({.enabled = true, .music_immersion = 40});
  rig.update_scene();
  rig.key_on(1u << kVoice);
  ASSERT_TRUE(rig.device.presenter()->tags[kVoice]);
  EXPECT_TRUE(rig.device.power_on(rig.m.memory()));
  ASSERT_TRUE(rig.device.binaural_presenter());
  EXPECT_FALSE(rig.device.presenter()->tags[kVoice]);
  EXPECT_TRUE(rig.device.presenter()->retag_pending);
  EXPECT_EQ(rig.device.binaural_config()->music_immersion, 40);
  rig.device.set_output(true);
  EXPECT_TRUE(rig.device.binaural_presenter());
  rig.device.set_output(false);
  EXPECT_FALSE(rig.device.binaural_presenter());
}

TEST(SpuPresenter, AnEffectStartedThroughTheImportCarriesTheCurrentSoundSource) {
  Rig rig;
  rig.device.configure_binaural(kOn);
  scene_sources::put_sprite(rig.m, kSprite, {{100 << 16, 0, 0}, {1, 2, 3, 4}});
  ASSERT_EQ(rig.call("sound_source", {kSprite}), 0u);
  ASSERT_EQ(rig.call("effect_started", {0x100 | kChannel, kSound}), 0u);  // low 8 bits
  const binaural::Presenter& p = *rig.device.presenter();
  EXPECT_EQ(p.pending_effects[kChannel], (binaural::PendingEffect{true, kSound, kSprite}));
  EXPECT_EQ(p.pending_effects[kChannel + 1], (binaural::PendingEffect{true, kSound, kSprite}));
  EXPECT_FALSE(p.pending_effects[kChannel + 2].set);
  rig.key_on(1u << kVoice);
  ASSERT_TRUE(p.tags[kVoice]);
  EXPECT_EQ(std::get<binaural::tag::Effect>(*p.tags[kVoice]).source, kSprite);

  // A call without an object names none; one without an effect id reports effect 0.
  ASSERT_EQ(rig.call("sound_source", {}), 0u);
  ASSERT_EQ(rig.call("effect_started", {2}), 0u);
  EXPECT_EQ(p.pending_effects[2], (binaural::PendingEffect{true, 0, 0}));
}

// An independent measurement: the capture of a voice on the listener's right, read by ffmpeg's
// astats, is louder on the right; the right ear hears it first.
TEST(SpuPresenter, AVoiceAtAzimuth90IsLouderOnTheRightAndLateOnTheLeft) {
  if (!qel_testkit::have_ffmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  Rig rig(kOn);
  rig.update_scene();
  rig.key_on(1u << kVoice);
  ASSERT_TRUE(rig.device.start_capture());
  rig.run(44100);
  const auto captured = rig.device.take_capture();
  ASSERT_TRUE(captured);
  ASSERT_GT(captured->size(), 2u * 40000);

  qel_testkit::TempDir dir;
  const std::filesystem::path raw = dir.path() / "right.raw";
  std::ofstream(raw, std::ios::binary)
      .write(reinterpret_cast<const char*>(captured->data()),
             static_cast<std::streamsize>(captured->size() * sizeof(std::int16_t)));
  const std::string report = qel_testkit::astats_report(raw);
  const std::vector<double> rms_db = qel_testkit::per_channel(report, "RMS level dB");
  ASSERT_EQ(rms_db.size(), 2u) << report;
  EXPECT_GE(rms_db[1], rms_db[0] + 6) << report;

  // The lag at which the left channel best matches the right one.
  const std::size_t frames = captured->size() / 2;
  const auto at = [&](std::size_t i, std::size_t c) { return double((*captured)[2 * i + c]); };
  int best = 0;
  double best_sum = -1e300;
  for (int lag = -100; lag <= 100; ++lag) {
    double sum = 0;
    for (std::size_t i = 200; i + 200 < frames; ++i) {
      sum += at(i, 0) * at(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(i) - lag), 1);
    }
    if (sum > best_sum) {
      best_sum = sum;
      best = lag;
    }
  }
  EXPECT_GE(best, 25);
  EXPECT_LE(best, 40);
}

}  // namespace
}  // namespace qel_core::devices::spu
