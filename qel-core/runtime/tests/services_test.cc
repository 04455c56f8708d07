/*
 * Drives the host side of the game's imports with fake devices. A test sets fields of `Services`
 * or of a fake, makes an import through `call`, and then checks the returned result together with
 * the state it left, such as `pending`, `pending_error` or the fake's own log. Device work also
 * runs without an import, through `run_device_events`, `each_device` and `route_cd_audio`, all
 * measured against `services.clock`. A fake exists only once a test has asked for it, so a test
 * that never does sees the behaviour without that device.
 */
#include "qel_core/runtime/services.h"

#include <gtest/gtest.h>

#include <numeric>
#include <utility>

#include "fakes.h"
#include "qel_testkit/sprite_alternative.h"

namespace qel_core::runtime {
namespace services_test {
namespace {

using module::ImportResult;
using module::ImportStatus;
using qel_testkit::game_memory::ModuleMemory;
using testing::FakeCd;
using testing::FakeEvent;
using testing::FakeGpu;
using testing::FakeSound;

class ServicesTest : public ::testing::Test {
 protected:
  // Passes the name without a table number, so these calls are resolved by name. The test over the
  // whole import table passes the number too.
  ImportResult call(std::string_view name, std::vector<std::uint32_t> args = {}) {
    return services.import({name, args}, memory);
  }
  // Installs the fake on first use and returns the same one afterwards, so a bare `gpu();` serves
  // to attach the device. The cast relies on nothing else having been put in this slot; `cd` and
  // `spu` work the same way.
  FakeGpu& gpu() {
    if (!services.devices.gpu) services.devices.gpu = std::make_unique<FakeGpu>();
    return static_cast<FakeGpu&>(*services.devices.gpu);
  }
  FakeCd& cd() {
    if (!services.devices.cd) services.devices.cd = std::make_unique<FakeCd>();
    return static_cast<FakeCd&>(*services.devices.cd);
  }
  FakeSound& spu() {
    if (!services.devices.spu) services.devices.spu = std::make_unique<FakeSound>();
    return static_cast<FakeSound&>(*services.devices.spu);
  }
  // A trap has two halves: the status returned to the game and the text left in `pending_error`.
  // The text is not cleared here, so a test that later expects success has to reset it or check
  // the status alone.
  void expect_trap(ImportResult result, const std::string& message) {
    EXPECT_EQ(result.status, ImportStatus::Trap);
    EXPECT_EQ(services.pending_error.value_or("<none>"), message);
  }

  ModuleMemory module_memory;
  // Bound to `module_memory`, so the declaration order of these two members matters.
  memory::RawMemory& memory = module_memory.memory();
  Services services;
};

// The answer is 0 on a listed map, otherwise 1, or 2 with `half_encounters` set. The list wins
// over the halving: map 12 answers 0 although halving is on.
TEST_F(ServicesTest, RandomBattlesFollowTheBattleFreeMaps) {
  EXPECT_EQ(call("random_battles", {12}).value, 1u);
  services.half_encounters = 1;
  EXPECT_EQ(call("random_battles", {0}).value, 2u);
  services.battle_free_maps = {3, 12, 400};
  EXPECT_EQ(call("random_battles", {12}).value, 0u);
  EXPECT_EQ(call("random_battles", {13}).value, 2u);
  // The whole argument is compared: 0x1000C has 12 in its low half but is not map 12.
  EXPECT_EQ(call("random_battles", {0x10000 + 12}).value, 2u);
  EXPECT_EQ(call("reward_scale").value, 2u);
}

// Half a second is 16,934,400 cycles, at 33,868,800 a second. The movie counts as playing while
// its last output is younger than that.
TEST_F(ServicesTest, TheBinauralSceneHasTheReportedModeAndAMovieFlagOfHalfASecond) {
  auto movie = std::make_unique<testing::FakeMovie>();
  testing::FakeMovie& decoder = *movie;
  services.devices.mdec = std::move(movie);
  // With `presenting` off, no scene is sent at all, not even an empty one.
  services.update_binaural(memory);
  EXPECT_TRUE(spu().scenes.empty()) << "nothing presents";

  spu().presenting = true;
  services.clock.cycles = 50'000'000;
  struct Case {
    std::optional<std::uint64_t> last_output;
    bool movie;
  };
  const std::uint64_t now = services.clock.cycles;
  // The window is half open: an age of 16,934,399 cycles still counts and 16,934,400 does not. An
  // output stamped after the present does not count either; its age would be negative, which
  // unsigned cycles cannot hold.
  const std::vector<Case> cases = {{std::nullopt, false},
                                   {now, true},
                                   {now - 16'934'399, true},
                                   {now - 16'934'400, false},
                                   {now + 1, false}};
  for (const Case& c : cases) {
    decoder.last_output = c.last_output;
    spu().scenes.clear();
    services.update_binaural(memory);
    ASSERT_EQ(spu().scenes.size(), 1u);
    EXPECT_EQ(spu().scenes[0].second, c.movie) << c.last_output.value_or(0);
    EXPECT_EQ(services.movie_playing(), c.movie);
  }
  // The mode once the game has reported one; none again after a reset.
  spu().scenes.clear();
  services.mode_announced = 1;
  services.mode = 2;
  services.update_binaural(memory);
  // Reset forgets the reported mode but keeps the sound device attached, so the second scene lands
  // in the same list with no mode.
  services.reset(memory);
  services.update_binaural(memory);
  EXPECT_EQ(spu().scenes, (std::vector<std::pair<std::optional<std::uint32_t>, bool>>{
                              {2, false}, {std::nullopt, false}}));
}

// Reading the change consumes it: the first call answers the wanted mode and clears the flag, and
// 0xFFFFFFFF then means no change. `sound_mode` goes on answering the wanted mode.
TEST_F(ServicesTest, SoundModeChangeIsAnsweredOnce) {
  services.wanted_sound_mode = 2;
  services.sound_mode_change_pending = true;
  EXPECT_EQ(call("sound_mode_change").value, 2u);
  EXPECT_EQ(call("sound_mode_change").value, 0xFFFFFFFFu);
  EXPECT_EQ(call("sound_mode").value, 2u);
}

TEST_F(ServicesTest, SoundModeChosenAboveTwoOnlyClearsThePendingChange) {
  services.wanted_sound_mode = 1;
  services.sound_mode_change_pending = true;
  // 3 is out of range, so nothing is stored, yet the pending change is dropped.
  call("sound_mode_chosen", {3});
  EXPECT_FALSE(services.sound_mode_change_pending);
  EXPECT_EQ(services.wanted_sound_mode, 1u);
  EXPECT_FALSE(services.chosen_sound_mode);
  // Choosing the mode already wanted is not recorded as a choice; only the different value 0 below
  // sets `chosen_sound_mode`.
  call("sound_mode_chosen", {1});
  EXPECT_FALSE(services.chosen_sound_mode);
  call("sound_mode_chosen", {0});
  EXPECT_EQ(services.wanted_sound_mode, 0u);
  EXPECT_EQ(services.chosen_sound_mode, 0u);
}

TEST_F(ServicesTest, MissingNamesTheRoutineByItsStubCode) {
  // The code indexes this list. Code 2 finds a name, code 1 finds an empty one and code 7 lies
  // past the end, so the last two are reported by number. In 0x10005 the bit above the low 16
  // marks inline assembly, leaving #5.
  services.stub_names = {"a", "", "sound_set_reverb"};
  struct Case {
    std::uint32_t code;
    const char* message;
  };
  for (const Case& c :
       {Case{0x10005, "called unmapped inline assembly #5, which the port does not define"},
        Case{7, "called stub #7, which the port does not define"},
        Case{1, "called stub #1, which the port does not define"},
        Case{2, "called sound_set_reverb, which the port does not define"}}) {
    expect_trap(call("missing", {c.code}), c.message);
  }
  // Each code is kept in call order, whether or not it had a name.
  EXPECT_EQ(services.missing_codes, (std::vector<std::uint32_t>{0x10005, 7, 1, 2}));
}

TEST_F(ServicesTest, BadCallNamesTheAddressAndSignature) {
  expect_trap(call("bad_call", {0x801D5A04, 12}),
              "indirect call to 0x801d5a04 (signature #12) found no loaded function");
  // A call through a null pointer keeps the "0x" and all eight digits.
  expect_trap(call("bad_call", {0, 9}),
              "indirect call to 0x00000000 (signature #9) found no loaded function");
  // A small address is padded to eight digits as well, in lower case.
  expect_trap(call("bad_call", {0x1F, 14}),
              "indirect call to 0x0000001f (signature #14) found no loaded function");
}

// A host that wrote a fresh digest table lets the call be looked up again; one that did not
// stops the game as before, and is asked with the call's address.
TEST_F(ServicesTest, BadCallGoesOnOnlyWhenTheDigestsWereRenewed) {
  std::vector<std::uint32_t> asked;
  bool renewed = true;
  services.renew_code_digests = [&](std::uint32_t address, memory::GameMemory&) {
    asked.push_back(address);
    // Answers true once and false from then on, so the first call is let through and the second
    // one traps.
    return std::exchange(renewed, false);
  };
  // The call reports plain completion and leaves no error, which is what allows the lookup to be
  // repeated.
  EXPECT_EQ(call("bad_call", {0x800737EC, 9}), ImportResult::done());
  EXPECT_FALSE(services.pending_error.has_value());
  expect_trap(call("bad_call", {0x800737EC, 9}),
              "indirect call to 0x800737ec (signature #9) found no loaded function");
  EXPECT_EQ(asked, (std::vector<std::uint32_t>{0x800737EC, 0x800737EC}));
}

// Once the game reported its mode the stop names it, and the overlay the host says the call
// looked for; the host's answer is asked with the call's address and the mode.
TEST_F(ServicesTest, BadCallNamesTheModeAndTheOverlayLookedFor) {
  services.mode_announced = 1;
  services.mode = 3;
  // `overlay_looked_for` is not set yet, so the message ends after the mode.
  expect_trap(call("bad_call", {0, 9}),
              "indirect call to 0x00000000 (signature #9) found no loaded function in world map "
              "(mode 3)");
  std::vector<std::pair<std::uint32_t, std::optional<std::uint32_t>>> asked;
  services.overlay_looked_for = [&](std::uint32_t address, std::optional<std::uint32_t> mode,
                                    memory::GameMemory&) -> std::optional<std::string> {
    asked.emplace_back(address, mode);
    if (address == 0x801E6C80) return "battlesetup";
    // No answer from the host leaves out the overlay clause, as the call at 0x80071A50 shows.
    return std::nullopt;
  };
  services.mode = 2;
  expect_trap(call("bad_call", {0x801E6C80, 11}),
              "indirect call to 0x801e6c80 (signature #11) found no loaded function in battle "
              "(mode 2), looking for the battlesetup overlay");
  services.mode = 9;
  expect_trap(call("bad_call", {0x80071A50, 1}),
              "indirect call to 0x80071a50 (signature #1) found no loaded function in an unknown "
              "mode (mode 9)");
  // `mode` still holds 9, but without the announcement it does not count: the text drops the mode
  // and the host is given no value.
  services.mode_announced = 0;
  expect_trap(call("bad_call", {0x801E6C80, 12}),
              "indirect call to 0x801e6c80 (signature #12) found no loaded function, looking for "
              "the battlesetup overlay");
  using Asked = std::pair<std::uint32_t, std::optional<std::uint32_t>>;
  // Three entries for four bad calls, because the first was made before the callback was set.
  EXPECT_EQ(asked,
            (std::vector<Asked>{{0x801E6C80, 2}, {0x80071A50, 9}, {0x801E6C80, std::nullopt}}));
}

// Codes 1, 2 and 3 have reasons of their own, and `last_yield` keeps the code. For others the two
// differ: code 4 is kept inside the reason as `Other(4)`, while `last_yield` becomes 0. A call
// without arguments counts as code 0.
TEST_F(ServicesTest, YieldLeavesItsReason) {
  struct Case {
    std::vector<std::uint32_t> args;
    YieldReason reason;
    std::uint32_t index;
  };
  for (const Case& c :
       {Case{{1}, {YieldReason::Kind::VSync, 0}, 1}, Case{{2}, {YieldReason::Kind::DrawSync, 0}, 2},
        Case{{3}, {YieldReason::Kind::Poll, 0}, 3}, Case{{0}, {YieldReason::Kind::Other, 0}, 0},
        Case{{4}, {YieldReason::Kind::Other, 4}, 0}, Case{{}, {YieldReason::Kind::Other, 0}, 0}}) {
    EXPECT_EQ(call("yield", c.args), ImportResult::suspend());
    EXPECT_EQ(services.pending, (Pending{Stop{Yield{c.reason}}}));
    EXPECT_EQ(services.last_yield, c.index);
  }
}

// A restart is one kind of `Stop`, while a task switch is a `Switch` directly in `Pending`. The
// later call replaces the earlier record.
TEST_F(ServicesTest, RestartAndSwitchLeaveTheirRecords) {
  EXPECT_EQ(call("restart", {1, 9}), ImportResult::suspend());
  EXPECT_EQ(services.pending, (Pending{Stop{Restart{1, 9}}}));
  EXPECT_EQ(call("task_switch", {1, 0x100C0FF0}), ImportResult::suspend());
  EXPECT_EQ(services.pending, (Pending{Switch{1, 0x100C0FF0}}));
}

// The exact strings matter, down to which layers are named: a switch is not wrapped in `Stop`, and
// only `Other` prints its number.
TEST_F(ServicesTest, PendingRecordsHaveTheirTextForms) {
  EXPECT_EQ(describe(std::nullopt), "None");
  EXPECT_EQ(describe(Pending{Switch{1, 5}}), "Some(Switch { fiber: 1, stack_top: 5 })");
  EXPECT_EQ(describe(Pending{Stop{Yield{{YieldReason::Kind::DrawSync, 0}}}}),
            "Some(Stop(Yield(DrawSync)))");
  EXPECT_EQ(describe(Pending{Stop{Yield{{YieldReason::Kind::Other, 9}}}}),
            "Some(Stop(Yield(Other(9))))");
  EXPECT_EQ(describe(Pending{Stop{Restart{2, 3}}}), "Some(Stop(Restart { kind: 2, arg: 3 }))");
  EXPECT_EQ(describe(Pending{Stop{Returned{}}}), "Some(Stop(Returned))");
}

TEST_F(ServicesTest, PresentStoresAtMostFourKilobytesOfEveryKind) {
  services.presentation.enabled = true;
  ASSERT_TRUE(memory.write_u32(0x80001000, 0x80123450));
  // The second case leaves out the length, which then counts as 0. Kind 77 shows that an unknown
  // kind is stored like the rest.
  const struct {
    std::vector<std::uint32_t> args;
    std::size_t stored;
  } cases[] = {{{1, 0x80001000, 0}, 0},
               {{2, 0x80001000}, 0},
               {{3, 0x80001000, 6}, 6},
               {{1, 0x80001000, 5'000}, 4'096},
               {{1, 0x80001000, 0xFFFFFFFF}, 4'096},
               {{77, 0x80001000, 8}, 8}};
  for (const auto& c : cases) {
    EXPECT_EQ(call("present", c.args), ImportResult::done());
    ASSERT_FALSE(services.presentation.current.empty());
    const presentation::Record& stored = services.presentation.current.back();
    EXPECT_EQ(stored.kind, c.args[0]);
    EXPECT_EQ(stored.bytes.size(), c.stored) << c.args.size() << " arguments";
  }
  const presentation::Record& six = services.presentation.current[2];
  EXPECT_EQ(six.word(0), 0x80123450u);
  // Word 1 would need bytes 4 to 7 and only 4 and 5 were stored, so it reads as 0.
  EXPECT_EQ(six.word(1), 0u) << "one whole word in six bytes";
  EXPECT_EQ(services.presentation.current[0].word(0), 0u);

  // Only 16 bytes remain in RAM from this address. The refused record is not stored, so the frame
  // below holds the six from the table.
  expect_trap(call("present", {1, 0x801FFFF0, 100}), "presentation record outside memory");
  services.presentation.end_frame();
  EXPECT_TRUE(services.presentation.current.empty());
  EXPECT_EQ(services.presentation.last.size(), 6u);
}

TEST_F(ServicesTest, PresentWithRecordingAndTracingOffDoesNothing) {
  gpu();
  ASSERT_TRUE(memory.write_u32(0x80003000 + 12, 64)) << "a malformed sprite alternative";
  for (const std::uint32_t kind : {1u, 4u, 5u, 6u}) {
    EXPECT_EQ(call("present", {kind, 0x80003000, 28}), ImportResult::done());
    // This range lies outside memory, so completing shows that none of these kinds reads anything
    // while both switches are off.
    EXPECT_EQ(call("present", {kind, 0xFFFFFFF0, 100}), ImportResult::done());
  }
  EXPECT_TRUE(services.presentation.current.empty());
  EXPECT_TRUE(gpu().facings.empty());
  EXPECT_TRUE(gpu().dialogues.empty());
}

TEST_F(ServicesTest, SpriteAlternativesReachTheDrawTraceParsed) {
  gpu().tracing = true;
  namespace alt = qel_testkit::sprite_alternative;
  // The lists sit outside the 0x80000000 range, so the header's addresses have to be followed as
  // they stand in module memory.
  ASSERT_TRUE(alt::put_header(memory, alt::kHeaderAddress,
                              {0x80120000, 40, 52, 1, 0x70B05000, 1, 0x70B06000}));
  alt::Part part;
  part.packet[0] = 0x2C808080;
  // Word 7 of a corner is the first view coordinate, and 0xFFFFFF00 as a signed number is -256.
  part.corners[3][7] = 0xFFFFFF00;
  ASSERT_TRUE(alt::put_part(memory, 0x70B05000, part));
  ASSERT_TRUE(alt::put_upload(memory, 0x70B06000, alt::Upload{0, 512, 256, 4, 2}));
  EXPECT_EQ(call("present", {4, alt::kHeaderAddress, 28}), ImportResult::done());
  // Kinds 4 and 5 are parsed alike and differ only in the `full_size` flag kept with the result.
  EXPECT_EQ(call("present", {5, alt::kHeaderAddress, 28}), ImportResult::done());
  ASSERT_EQ(gpu().facings.size(), 2u);
  for (const auto& kept : gpu().facings) {
    EXPECT_EQ(kept.first, 40u);
    EXPECT_EQ(kept.end, 52u);
    ASSERT_EQ(kept.facing.parts.size(), 1u);
    EXPECT_EQ(kept.facing.parts[0].packet[0], 0x2C808080u);
    EXPECT_EQ(kept.facing.parts[0].corners[3].view[0], -256);
    ASSERT_EQ(kept.facing.textures.size(), 1u);
    // The upload is 4 by 2, hence 8 pixels.
    EXPECT_EQ(kept.facing.textures[0].second->size(), 8u);
  }
  EXPECT_FALSE(gpu().facings[0].full_size);
  EXPECT_TRUE(gpu().facings[1].full_size);
  EXPECT_TRUE(services.presentation.current.empty()) << "recording is off";

  // Offset 20 is the upload count; 66 is one above the limit.
  ASSERT_TRUE(memory.write_u32(alt::kHeaderAddress + 20, 66));
  for (const std::uint32_t kind : {4u, 5u}) {
    expect_trap(call("present", {kind, alt::kHeaderAddress, 28}), "invalid sprite facing record");
  }
  expect_trap(call("present", {4, 0x801FFFF0, 28}),
              "game memory access 0x801ffff0+0x1c is out of bounds");
  // The refused records added nothing to the trace.
  EXPECT_EQ(gpu().facings.size(), 2u);
}

// Either switch alone makes the record be read, so a bad address fails unless both are off.
TEST_F(ServicesTest, WindowSpansReachTheDrawTraceAndFailOutsideMemory) {
  gpu();
  ASSERT_TRUE(memory.write_u32(0x80002000, 0x00100020));
  ASSERT_TRUE(memory.write_u32(0x80002004, 0x00300040));
  const struct {
    bool tracing;
    bool recording;
  } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& c : cases) {
    gpu().tracing = c.tracing;
    services.presentation.enabled = c.recording;
    // Four bytes remain from here, half of what the span needs.
    const ImportResult past_the_end = call("present", {6, 0x801FFFFC, 8});
    if (c.tracing || c.recording) {
      expect_trap(past_the_end, "presentation record outside memory");
    } else {
      EXPECT_EQ(past_the_end, ImportResult::done());
    }
    // Clears the expected trap's text, so that a later round cannot pass on a message left by an
    // earlier one.
    services.pending_error.reset();
    EXPECT_EQ(call("present", {6, 0x80002000, 8}), ImportResult::done());
  }
  // Two of the four rounds trace and two record, so each list gets two entries; the failed reads
  // add to neither.
  EXPECT_EQ(gpu().dialogues,
            (std::vector<std::pair<std::uint32_t, std::uint32_t>>(2, {0x00100020, 0x00300040})));
  EXPECT_EQ(services.presentation.current.size(), 2u);
}

// An index out of range answers 0 before any read, so a bad number costs no disc access.
TEST_F(ServicesTest, FullSpriteAboveTheLastSheetLeavesTheDiscAlone) {
  EXPECT_EQ(call("full_sprite", {11}).value, 0u);
  EXPECT_TRUE(cd().reads.empty());
}

TEST_F(ServicesTest, FullSpriteLoadsOnceAndGivesUpAfterAFailure) {
  // A sheet's place is fixed by its index, and a successful call answers this address.
  const std::uint32_t slot3 = memory::kFullSpriteSheets + 3 * memory::kFullSpriteSheetSize;
  // Data that has not arrived yet is not a failure: the call answers 0 and leaves
  // `full_sprites_unavailable` off, so a later call tries again.
  cd().file = {FileRead::Status::NotReady, {}, "image bytes not fetched yet"};
  EXPECT_EQ(call("full_sprite", {3}).value, 0u);
  EXPECT_FALSE(services.full_sprites_unavailable);
  cd().file = {FileRead::Status::Ready, {1, 2, 3, 4, 5}, ""};
  services.readers.unpack_lzss = [](std::span<const std::uint8_t> packed,
                                    std::size_t limit) -> std::optional<std::vector<std::uint8_t>> {
    EXPECT_EQ(limit, 81'920u);
    // Reversing the bytes stands in for unpacking and shows that its output, not the file, is
    // stored: 5, 4, 3, 2 read as a little-endian word is 0x02030405.
    return std::vector<std::uint8_t>(packed.rbegin(), packed.rend());
  };
  EXPECT_EQ(call("full_sprite", {3}).value, slot3);
  EXPECT_EQ(memory.read_u32(slot3).value(), 0x02030405u);
  EXPECT_EQ(cd().reads.back(), (std::pair<std::uint32_t, std::uint32_t>{4, 8}));
  EXPECT_EQ(call("full_sprite", {3}).value, slot3);
  // The repeated request is served from memory, so the count stays at the one unready and the one
  // successful read.
  EXPECT_EQ(cd().reads.size(), 2u);

  // A failed read is final: the flag goes up, and the next call answers 0 without a third kind of
  // outcome or a new read, although the file would now be ready.
  cd().file = {FileRead::Status::Failed, {}, "sectors outside the track"};
  EXPECT_EQ(call("full_sprite", {4}).value, 0u);
  EXPECT_TRUE(services.full_sprites_unavailable);
  cd().file = {FileRead::Status::Ready, {1, 2, 3, 4}, ""};
  EXPECT_EQ(call("full_sprite", {4}).value, 0u);
  EXPECT_EQ(cd().reads.size(), 3u);
}

// Unpacking succeeds here, but three bytes do not fill one word, and this counts as a lasting
// failure like a failed read.
TEST_F(ServicesTest, FullSpriteShorterThanAWordFails) {
  cd().file = {FileRead::Status::Ready, {1, 2, 3}, ""};
  services.readers.unpack_lzss = [](std::span<const std::uint8_t> packed,
                                    std::size_t) -> std::optional<std::vector<std::uint8_t>> {
    return std::vector<std::uint8_t>(packed.begin(), packed.end());
  };
  EXPECT_EQ(call("full_sprite", {0}).value, 0u);
  EXPECT_TRUE(services.full_sprites_unavailable);
}

TEST_F(ServicesTest, DeviceImportsLoseTheirPrefix) {
  gpu();
  EXPECT_EQ(call("gpu_status", {7, 8}).value, 0x14000002u);
  EXPECT_EQ(gpu().imports, (std::vector<std::string>{"status"}));
  // The error gives the full name with its prefix, though the device is asked without it.
  expect_trap(call("gpu_unknown"), "unknown import qel.gpu_unknown");
  // No movie decoder is attached, so its import is reported as unknown.
  expect_trap(call("mdec_status"), "unknown import qel.mdec_status");
  expect_trap(call("nonsense"), "unknown import qel.nonsense");
}

// The routes by number made from the game's table: each device import reaches its own device
// alone, under its name without the prefix; each other import the host answers itself.
TEST_F(ServicesTest, EveryImportOfTheTableReachesItsOwnerByNumber) {
  services.devices.mdec = std::make_unique<testing::FakeMovie>();
  services.devices.card = std::make_unique<testing::FakeCard>();
  gpu(), cd(), spu();
  // The pointers lead into the fakes' own logs, so the devices must stay in place for the whole
  // loop.
  const std::array<std::pair<std::string_view, std::vector<std::string>*>, 5> owners = {{
      {"gpu_", &gpu().imports},
      {"cd_", &cd().imports},
      {"mdec_", &static_cast<testing::FakeMovie&>(*services.devices.mdec).imports},
      {"spu_", &spu().imports},
      {"card_", &static_cast<testing::FakeCard&>(*services.devices.card).imports},
  }};
  const std::vector<std::uint32_t> args = {0, 0, 0, 0};
  for (std::uint32_t index = 0; index < qel_imports::kCount; ++index) {
    const std::string_view name = qel_imports::kTable[index].name;
    // Clearing the logs before each import means an entry can only come from the import under
    // test.
    for (const auto& owner : owners) owner.second->clear();
    services.pending_error.reset();
    const auto number = static_cast<qel_imports::Import>(index);
    (void)services.import({name, args, number}, memory);
    bool device = false;
    for (const auto& [prefix, seen] : owners) {
      const bool owns = name.starts_with(prefix);
      device = device || owns;
      EXPECT_EQ(*seen, owns ? std::vector<std::string>{std::string(name.substr(prefix.size()))}
                            : std::vector<std::string>{})
          << name;
    }
    // Other errors are allowed, since zero arguments do not suit each import; what must not appear
    // is the text for a name nobody answers.
    if (!device) {
      EXPECT_NE(services.pending_error.value_or(""), "unknown import qel." + std::string(name));
    }
  }
}

// The buffer is 34 bytes, 0x22 in the message, and only 16 remain from the first address.
TEST_F(ServicesTest, PadReadOutsideMemoryTraps) {
  expect_trap(call("pad_read", {0, 0x801FFFF0, 34}),
              "game memory access 0x801ffff0+0x22 is out of bounds");
  EXPECT_EQ(call("pad_read", {0, 0x80001000, 34}), ImportResult::done());
  // The first four bytes written are 0x00, 0x41, 0xFF, 0xFF, seen here as one little-endian word.
  EXPECT_EQ(memory.read_u32(0x80001000).value(), 0xFFFF4100u);
}

TEST_F(ServicesTest, HostAnswersAndFlags) {
  call("debug_break", {42});
  EXPECT_EQ(services.debug_log, (std::vector<std::string>{"break 42"}));
  call("mode", {4});
  call("mode", {1});
  EXPECT_EQ(services.mode_announced, 1u);
  EXPECT_EQ(services.mode, 1u);
  // Reports are counted as well as stored: 4 and then 1 leave mode 1 and two changes.
  EXPECT_EQ(services.mode_changes, 2u);
  call("input_read", {0});
  // The argument plays no part in the count.
  call("input_read");
  EXPECT_EQ(services.input_reads, 2u);
  services.pause_wanted = true;
  EXPECT_EQ(call("pause_requested").value, 1u);
  // Reaching the pause withdraws the request, so the game is not asked to pause twice.
  call("pause_reached");
  EXPECT_EQ(call("pause_requested").value, 0u);
  services.actor_view = 3;
  services.attack_page = 1;
  services.movie_skip = 1;
  EXPECT_EQ(call("actor_view").value, 3u);
  EXPECT_EQ(call("attack_page").value, 1u);
  EXPECT_EQ(call("movie_skip").value, 1u);
}

// The setting is passed on until the reader says the page is counted out; the answer is then 0,
// although the setting was not changed here. Without a reader the speed goes through as it is.
TEST_F(ServicesTest, TextSpeedStopsAtACountedOutPage) {
  EXPECT_EQ(call("text_speed").value, 0u);
  services.text_speed = 3;
  EXPECT_EQ(call("text_speed").value, 3u);
  services.readers.page_counted_out = [](memory::GameMemory&, std::uint32_t announced,
                                         std::uint32_t mode) {
    return announced == 1 && mode == 1;
  };
  // Reporting the mode is what makes the reader's condition true, since it is given both the
  // announcement and the mode.
  call("mode", {1});
  EXPECT_EQ(call("text_speed").value, 0u);
}

TEST_F(ServicesTest, CounterImportsReachTheClock) {
  services.clock.cycles = 500;
  // One count of this counter takes 2,146 cycles, so target 100 lies 214,600 cycles ahead, at
  // 215,100. Setting already computes the deadline; starting is a separate step.
  call("rcnt_set", {4, 100, 0x1000});  // counter 1, taken modulo 3
  EXPECT_EQ(services.clock.counters[1].target, 100u);
  EXPECT_EQ(services.clock.counters[1].deadline, 500u + 100 * 2146);
  call("rcnt_start", {1});
  EXPECT_TRUE(services.clock.counters[1].active);
  // Seven counts' worth of cycles after the counter was set reads as 7.
  services.clock.cycles = 500 + 2146 * 7;
  EXPECT_EQ(call("rcnt_read", {1}).value, 7u);
  call("rcnt_stop", {1});
  EXPECT_FALSE(services.clock.counters[1].active);
  call("rcnt_set");
  // Missing arguments count as 0, which selects counter 0. A target of 0 stands for the full range
  // of 65,536 counts, here one cycle each.
  EXPECT_EQ(services.clock.counters[0], (clock::RootCounter{0, 0, false, services.clock.cycles,
                                                            services.clock.cycles + 0x10000}));
}

TEST_F(ServicesTest, PollNowWithoutEventsAnswersZero) {
  gpu();
  EXPECT_FALSE(services.next_device_event());
  EXPECT_EQ(call("poll_now").value, 0u);
}

// Polling jumps to the next event instead of waiting for it. An event already overdue runs at the
// present time.
TEST_F(ServicesTest, PollNowRunsTheEarliestEventAndNeverMovesTimeBack) {
  gpu().events = {{3 * clock::kFrameCycles + 5, {3, 2}}};
  cd().events = {{100, {2, 0}}};
  services.clock.cycles = 1000;
  EXPECT_EQ(call("poll_now").value, 1u);
  // The drive's event was due at 100, but the clock stays at 1,000.
  EXPECT_EQ(services.clock.cycles, 1000u);
  EXPECT_EQ(services.pending_interrupts, (std::vector<devices::Interrupt>{{2, 0}}));
  EXPECT_EQ(call("poll_now").value, 1u);
  // Now the event lies ahead, so the clock moves exactly to it, and the three vertical blanks
  // passed on the way are run.
  EXPECT_EQ(services.clock.cycles, 3 * clock::kFrameCycles + 5);
  EXPECT_EQ(gpu().blanks, 3u);
  EXPECT_EQ(services.pending_interrupts.back(), (devices::Interrupt{3, 2}));
}

// The event itself is due and runs; the fault it leaves turns the poll into a trap carrying the
// device's own text.
TEST_F(ServicesTest, APollWhoseEventsLeaveAFaultTraps) {
  cd().events = {{10, {2, 0}}};
  cd().fault = "mdec DMA1: game memory access 0x00000100+0x300 is out of bounds";
  expect_trap(call("poll_now"), "mdec DMA1: game memory access 0x00000100+0x300 is out of bounds");
}

TEST_F(ServicesTest, DueEventsRunInDeviceOrder) {
  // The sound event is queued first and shares its time with the drive's, so the order below does
  // not come from the order of insertion.
  spu().events = {{10, {3, 4}}};
  cd().events = {{10, {2, 0}}, {11, {2, 0}}};
  gpu().events = {{5, {3, 2}}};
  services.clock.cycles = 10;
  services.run_device_events(memory);
  EXPECT_EQ(services.pending_interrupts, (std::vector<devices::Interrupt>{{3, 2}, {2, 0}, {3, 4}}));
  // The drive's second event is one cycle ahead of the clock, so it is not run and becomes the
  // next one.
  EXPECT_EQ(services.next_device_event(), 11u);
}

TEST_F(ServicesTest, DecodedMacroblocksAreKeptOnlyWhileTheTraceRuns) {
  auto movie = std::make_unique<testing::FakeMovie>();
  testing::FakeMovie& mdec = *movie;
  services.devices.mdec = std::move(movie);
  // No GPU is attached in this first run, which counts as no trace.
  services.run_device_events(memory);
  gpu().tracing = true;
  services.run_device_events(memory);
  // The decoder is told on each run whether to keep macroblocks; over both runs it counts one
  // pass.
  EXPECT_EQ(mdec.kept, (std::vector<bool>{false, true}));
  EXPECT_EQ(mdec.passes, 1);
}

// Samples come in left and right pairs, so 2 * 100 values are 100 frames. The queue holds 4,410,
// and 4,310 of the batch fit behind the first 100.
TEST_F(ServicesTest, CdAudioBeyondTheSoundInputsRoomStaysWithTheDrive) {
  std::vector<std::int16_t> first(2 * 100, 1);
  std::vector<std::int16_t> batch(2 * 10'000);
  // Rising values identify each sample; the largest is 19,999, which fits in 16 bits.
  std::iota(batch.begin(), batch.end(), std::int16_t{0});
  cd().audio = first;
  spu();
  services.route_cd_audio();
  EXPECT_EQ(spu().cd.frames().size(), 100u);
  cd().audio = batch;
  services.route_cd_audio();
  const auto& frames = spu().cd.frames();
  ASSERT_EQ(frames.size(), testing::CdAudioQueue::kMaxFrames);
  EXPECT_EQ(frames[100].left, 0) << "the oldest of the batch comes first, nothing dropped";
  // The last frame taken is number 4,309 of the batch, whose right sample is at index 8,619 and
  // has that value.
  EXPECT_EQ(frames.back().right, static_cast<std::int16_t>(2 * 4'310 - 1));
  EXPECT_EQ(cd().audio.size(), 2u * (10'000 - 4'310));
  services.route_cd_audio();
  EXPECT_EQ(cd().audio.size(), 2u * (10'000 - 4'310)) << "no room, nothing taken";
}

// With nobody to play it, the audio is thrown away at once, even though 5,000 frames are more than
// the sound input would hold. Otherwise it would pile up in the drive.
TEST_F(ServicesTest, CdAudioWithoutASoundDeviceIsDrained) {
  cd().audio = std::vector<std::int16_t>(2 * 5'000, 3);
  services.route_cd_audio();
  EXPECT_TRUE(cd().audio.empty());
}

TEST_F(ServicesTest, DiscsGoToTheDrive) {
  cd();
  services.insert_disc(2, nullptr);
  services.add_disc(1, nullptr);
  EXPECT_EQ(cd().inserted, std::vector<std::uint8_t>{2});
  EXPECT_EQ(cd().added, std::vector<std::uint8_t>{1});
  // Adding disc 1 does not change the current number; only inserting does.
  EXPECT_EQ(services.disc_number, 2);
}

// Work is measured from what was already done, so a second call at the same time adds no blanks.
TEST_F(ServicesTest, EachDeviceBringsVerticalBlanksAndSoundUpToTheClock) {
  gpu();
  spu();
  services.clock.cycles = 3 * clock::kFrameCycles + 10;
  ASSERT_TRUE(services.each_device(memory));
  EXPECT_EQ(gpu().blanks, 3u);
  EXPECT_EQ(services.clock.audio_clock, 3 * clock::kFrameCycles + 10);
  ASSERT_TRUE(services.each_device(memory));
  EXPECT_EQ(gpu().blanks, 3u);
}

// The limit applies to the distance covered in one call: 338,688,000 cycles are accepted and one
// more is refused. The refusal comes before anything moves, so the device and `audio_clock` keep
// the same position.
TEST_F(ServicesTest, ASoundCatchUpOfMoreThanTenSecondsIsRefusedAndNothingAdvances) {
  spu();
  services.clock.cycles = kMaxCatchUpCycles;
  ASSERT_TRUE(services.each_device(memory));
  EXPECT_EQ(spu().time.last_cycle, kMaxCatchUpCycles);
  // The device stands at the limit already, so this leaves a gap of the limit plus one.
  services.clock.cycles = 2 * kMaxCatchUpCycles + 1;
  const auto refused = services.each_device(memory);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "the sound device would catch up 338688001 cycles at once, more than ten seconds of "
            "console time");
  EXPECT_EQ(spu().time.last_cycle, kMaxCatchUpCycles);
  EXPECT_EQ(services.clock.audio_clock, kMaxCatchUpCycles);
}

TEST_F(ServicesTest, PlaybackSpeedReachesTheSoundDeviceAndZeroIsRefused) {
  spu();
  EXPECT_TRUE(services.set_playback_speed(4));
  EXPECT_EQ(spu().time.speed, 4u);
  // A refused speed leaves both the device and the clock at 4, so the two cannot disagree.
  EXPECT_FALSE(services.set_playback_speed(0));
  EXPECT_EQ(spu().time.speed, 4u);
  EXPECT_EQ(services.clock.speed, 4u);
}

TEST_F(ServicesTest, DetachedMusicRebasesTheSoundTickFromTheAudioPosition) {
  spu();
  services.clock.set_counter(2, clock::kSoundTickTarget, clock::kCounterInterruptMode);
  services.clock.start_counter(2);
  // The speed is set before the music is detached, because it scales the new deadline.
  ASSERT_TRUE(services.set_playback_speed(2));
  services.clock.cycles = 1'000;
  services.clock.audio_clock = 41'120;
  services.set_music_detached(true);
  EXPECT_TRUE(spu().time.held);
  // The audio position leaves 100,000 cycles to the next tick, at 141,120 (41,120 + 100,000). At
  // speed 2 the game's clock covers twice that, so the deadline is 1,000 + 200,000 = 201,000.
  EXPECT_EQ(services.clock.counters[2].deadline, 1'000u + 2 * 100'000u);
}

}  // namespace
}  // namespace services_test
}  // namespace qel_core::runtime
