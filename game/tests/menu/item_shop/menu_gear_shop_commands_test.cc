// The gear shop's choice windows and commands on the kit's data: each window's rows appearing
// one at a time until a missing row, the cursor's wraps, the third command's window on its
// fourth choice with labels 4 to 7, a chosen entry's camera moves, part panels and dispatch, and
// refuel and repair as a table of cases and against a model of its rules on 50,000 random cases.
#include <gtest/gtest.h>

#include <random>

#include "menu_gear_shop_fixture.h"
#include "mode/global_addresses.h"

namespace menu_item_shop_test {
namespace menu_gear_shop_commands_test {
namespace {

// Most tests drive a whole visit: a script of pad actions, one a frame, runs through the shop's
// main routine, and the calls logged by the test doubles are compared with the expected order and
// arguments. The script must match the shop's frame count exactly, because visit_gear fails if any
// action is left over or missing. The refuel tests skip the visit and call the refuel code
// directly after one set-up, passing cases through a buffer in the program's memory. There the
// results are checked against hand-written outcomes and against a host-side model.
constexpr u32 kAccessoryIds = game_globals::game_data + 8730,
              kAccessoryCounts = game_globals::game_data + 8580;
constexpr u32 kPartIds = game_globals::game_data + 8480,
              kPartCounts = game_globals::game_data + 8380;

class GearShopCommands : public GearShopTest {
 protected:
  // From the strip's first pass: the cursor moved from command 2 to `command` and confirmed, the
  // window's opening frames waited out.
  static Script to_window(u8 command) {
    Script s;
    s.after(kStripFrames, kNone);  // the strip drawn on command 2
    // Down steps the cursor back from command 2 to 1 and up steps it forward to 3, so either
    // command is one press away and command 2 needs none.
    if (command == 1) s.then({kDown});
    if (command == 3) s.then({kUp});
    s.then({kCircle});
    // The opening frames do not read the pad, so an action placed before this wait ends would be
    // lost. With 3 rows the wait is 1 + 4 * 3 = 13 frames.
    return s.wait(window_frames(command));
  }
  // The frames' and the window lists' logs in order.
  std::vector<Call> frames_and_lists() const {
    // Both tags are read in one call because the tests depend on how frames and list calls
    // interleave, which two separate reads would lose.
    return log().read(memory, {kTagGearFrame, kTagGearLists});
  }
};

TEST_F(GearShopCommands, AWindowsRowsAppearOneAStepWithFourFramesEachUntilAMissingRow) {
  for (const u8 command : {1, 2, 3}) {
    SCOPED_TRACE(static_cast<int>(command));
    clear_log();
    open_gear(0);
    // The first cross closes the window and the second leaves the shop, which visit_gear needs to
    // return.
    visit_gear(to_window(command).then({kCross, kCross}));
    const u32 rows = kit::kGearShopChoiceRows[command];
    // Each frame's window counts, from the window's first frame on.
    const std::vector<Call> seq = frames_and_lists();
    std::vector<u32> windows;
    bool in_window = false;
    // The flag is set by the frame that reads the confirming circle and stays set, so list calls
    // made while only the strip was shown are left out, and the call that follows that frame is
    // the first one kept.
    for (const Call& c : seq) {
      if (c.tag == kTagGearFrame && c.args[0] == kCircle) in_window = true;
      if (in_window && c.tag == kTagGearLists) windows.push_back(c.args[2]);
    }
    // Each word holds two counts: the low half goes up when a row starts and the high half follows
    // two frames later. Row 2 gives 0x10002 twice and then 0x20002 twice. The leading 0 is the
    // window's first frame, so the list up to the last row is as long as window_frames says.
    std::vector<u32> expected = {0};
    for (u32 n = 1; n <= rows; ++n) {
      expected.insert(expected.end(),
                      {n | (n - 1) << 16, n | (n - 1) << 16, n | n << 16, n | n << 16});
    }
    expected.push_back(rows | rows << 16);  // the pass reading cross, after the window's redraw
    // The size is asserted first because the next line builds a range of expected.size() entries.
    // The log may be longer, since frames after the cross are logged too, so just the leading part
    // is compared.
    ASSERT_GE(windows.size(), expected.size());
    EXPECT_EQ(std::vector<u32>(windows.begin(), windows.begin() + expected.size()), expected);
    EXPECT_EQ(byte(state + st::kChoiceCount), rows);
  }
}

// A highlight place is the choice plus 4, so places 4 to 7 stand for choices 0 to 3. The number of
// choices differs by command: the wraps in the table show three for command 1, two for command 2
// and four for command 3.
TEST_F(GearShopCommands, TheCursorWrapsOverThreeChoicesAndTheThirdWindowStartsOnChoice3) {
  struct Case {
    u8 command;
    std::vector<u8> moves;
    std::vector<u32> places;  // highlight places in the window
    u32 labels;               // the first label of the window
  };
  const Case cases[] = {
      {1, {kDown, kUp, kUp, kUp}, {4, 6, 4, 5, 6}, 0},  // back from 0 to 2, forward from 2 to 0
      {3, {kUp, kDown}, {7, 4, 7}, 4},
      {2, {kUp, kUp}, {4, 5, 4}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.command));
    clear_log();
    open_gear(0);
    Script s = to_window(c.command);
    // One idle frame comes before the moves. It must not log a highlight of its own: the expected
    // places number one for the opening and one for each move.
    s.then({kNone});
    for (const u8 m : c.moves) s.then({m});
    visit_gear(s.then({kCross, kCross}));
    // The strip is drawn on command 2, and again when the cursor moved off it.
    const u32 strip = c.command == 2 ? 1 : 2;
    std::vector<u32> places = firsts(kTagGearHighlight);
    // Highlights logged by the strip come first and would shift the comparison. Command 2 leaves
    // one to drop, the others two, because the cursor's move redraws the strip.
    places.erase(places.begin(), places.begin() + strip);
    places.pop_back();  // the strip's redraw after the window
    EXPECT_EQ(places, c.places);
    // The window's labels are four consecutive ids from this address. Index 1 is used below
    // because the first render in the log belongs to the strip.
    const u32 render = kit::tables::kGearShopChoiceLabelIds + c.labels;
    EXPECT_EQ(logged({kTagGearLabelRender})[1],
              call_of(kTagGearLabelRender, {4, state + gs::kWindowLabels, render}));
    const std::vector<Call> placed = logged({kTagGearLabelPlace});
    // The strip's own placements fill the first entries, so the window's first one sits at index
    // strip. For command 3 it reads the x table 4 * 4 = 16 bytes in and has choice 7 - 4 = 3.
    EXPECT_EQ(placed[strip],
              call_of(kTagGearLabelPlace,
                      {kit::tables::kGearShopChoiceLabelX + 4 * c.labels, c.places[0] - 4, 4}));
    EXPECT_EQ(logged({kTagGearHideDetails}).size(), c.command == 3 ? 1u : 0u);
    if (c.command == 3) {
      EXPECT_EQ(logged({kTagGearHideDetails})[0].args[0], 0u);
    }
  }
}

// The expected calls are compared as one ordered list, so an extra call to any of the listed tags
// fails the test as surely as a missing one. The camera and frame logs are then checked separately
// around the same command.
TEST_F(GearShopCommands, AnEntryTurnsTheCameraToItsPartRunsItsCommandAndTurnsItHome) {
  struct Case {
    u8 command, choice;
    std::vector<Call> calls;  // of the command (the third command's window first hides details)
    u32 key;                  // the tag of the command's own first call
    std::vector<u8> during;   // actions the command's own frames read
  };
  const Call hide_first = {kTagGearHideDetails, {0, 0, 0}};
  const Case cases[] = {
      {1,
       0,
       {{kTagGearSellList, {150, kAccessoryIds, kAccessoryCounts}},
        {kTagGearSellKind, {3, 0, 0}},
        {kTagGearHideDetails, {1, 0, 0}}},
       kTagGearSellList,
       {}},
      {1,
       1,
       {{kTagGearSellList, {100, kPartIds, kPartCounts}},
        {kTagGearSellKind, {4, 0, 0}},
        {kTagGearHideDetails, {1, 0, 0}}},
       kTagGearSellList,
       {}},
      {1, 2, {{kTagGearHideDetails, {1, 0, 0}}}, kTagGearHideDetails, {}},
      {2, 1, {{kTagBuyList, {1, 0, 0}}}, kTagBuyList, {}},
      {3, 1, {hide_first, {kTagBuyList, {0, 1, 0}}, {kTagRebuild, {0, 5, 0}}}, kTagBuyList, {}},
      {3,
       3,
       {hide_first, {kTagGearQuestion, {166, 255, 1}}},
       kTagGearQuestion,
       {kNone, kCross, kNone, kNone}},
  };
  // Gear 5's owner is the first member; a second member makes switching possible.
  kit::Options fifth;
  fifth.party = {5, 6, 255};
  const u32 g = 5;
  // Logged arguments are unsigned words, so negative camera values are compared in their wrapped
  // form: -1024 becomes 0xFFFFFC00.
  const auto u = [](s32 v) { return static_cast<u32>(v); };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.command) << " " << int(c.choice));
    clear_log();
    open_gear(0, fifth);
    Script s = to_window(c.command);
    // The window of command 3 opens on choice 3, so its entries are reached by going down, the
    // others by going up from 0. At most one of the two loops runs: command 3 with choice 1
    // presses down twice.
    const u8 start = c.command == 3 ? 3 : 0;
    for (u8 k = start; k < c.choice; ++k) s.then({kUp});
    for (u8 k = c.choice; k < start; ++k) s.then({kDown});
    s.then({kCircle}).wait(kPanelsOpenFrames);
    for (const u8 a : c.during) s.then({a});
    s.wait(kReturnFrames).then({kCross, kCross});
    visit_gear(s);
    // The camera: from home to the gear's part, then back home.
    const u32 entry = 4 * (c.command - 1u) + c.choice;
    const Call part =
        call_of(kTagCameraTo, {u(kit::gear_camera_x(g)), u(kit::gear_camera_y(12 * g + entry)),
                               u(kit::gear_camera_distance(entry))});
    EXPECT_EQ(logged({kTagCameraFrom, kTagCameraTo}),
              (std::vector<Call>{call_of(kTagCameraFrom, {1024, 0, u(-1024)}),
                                 part,
                                 {kTagCameraFrom, part.args},
                                 call_of(kTagCameraTo, {1024, 0, u(-1024)})}));
    // The command's calls, once both halves of the part panels were open.
    std::vector<Call> expected = c.calls;
    // The rebuild call takes an address that is known only at run time, so the table holds 0 there
    // and the real value is read from the state after the visit.
    for (Call& e : expected) {
      e.args.resize(3);
      if (e.tag == kTagRebuild) e.args[0] = word(state + ms::kTableDirectory);  // the directory
    }
    EXPECT_EQ(logged({kTagGearSellList, kTagGearSellKind, kTagBuyList, kTagRebuild,
                      kTagGearQuestion, kTagGearHideDetails}),
              expected);
    const std::vector<Call> seq = log().read(memory, {kTagGearFrame, c.key});
    // A hide call with 0 comes from opening the third window and not from the chosen command, so
    // it must not count as the command's first call.
    auto first = std::find_if(seq.begin(), seq.end(), [&](const Call& k) {
      return k.tag == c.key && !(k.tag == kTagGearHideDetails && k.args[0] == 0);
    });
    ASSERT_NE(first, seq.end());
    // The frame just before the command is read through first - 1, which needs at least one entry
    // ahead of it.
    ASSERT_NE(first, seq.begin());
    const Call& last_frame = *(first - 1);
    // The top two bytes hold one panel state each, and 2 in both gives 0x0202. Checking the last
    // frame before the command shows that it waited for both panels.
    EXPECT_EQ(last_frame.args[2] >> 16, 2u | 2u << 8) << "panels 1 and 3 open";
    EXPECT_NE(last_frame.args[2] & 8, 0u) << "the part panels flag";
    const auto next =
        std::find_if(first, seq.end(), [](const Call& k) { return k.tag == kTagGearFrame; });
    ASSERT_NE(next, seq.end());
    EXPECT_EQ(next->args[2] & 4, 0u) << "no member switching during a command";
    // The return: the values laid out, the window's labels again before the cancel's top labels.
    EXPECT_EQ(logged({kTagLayoutValues}).size(), 1u);
    const std::vector<Call> renders = logged({kTagGearLabelRender});
    const u32 labels = kit::tables::kGearShopChoiceLabelIds + (c.command == 3 ? 4 : 0);
    // The last render is the strip's labels, drawn when the cross closes the window, so the
    // return's own render is the one before it.
    EXPECT_EQ(renders[renders.size() - 2],
              call_of(kTagGearLabelRender, {4, state + gs::kWindowLabels, labels}));
    EXPECT_EQ(sounds(), (std::vector<u32>{2, 2}));
  }
}

TEST_F(GearShopCommands, AfterACommandTheWindowGoesOnAsThePanelsCloseAndTheCameraTurnsHome) {
  open_gear(0);
  constexpr u32 kPasses = 14;
  visit_gear(to_window(2)
                 .then({kCircle})
                 .wait(kPanelsOpenFrames + kReturnFrames + kPasses)
                 .then({kCross, kCross}));
  const std::vector<Call> f = frames_logged();
  // The search runs from the end because an earlier circle opened the window. The base of a
  // reverse iterator points one past the element found, so first is counted from the frame after
  // the confirming one.
  const auto confirm =
      std::find_if(f.rbegin(), f.rend(), [](const Call& c) { return c.args[0] == kCircle; });
  const auto first = confirm.base() + kPanelsOpenFrames + kReturnFrames;
  ASSERT_LE(first + kPasses, f.end());
  const std::vector<Call> passes(first, first + kPasses);
  // The packed third argument keeps the camera's remaining turn in bits 8 to 15, with 0 meaning at
  // rest, and the flags in the low byte.
  const auto view = [](const Call& c) { return c.args[2] >> 8 & 0xFF; };
  const auto flags_of = [](const Call& c) { return c.args[2] & (4 | 8 | 16); };
  // The first pass's frame: the camera still turning, the part panels' flag as the return left
  // it; the pass finds panel 1 closed and shows the home values; the marks come back on the pass
  // after the camera came to rest.
  EXPECT_NE(view(passes[0]), 0u) << "the window does not wait for the camera";
  EXPECT_EQ(flags_of(passes[0]), 8u);
  EXPECT_EQ(flags_of(passes[1]), 16u);
  const auto rest =
      std::find_if(passes.begin(), passes.end(), [&](const Call& c) { return view(c) == 0; });
  ASSERT_NE(rest, passes.end());
  // The pass after the camera stops is read below, so the camera has to come to rest no later than
  // the 13th of the 14 passes.
  ASSERT_NE(rest + 1, passes.end());
  EXPECT_EQ(flags_of(*rest), 16u);
  EXPECT_EQ(flags_of(*(rest + 1)), 4u | 16u);
}

// Refuel and repair's rules, for the model.
struct Outcome {
  u16 fuel;
  u32 hp, gold;
  u16 message;
  // Holds kNoTotal when no price is shown, which keeps that case apart from a price of any size.
  u32 total;
  // paid means the service was carried out, not that gold was taken: a repair with a full tank
  // sets it and leaves the gold as it was.
  bool second, paid;
  u8 has_choice;
  bool operator==(const Outcome&) const = default;
};
// has_choice is a byte and would print as a character without the cast.
std::ostream& operator<<(std::ostream& o, const Outcome& c) {
  return o << "{fuel " << c.fuel << ", hp " << c.hp << ", gold " << c.gold << ", message "
           << c.message << ", total " << c.total << ", second " << c.second << ", paid " << c.paid
           << ", choice " << int(c.has_choice) << "}";
}

Outcome model(const RefuelCase& in) {
  Outcome o{in.fuel, in.hp, in.gold, 0, kNoTotal, false, false, 1};
  // The test is for inequality, not for less, so a tank above its maximum also counts as needing
  // fuel and goes through the fuel question.
  const bool fuel = in.fuel != in.max_fuel;
  // Damage is offered on its own only when the tank is exactly full. With fuel to buy, the repair
  // comes along with it.
  const bool repair = !fuel && in.hp != in.max_hp;
  // The division drops the remainder, so 99 missing gives 0 and 150 gives 1. The difference is
  // signed: 800 in a tank of 700 gives -1, which the 16-bit cast below turns into 65535, for a
  // price of 655350.
  const s32 hundreds = (static_cast<s32>(in.max_fuel) - static_cast<s32>(in.fuel)) / 100;
  const u32 q = static_cast<u16>(hundreds);
  // Less than one full hundred still costs 10. The same value is the total shown for a repair
  // alone, where nothing is missing.
  const u32 price = q == 0 ? 10 : 10 * q;
  o.message = fuel ? 166 : repair ? 181 : 184;
  o.has_choice = fuel || repair ? 1 : 0;
  if (fuel || repair) o.total = price;
  if (in.answers[0] != kCircle) return o;
  if (repair) {
    o.hp = in.max_hp;
    o.paid = true;
  } else if (fuel && in.gold >= price) {
    o.gold = in.gold - price;
    o.fuel = in.max_fuel;
    o.hp = in.max_hp;
    o.paid = true;
  } else if (fuel) {
    o.second = true;
    if (in.answers[1] != kCircle) return o;
    // Each 10 gold buys 100 fuel: 25 gold on 100 fuel gives 100 + 2 * 100 = 300 and leaves 5. The
    // cap has to be applied before narrowing to 16 bits, because the sum can go far beyond 65535.
    const std::uint64_t filled = in.fuel + std::uint64_t{in.gold / 10} * 100;
    o.fuel = static_cast<u16>(filled > in.max_fuel ? in.max_fuel : filled);
    o.gold = in.gold % 10;
    // Any gold at all brings the repair, even 7, which buys no fuel and is kept. With 0 gold
    // nothing is repaired, yet the fuel line above has already run, so an overfull tank is still
    // cut to its maximum.
    if (in.gold != 0) {
      o.hp = in.max_hp;
      o.paid = true;
    }
  }
  return o;
}

class GearShopRefuel : public GearShopTest {
 protected:
  void SetUp() override {
    GearShopTest::SetUp();
    // The gear shop is set up once for each test, and all cases of a run share that set-up.
    set_up_gear(0);
  }
  std::vector<Outcome> run(const std::vector<RefuelCase>& cases) {
    std::vector<Outcome> out;
    // Cases go through a buffer of fixed size in batches, and the last batch may be smaller.
    // Results must be copied out before the next batch, which overwrites the same memory. They
    // come back in input order, so callers match them by index.
    for (std::size_t first = 0; first < cases.size(); first += kRefuelCaseCapacity) {
      const std::size_t n = std::min<std::size_t>(kRefuelCaseCapacity, cases.size() - first);
      std::memcpy(memory + kRefuelCases, &cases[first], n * sizeof(RefuelCase));
      call(kGearRefuelCases, {0, static_cast<u32>(n)});
      for (std::size_t k = 0; k < n; ++k) {
        RefuelCase c;
        std::memcpy(&c, memory + kRefuelCases + k * sizeof(RefuelCase), sizeof c);
        out.push_back({c.fuel_after, c.hp_after, c.gold_after, c.message, c.total,
                       c.second_asked != 0, c.paid != 0, c.has_choice});
      }
    }
    return out;
  }
  static RefuelCase make(u16 fuel, u16 max_fuel, u32 hp, u32 max_hp, u32 gold, u8 first,
                         u8 second = kCross) {
    // Zeroing the whole record gives the result fields a known start. The second answer defaults
    // to cross, so a case that reaches the second question without naming an answer refuses it.
    RefuelCase c{};
    c.fuel = fuel, c.max_fuel = max_fuel, c.hp = hp, c.max_hp = max_hp, c.gold = gold;
    c.answers[0] = first, c.answers[1] = second;
    return c;
  }
};

TEST_F(GearShopRefuel, TheCasesOfTheTable) {
  struct Case {
    const char* what;
    RefuelCase in;
    Outcome out;
  };
  const u32 none = kNoTotal;
  // The outcomes are written out by hand and not taken from the model, so a wrong rule shared by
  // the model and the program would still show here.
  const Case cases[] = {
      {"30 below full costs 10",
       make(270, 300, 50, 90, 1000, kCircle),
       {300, 90, 990, 166, 10, false, true, 1}},
      {"99 below costs 10",
       make(201, 300, 90, 90, 1000, kCircle),
       {300, 90, 990, 166, 10, false, true, 1}},
      {"150 below costs 10",
       make(150, 300, 90, 90, 1000, kCircle),
       {300, 90, 990, 166, 10, false, true, 1}},
      {"250 below costs 20",
       make(50, 300, 90, 90, 1000, kCircle),
       {300, 90, 980, 166, 20, false, true, 1}},
      {"1,000 below costs 100",
       make(0, 1000, 10, 90, 100, kCircle),
       {1000, 90, 0, 166, 100, false, true, 1}},
      {"25 gold at price 60, agreeing twice",
       make(100, 700, 10, 90, 25, kCircle, kCircle),
       {300, 90, 5, 166, 60, true, true, 1}},
      {"25 gold at price 40, agreeing twice: 200 more fuel, 5 gold left, repaired",
       make(100, 500, 10, 90, 25, kCircle, kCircle),
       {300, 90, 5, 166, 40, true, true, 1}},
      {"5 gold at price 40, agreeing twice: no fuel, 5 gold left, repaired",
       make(100, 500, 10, 90, 5, kCircle, kCircle),
       {100, 90, 5, 166, 40, true, true, 1}},
      {"a tank over its maximum is capped there",
       make(800, 700, 10, 90, 25, kCircle, kCircle),
       {700, 90, 5, 166, 655350, true, true, 1}},
      {"0 gold, agreeing twice",
       make(100, 700, 10, 90, 0, kCircle, kCircle),
       {100, 10, 0, 166, 60, true, false, 1}},
      {"7 gold", make(100, 700, 10, 90, 7, kCircle, kCircle), {100, 90, 7, 166, 60, true, true, 1}},
      {"the second question refused",
       make(100, 700, 10, 90, 25, kCircle, kCross),
       {100, 10, 25, 166, 60, true, false, 1}},
      {"the first question refused",
       make(100, 700, 10, 90, 1000, kCross),
       {100, 10, 1000, 166, 60, false, false, 1}},
      {"a full tank with damage",
       make(700, 700, 10, 90, 1000, kCircle),
       {700, 90, 1000, 181, 10, false, true, 1}},
      {"both full",
       make(700, 700, 90, 90, 1000, kCircle),
       {700, 90, 1000, 184, none, false, false, 0}},
  };
  std::vector<RefuelCase> in;
  for (const Case& c : cases) in.push_back(c.in);
  const std::vector<Outcome> out = run(in);
  for (std::size_t k = 0; k < std::size(cases); ++k)
    EXPECT_EQ(out[k], cases[k].out) << cases[k].what;
}

TEST_F(GearShopRefuel, FiftyThousandRandomCasesFollowTheRules) {
  // The fixed seed lets a failing case be found again by its index when the same build is run.
  std::mt19937 random(176);
  const auto pick = [&random](u32 n) { return std::uniform_int_distribution<u32>(0, n)(random); };
  std::vector<RefuelCase> cases;
  for (u32 k = 0; k < 50000; ++k) {
    // Three quarters of the tanks hold at most 2000, which keeps prices at 200 or less and often
    // payable. The rest use the full 16-bit range to reach the large prices and the wrapped ones.
    const u16 max_fuel = static_cast<u16>(pick(k % 4 == 0 ? 65535 : 2000));
    // pick includes its upper bound, so this is 0 to 9: six in ten fall at or below the maximum,
    // two are exactly full and two lie anywhere.
    const u32 kind = pick(9);
    // Mostly short of fuel; some full, some over the maximum, some anywhere.
    const u16 fuel = kind < 6   ? static_cast<u16>(pick(max_fuel))
                     : kind < 8 ? max_fuel
                                : static_cast<u16>(pick(65535));
    const u32 max_hp = pick(k % 3 == 0 ? 0xFFFFFFFF : 9999);
    const u32 hp = pick(2) == 0 ? max_hp : pick(max_hp);
    // A quarter of the cases draw from the full 32-bit range. The others split between at most 100
    // gold, which often falls short and leads to the second question, and at most 20,000.
    const u32 gold = pick(3) == 0 ? pick(0xFFFFFFFF) : pick(pick(1) == 0 ? 100 : 20000);
    cases.push_back(make(fuel, max_fuel, hp, max_hp, gold, pick(3) == 0 ? kCross : kCircle,
                         pick(1) == 0 ? kCross : kCircle));
  }
  const std::vector<Outcome> out = run(cases);
  u32 wrong = 0;
  for (std::size_t k = 0; k < cases.size(); ++k) {
    if (out[k] == model(cases[k])) continue;
    // Five mismatches at most are printed in full, so a broken rule does not flood the output,
    // while the count below still covers them all.
    if (++wrong <= 5)
      ADD_FAILURE() << "case " << k << ": " << out[k] << " against " << model(cases[k]);
  }
  EXPECT_EQ(wrong, 0u);
}

TEST_F(GearShopRefuel, TheGoldPanelShowsTheGoldsDigitsAndMarkAndClosesWithTheMarkers) {
  data().gold = 1234;
  script({kNone, kCross});
  clear_log();
  call(kGearRefuel, {0});
  EXPECT_EQ(logged({kTagShopPanelOpen, kTagShopPanelSize}),
            (std::vector<Call>{call_of(kTagShopPanelOpen, {5, 162, 166}),
                               call_of(kTagShopPanelSize, {96, 20, 0})}));
  EXPECT_EQ(tag_sequence({kTagShopPanelOpen, kTagGearNoticeTotal, kTagGearFrame,
                          kTagGearMarkersOpen, kTagGearQuestion, kTagGearMarkersClose}),
            (std::vector<u32>{kTagShopPanelOpen, kTagGearNoticeTotal, kTagGearFrame,
                              kTagGearMarkersOpen, kTagGearQuestion, kTagGearFrame,
                              kTagGearMarkersClose, kTagGearFrame, kTagGearFrame}));
  // "1234" on the last four of the nine places, then the mark.
  EXPECT_EQ(detail(gd::kGoldCount), 5);
  const u32 b = detail(gd::kGoldBuffer);
  // Each pair is a sheet cell and its x position, 8 apart. Nine places ending at 234 begin at 170,
  // so four digits start at 170 + 5 * 8 = 210, and the mark, cell 16, follows at 242.
  const std::vector<std::pair<u32, s32>> drawn = {
      {1, 210}, {2, 218}, {3, 226}, {4, 234}, {16, 242}};
  for (u32 k = 0; k < drawn.size(); ++k) {
    // Every drawn cell takes 80 bytes: two copies of 40, one for each display buffer. The copy
    // looked at must be the one the buffer byte selects.
    const u32 q = details() + gd::kGoldDigits + 80 * k + 40 * b;
    const kit::SheetCell* cell = kit::sheet_cell(drawn[k].first);
    EXPECT_EQ(shalf(q + 8), drawn[k].second) << k;
    EXPECT_EQ(shalf(q + 10), 174);
    EXPECT_EQ(byte(q + 12), cell->u) << k;
  }
  EXPECT_EQ(shop_flag(gf::kGoldPanel), 0);
  EXPECT_EQ(shop_flag(32 + 5), 0) << "panel 5's shown byte";
  for (const u32 block :
       {word(state + 868 + 4 * 5), word(state + 896 + 4 * 5), word(state + gs::kMarkerBlock)}) {
    // The word just before a block is its heap header, and four zero bits from bit 21 mark it as
    // freed. The pointers are still read from the state after the call, so closing must leave them
    // in place.
    EXPECT_EQ(word(block - 4) >> 21 & 0xF, 0u) << "freed";
  }
}

TEST_F(GearShopRefuel, AGearPastTheRecordsIsLeftAlone) {
  // The copy has to be taken before the call. Gear 20's record would start 2424 + 164 * 20 = 5704
  // bytes into the game data, so a stray write there falls within the bytes compared.
  const std::vector<u8> before = bytes(kGameData, 9048);
  clear_log();
  call(kGearRefuel, {20});
  EXPECT_EQ(bytes(kGameData, 9048), before);
  EXPECT_TRUE(logged({kTagGearQuestion, kTagShopPanelOpen}).empty());
}

}  // namespace
}  // namespace menu_gear_shop_commands_test
}  // namespace menu_item_shop_test
