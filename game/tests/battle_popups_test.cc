// The damage, total and number popups, run through the task lists as the battle frame runs them,
// on a synthetic glyph sheet whose every part carries its cell number as its u coordinate.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "dispatch_map_reader.h"
#include "qel_game/native.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"
#include "tests/battle_popups_ids.h"
#include "tests/console_memory.h"
#include "tests/gear_model_host_gte.h"
#include "tests/gpu_picture.h"
#include "qel_testkit/battle/state_dump.h"

namespace battle_popups_test {
namespace {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;

// Every test reads and writes the module's memory directly through these fixed addresses. The poll
// count is cleared before each call, so a count from an earlier call does not carry over.
constexpr u32 kPollCount = 0x10000FC8;
constexpr u32 kCurrentMenu = 0x800C3610, kPopups = 0x800C3750, kFirstGlyphX = 0x800C3754;
constexpr u32 kPopupView = 0x800C3760, kGlyphTable = 0x800D2F5C, kCameraView = 0x800D30BC;
constexpr u32 kSuppressed = 0x800C3780, kTotal = 0x800D30EC, kCurrentTotal = 0x800D2D68;
constexpr u32 kShownValue = 0x800D3680, kRunningTotal = 0x800C3D38, kColourKind = 0x800D3630;
// The sprite word holds the address of an ordering-table entry. Finished quads are linked into
// that entry, newest first, while the next pointer moves up through the packet area towards the
// end pointer.
constexpr u32 kQueueEnd = 0x80059534, kQueueNext = 0x80059580, kSpriteOt = 0x8005956C;
constexpr u32 kSourceKind = 0x70000004, kPowersOfTen = 0x800C37A4;
constexpr u32 kMainList = 0x8005958C, kDrawList = 0x80059594;
constexpr u32 kMainCount = 0x80059188, kDrawCount = 0x8005918C;
constexpr u32 kActiveMainCount = 0x80059464, kNewTasksActive = 0x800591AC;
constexpr u32 kSheet = 0x80100000, kSpriteA = 0x80120000, kSpriteB = 0x80120100;
constexpr u32 kQueue = 0x80140000, kQueueBytes = 0x10000, kOtEntry = 0x80160000;
// Start x by number of characters. Digits are 8 wide and 10 apart, so n of them span 10n - 2 units
// and start at -(5n - 1) to be centred: one digit at -4, two at -9, five at -24.
constexpr s16 kXTable[5] = {-4, -9, -14, -19, -24};
// Task and popup offsets.
constexpr u32 kTaskData = 4, kTaskUpdate = 8, kTaskNext = 24;
// A popup is on two kinds of list at once: the task lists link through offset 24, the popup list
// through offset 56. Passing the wrong one to chain() walks unrelated words.
constexpr u32 kNext = 56, kX = 72, kSprite = 120, kColour = 128, kTimer = 136, kCount = 140;
constexpr u32 kGlyphs = 144, kPartBytes = 24;
constexpr u32 kTotalColour = 96, kTotalCount = 100, kTotalGlyphs = 104;
constexpr u32 kNumberAngles = 56, kNumberScale = 64, kNumberTimer = 96, kNumberSpin = 100;
constexpr u32 kNumberColour = 104, kNumberCount = 108, kNumberGlyphs = 112;
// Routines by code address.
constexpr u32 kDrift = 0x800BDC78, kHold = 0x800BDC14, kFadeOut = 0x800BDB74, kFade = 0x800BDB08;
// The total's main-list task runs the empty routine, so finding that routine on the list is how
// the tests tell that a total is there.
constexpr u32 kEmpty = 0x800BDD34, kTotalDraw = 0x800BDD3C, kNumberUpdate = 0x800BE11C;

// One glyph part as the popup keeps it.
struct Glyph {
  // The cell comes from the part's u byte, which works because write_sheet stores the cell number
  // as u. Cell numbers must therefore stay below 256.
  s32 cell, x, y;
  bool operator==(const Glyph&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Glyph& g) {
  return o << "{cell " << g.cell << " at " << g.x << ", " << g.y << "}";
}
struct Rgb {
  u32 r, g, b, code;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rgb& c) {
  return o << "{" << c.r << ", " << c.g << ", " << c.b << ", code " << c.code << "}";
}

// Sets up enough of the battle's memory for popups to run: geometry, views, glyph sheet, packet
// area and two sprites. Tests then call the module's routines by address and read the results
// straight from memory. GoogleTest builds a new fixture for every test, so changes to cells or
// memory do not leak between tests.
class Popups : public ::testing::Test {
 protected:
  // The import handler and the memory base come first because the calls and writes below use them.
  // The sheet and tables must be in place before a test shows its first popup.
  void SetUp() override {
    module.set_handler(&imports);
    memory = module.memory().base();
    auto ram = module.memory();
    ASSERT_TRUE(qel_testkit::geometry_tables::install(ram));
    call(kHeapInit);
    call(kInitGeom);
    // The screen centre of 160, 120 and the distance of 256 are relied on by the expected
    // positions further down; the coprocessor test replaces the distance in each round.
    call(kSetGeomOffset, {160, 120});
    call(kSetGeomScreen, {256});
    place_battle_code();
    write_sheet();
    u32 power = 10;  // the number format's table of powers of ten, disc data
    // Writes 10 up to 1000000000. The last multiplication wraps, which is defined for unsigned
    // values, and its result is not stored.
    for (u32 k = 0; k < 9; ++k, power *= 10) set(kPowersOfTen + 4 * k, power);
    for (u32 k = 0; k < 5; ++k) set_half(kFirstGlyphX + 2 * k, static_cast<u16>(kXTable[k]));
    identity(kPopupView, 0, 0, 0);
    // With a depth of 1024 and a screen distance of 256, four world units make one pixel at z 0.
    identity(kCameraView, 0, 0, 1024);
    set(kCurrentMenu, 1);
    set(kQueueNext, kQueue);
    set(kQueueEnd, kQueue + kQueueBytes);
    set(kSpriteOt, kOtEntry);
    set(kOtEntry, 0x00FFFFFF);
    // Sprite A is unmirrored and sprite B mirrored, so one test can see both drift directions.
    // Their x values, 10 and -50, return in the expected popup positions.
    place_sprite(kSpriteA, 10, -40, 30, false);
    place_sprite(kSpriteB, -50, -40, 60, true);
  }

  // Code bytes with their digests at the routines the task lists reach, as the loaded battle
  // overlay has them.
  void place_battle_code() {
    auto m = qel_dispatch_test::read_dispatch_map(QEL_DISPATCH_MAP_FILE, QEL_DISPATCH_STUB_NAMES,
                                                  QEL_DISPATCH_DIGEST_GROUPS);
    ASSERT_TRUE(m.has_value()) << m.error();
    // One row of 16 bytes per digest group: the low word of the digest, the high word, then a word
    // set to 1. The group's number in the dispatch map picks the row.
    constexpr u32 kDigestTable = 0x60000000, kDigestEntry = 16;
    // Pairs of a code address and the name of its digest group. The two differ just for the empty
    // routine, whose group is shared under the name "empty".
    const std::pair<const char*, const char*> rows[] = {
        {"0x800BD7A0", "0x800BD7A0"}, {"0x800BDA1C", "0x800BDA1C"}, {"0x800BDB08", "0x800BDB08"},
        {"0x800BDB74", "0x800BDB74"}, {"0x800BDC14", "0x800BDC14"}, {"0x800BDC78", "0x800BDC78"},
        {"0x800BDCF8", "0x800BDCF8"}, {"0x800BDD3C", "0x800BDD3C"}, {"0x800BE11C", "0x800BE11C"},
        {"0x800BE1C4", "0x800BE1C4"}, {"0x800BDD34", "empty"}};
    for (const auto& [routine, group] : rows) {
      const u32 address = static_cast<u32>(std::stoul(routine, nullptr, 16));
      // The empty routine at 0x800BDD34 has 8 bytes before the next one starts at 0x800BDD3C.
      // Writing 32 here would overwrite that routine's bytes, which were placed earlier in the
      // loop, and its digest would no longer match.
      const u32 bytes = std::string(group) == "empty" ? 8 : 32;
      std::array<u8, 32> code{};
      // Filler built from the address, so that routines get different bytes and digests. The shift
      // binds tighter than the xor: for 0x800BDB08 the first four bytes are 08, DA, 09 and 83.
      for (u32 k = 0; k < bytes; ++k) code[k] = static_cast<u8>(address >> (k % 4 * 8) ^ k);
      std::memcpy(memory + address, code.data(), bytes);
      const std::uint64_t digest = qel_dispatch_test::fnv1a64(code.data(), bytes);
      const u32 entry = kDigestTable + m->groups.at(group) * kDigestEntry;
      set(entry, static_cast<u32>(digest));
      set(entry + 4, static_cast<u32>(digest >> 32));
      set(entry + 8, 1);
    }
  }

  // Every cell holds `parts` parts of 8 x 12 pixels; each part's u is its cell number and its v
  // its index in the cell, so a popup's parts tell which cell and part they came from.
  void write_sheet(u32 cells = 160) {
    // The sheet is a 4-byte head, one 16-bit offset per cell, then the cells. With 160 cells the
    // first cell starts at offset 324. Offsets count from the start of the sheet.
    u32 at = kSheet + 4 + 2 * cells;
    for (u32 c = 0; c < cells; ++c) {
      // Cell 129 is the total's background and has two parts whatever parts_of_cell says, so
      // changing that array entry has no effect.
      const u32 n = c == 129 ? 2 : parts_of_cell[c];
      set_half(kSheet + 4 + 2 * c, static_cast<u16>(at - kSheet));
      // The count is stored as given even when no parts follow. That lets a test write 0xFFFF,
      // which reads as -1 in a signed half.
      set_half(at, static_cast<u16>(n));
      const u32 written = n < 16 ? n : 0;  // a count of 16 or more is a broken cell
      for (u32 k = 0; k < written; ++k) {
        const u32 p = at + 4 + 28 * k;
        for (u32 b = 0; b < 28; b += 4) set(p + b, 0);
        set_half(p + 0, static_cast<u16>(c));
        set_half(p + 2, static_cast<u16>(k));
        set_half(p + 4, 8);
        set_half(p + 6, 12);
        // Parts of one cell stand 16 apart, twice their width, so they do not overlap. The
        // background test finds its second part at x 160 for this reason.
        set_half(p + 8, static_cast<u16>(16 * k));
        set_half(p + 18, 0);
        // These two halves end up in the quad's CLUT and texture page words, which the background
        // test checks as 480 << 6 and column 10.
        set_half(p + 20, 480);
        set_half(p + 22, 640);
      }
      // Steps past the parts really written, so a cell with a broken count takes up just its
      // 4-byte head and the cells after it stay readable.
      at += 4 + 28 * written;
    }
    set(kGlyphTable, kSheet);
  }

  // Writes a matrix of nine 16-bit entries in rows, followed by the translation at offset 20. An
  // entry of 4096 is 1.0, and the diagonal entries lie 8 bytes apart.
  void identity(u32 m, s32 tx, s32 ty, s32 tz) {
    for (u32 k = 0; k < 32; k += 4) set(m + k, 0);
    for (u32 d = 0; d < 3; ++d) set_half(m + 8 * d, 4096);
    set(m + 20, static_cast<u32>(tx));
    set(m + 24, static_cast<u32>(ty));
    set(m + 28, static_cast<u32>(tz));
  }
  // Positions are 16.16 fixed point. The cast to unsigned before the shift keeps negative values
  // such as -50 well defined and leaves the right bit pattern.
  void place_sprite(u32 at, s32 x, s32 y, s32 z, bool mirrored) {
    for (u32 k = 0; k < 180; k += 4) set(at + k, 0);
    set(at, static_cast<u32>(x) << 16);
    set(at + 4, static_cast<u32>(y) << 16);
    set(at + 8, static_cast<u32>(z) << 16);
    // Bit 2 of this byte is the mirror bit that decides which way a popup drifts.
    memory[at + 172] = mirrored ? 4 : 0;
  }

  u32 word(u32 a) const { return console_memory::word(memory, a); }
  s32 sword(u32 a) const { return static_cast<s32>(word(a)); }
  s16 shalf(u32 a) const { return static_cast<s16>(console_memory::half(memory, a)); }
  void set(u32 a, u32 v) { console_memory::set_word(memory, a, v); }
  void set_half(u32 a, u16 v) { console_memory::set_half(memory, a, v); }

  // Puts the arguments into consecutive words at kArgs and runs the routine. A failed call marks
  // the test as failed but does not stop it: the caller gets 0xDEADDEAD, so later failures in the
  // same test may just follow from the first.
  u32 call(u32 entry, std::initializer_list<u32> args = {}) {
    u32 i = 0;
    for (const u32 a : args) set(kArgs + 4 * i++, a);
    set(kPollCount, 0);
    auto result = qel_testkit::call_test(module, entry);
    EXPECT_TRUE(result.has_value()) << (result ? "" : result.error().text);
    return result.value_or(0xDEADDEAD);
  }
  void show(u32 sprite, s32 value, s32 kind) {
    call(kShow, {sprite, static_cast<u32>(value), static_cast<u32>(kind)});
  }
  // Runs the main list alone, which moves and ages popups. Nothing is drawn until a test calls
  // kRunDrawList as well.
  void frame() { call(kRunMainList); }

  // Reads parts of 24 bytes: x and y as signed halves, then the u byte. A negative count gives an
  // empty result and a large one stops at 16, so a wrong count shows up as a mismatch and not as a
  // long walk through memory.
  std::vector<Glyph> glyphs(u32 parts, s32 count) const {
    std::vector<Glyph> out;
    for (s32 k = 0; k < count && k < 16; ++k) {
      const u32 p = parts + kPartBytes * static_cast<u32>(k);
      out.push_back({memory[p + 4], shalf(p), shalf(p + 2)});
    }
    return out;
  }
  std::vector<Glyph> popup_glyphs(u32 popup) const {
    return glyphs(popup + kGlyphs, sword(popup + kCount));
  }
  Rgb colour(u32 at) const { return {memory[at], memory[at + 1], memory[at + 2], memory[at + 3]}; }
  // Walks a linked list from the word at head until a zero link. The limit of 64 ends the walk if
  // the list loops back on itself.
  std::vector<u32> chain(u32 head, u32 next_offset) const {
    std::vector<u32> out;
    for (u32 n = word(head); n != 0 && out.size() < 64; n = word(n + next_offset)) out.push_back(n);
    return out;
  }
  // Keeps list order, and new tasks come first, so front() on the result is the newest task with
  // that routine.
  std::vector<u32> main_tasks_running(u32 routine) const {
    std::vector<u32> out;
    for (u32 t : chain(kMainList, kTaskNext)) {
      if (word(t + kTaskUpdate) == routine) out.push_back(t);
    }
    return out;
  }

  // Every cell has one part unless a test changes its entry. A change takes effect after
  // write_sheet runs again, which also moves the cells behind it.
  std::array<u32, 160> parts_of_cell = [] {
    std::array<u32, 160> a;
    a.fill(1);
    return a;
  }();
  qel_game::native::NativeModule module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  u8* memory = nullptr;
};

// With the menu word at 0, show must return before it touches anything. Empty task lists also rule
// out a task that was added without being linked to the popup list.
TEST_F(Popups, NoMenuShowsNoPopupAndStartsNoTotal) {
  set(kCurrentMenu, 0);
  show(kSpriteA, 120, 0);
  EXPECT_EQ(word(kPopups), 0u);
  EXPECT_EQ(word(kCurrentTotal), 0u);
  EXPECT_TRUE(chain(kMainList, kTaskNext).empty());
  EXPECT_TRUE(chain(kDrawList, kTaskNext).empty());
}

// The popup on sprite B sits between the two on sprite A, so the first one has to be unlinked from
// behind another popup and not from the head of the list.
TEST_F(Popups, ASecondPopupOnASpriteEndsTheFirst) {
  show(kSpriteA, 1, 0);
  show(kSpriteB, 2, 0);
  const u32 other = word(kPopups);
  show(kSpriteA, 3, 0);
  const u32 second = word(kPopups);
  EXPECT_EQ(chain(kPopups, kNext), (std::vector<u32>{second, other}));
  EXPECT_EQ(word(second + kSprite), kSpriteA);
  // The first is off both task lists (its block is the second's now); the total and two popups
  // remain.
  EXPECT_EQ(main_tasks_running(kDrift), (std::vector<u32>{second, other}));
  EXPECT_EQ(chain(kDrawList, kTaskNext).size(), 3u);
  EXPECT_EQ(word(kCurrentTotal), kTotal);
}

struct KindCase {
  s32 kind, value;
  std::vector<Glyph> glyphs;  // x relative to nothing: the table entries are written in
  Rgb colour;
  u32 routine;
  s32 timer;
};

// A digit d is cell 114 + d and the minus sign is cell 159, counted as a character. For kind 2
// with -5 the two characters start at -9, giving 159 at -9 and 119 at 1. Leading glyphs of kinds 1
// and 3 push the digits 32 further without changing the start; those of 10 and 11 sit at y 0 with
// the digits at y -16. Kind 4 shows one fixed glyph and ignores the value.
TEST_F(Popups, KindsPickLeadingGlyphsTintsAndCodes) {
  // The digit in each name is the number of characters, so x4 is table entry 3.
  const s32 x4 = kXTable[3], x2 = kXTable[1], x1 = kXTable[0], x3 = kXTable[2], x5 = kXTable[4];
  const KindCase cases[] = {
      {0, 1234, {{115, x4, -16}, {116, x4 + 10, -16}, {117, x4 + 20, -16}, {118, x4 + 30, -16}},
       {128, 128, 128, 0x2D}, kDrift, 8},
      {3, 50, {{128, x2, -16}, {119, x2 + 32, -16}, {114, x2 + 42, -16}}, {128, 0, 128, 0x2C},
       kDrift, 8},
      {1, 7, {{128, x1, -16}, {121, x1 + 32, -16}}, {128, 128, 128, 0x2D}, kDrift, 8},
      {2, -5, {{159, x2, -16}, {119, x2 + 10, -16}}, {0, 128, 0, 0x2C}, kDrift, 8},
      {5, 300, {{117, x3, -16}, {114, x3 + 10, -16}, {114, x3 + 20, -16}}, {128, 0, 0, 0x2C},
       kDrift, 8},
      {10, 9, {{127, x1, 0}, {123, x1, -16}}, {128, 128, 128, 0x2D}, kDrift, 8},
      {11, 42, {{145, x2, 0}, {118, x2, -16}, {116, x2 + 10, -16}}, {0, 0, 128, 0x2C}, kDrift, 8},
      {7, 0, {{114, x1, -16}}, {128, 128, 128, 0x2D}, kDrift, 8},
      {4, 999, {{124, -20, -16}}, {128, 128, 128, 0x2E}, kFade, 64},
      // Six characters start where five do.
      {0, 123456, {{115, x5, -16}, {116, x5 + 10, -16}, {117, x5 + 20, -16},
                   {118, x5 + 30, -16}, {119, x5 + 40, -16}, {120, x5 + 50, -16}},
       {128, 128, 128, 0x2D}, kDrift, 8},
      {2, -12345, {{159, x5, -16}, {115, x5 + 10, -16}, {116, x5 + 20, -16},
                   {117, x5 + 30, -16}, {118, x5 + 40, -16}, {119, x5 + 50, -16}},
       {0, 128, 0, 0x2C}, kDrift, 8},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + " value " + std::to_string(c.value));
    // Each popup replaces the one before it on the same sprite, so the head of the popup list is
    // the one just made.
    show(kSpriteA, c.value, c.kind);
    const u32 p = word(kPopups);
    EXPECT_EQ(popup_glyphs(p), c.glyphs);
    // In the GPU's textured-quad codes, bit 0 draws the texture without the tint and bit 1 makes
    // it semi-transparent: 0x2C is tinted, 0x2D untinted and 0x2E tinted and blended.
    EXPECT_EQ(colour(p + kColour), c.colour);
    EXPECT_EQ(word(p + kTaskUpdate), c.routine);
    EXPECT_EQ(sword(p + kTimer), c.timer);
    EXPECT_EQ(sword(p + kX), 10 << 16);
  }
}

TEST_F(Popups, NoPopupWritesPastItsTwelveParts) {
  parts_of_cell[128] = 7;  // a leading glyph of seven parts and six characters: 13 parts
  write_sheet();
  show(kSpriteA, -12345, 3);
  const u32 p = word(kPopups);
  // The limit is the twelve parts a popup has room for. Parts 0 to 6 are the leading glyph, part 7
  // the minus sign, and parts 8 to 11 the digits 1 to 4.
  ASSERT_EQ(sword(p + kCount), 12);
  const auto g = popup_glyphs(p);
  EXPECT_EQ(g[6].cell, 128);
  EXPECT_EQ(g[7].cell, 159);
  EXPECT_EQ(g[11].cell, 118);  // the last character, 5, no longer fits
  // A cell that claims a negative count adds nothing.
  parts_of_cell[124] = 0xFFFF;
  write_sheet();
  show(kSpriteA, 0, 4);
  EXPECT_EQ(sword(word(kPopups) + kCount), 0);
}

// The popup moves 12 units a frame for nine frames, because a timer of 8 passes below zero on the
// ninth decrement. That ninth frame still moves it, so sprite A's popup goes from 10 to -98 and
// then stays there.
TEST_F(Popups, DriftFollowsTheSpritesMirrorBit) {
  show(kSpriteA, 5, 0);  // not mirrored: x shrinks
  show(kSpriteB, 5, 0);  // mirrored: x grows
  const u32 b = word(kPopups), a = word(b + kNext);
  for (s32 f = 1; f <= 9; ++f) {
    frame();
    EXPECT_EQ(sword(a + kX), (10 - 12 * f) << 16) << "frame " << f;
    EXPECT_EQ(sword(b + kX), (-50 + 12 * f) << 16) << "frame " << f;
  }
  frame();  // holding
  EXPECT_EQ(sword(a + kX), (10 - 108) << 16);
}

// The rules of the phases, frame by frame: what the popup shows after each main-list run.
struct Step {
  s32 timer;
  u32 routine;
  Rgb colour;
  bool operator==(const Step&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Step& s) {
  return o << "{timer " << s.timer << ", routine " << std::hex << s.routine << std::dec << ", "
           << s.colour << "}";
}

// A second, independent statement of the phase rules. Drift takes 9 frames (timer 8 down to -1),
// hold takes 17 (16 down to -1) and the fade 16 (128 in steps of 8), 42 in all. The result has 41
// steps, as the popup is gone after the last frame and has nothing left to compare.
std::vector<Step> expected_timeline(Rgb start) {
  std::vector<Step> out;
  s32 timer = 8;
  u32 routine = kDrift;
  Rgb c = start;
  for (u32 guard = 0; guard < 200; ++guard) {
    if (routine == kDrift || routine == kHold) {
      if (--timer < 0) {
        timer = 16;
        // Entering the fade-out turns on blending and clears the untinted bit, so 0x2D and 0x2C
        // both become 0x2E. Without the clearing, the falling colour would have no effect on an
        // untinted glyph.
        if (routine == kHold) c.code = (c.code & 0xFC) | 2;
        routine = routine == kDrift ? kHold : kFadeOut;
      }
    } else if (routine == kFadeOut) {
      // Channels stop at 0 and do not wrap, so a green popup keeps red and blue at 0 while green
      // falls.
      for (u32* v : {&c.r, &c.g, &c.b}) *v = *v >= 8 ? *v - 8 : 0;
      // The colour reaches black on the 16th frame, when the timer is at 0 and not yet below it.
      // It is the colour that ends the popup here, not the timer.
      if (--timer < 0 || (c.r | c.g | c.b) == 0) return out;
    } else {
      for (u32* v : {&c.r, &c.g, &c.b}) *v = (*v - 2) & 0xFF;
      if (--timer < 0) return out;
    }
    out.push_back({timer, routine, c});
  }
  return out;
}

TEST_F(Popups, TimelinesPerKindRunUntilThePopupIsDestroyed) {
  struct Case {
    s32 kind;
    Rgb start;
    size_t frames;  // including the frame that destroys it
  };
  const Case cases[] = {{0, {128, 128, 128, 0x2D}, 42}, {1, {128, 128, 128, 0x2D}, 42},
                        {2, {0, 128, 0, 0x2C}, 42},     {3, {128, 0, 128, 0x2C}, 42},
                        {5, {128, 0, 0, 0x2C}, 42},     {10, {128, 128, 128, 0x2D}, 42},
                        {11, {0, 0, 128, 0x2C}, 42},    {6, {128, 128, 128, 0x2D}, 42}};
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    show(kSpriteA, 77, c.kind);
    const u32 p = word(kPopups);
    std::vector<Step> seen;
    size_t frames = 0;
    // The popup is destroyed when the list head changes. The limit of 200 frames keeps a popup
    // that does not end from hanging the test.
    while (word(kPopups) == p && frames < 200) {
      frame();
      ++frames;
      // The fields are read while the popup is still listed; after its last frame the block no
      // longer belongs to it.
      if (word(kPopups) == p) seen.push_back({sword(p + kTimer), word(p + kTaskUpdate), colour(p + kColour)});
    }
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(seen, expected_timeline(c.start));
    EXPECT_TRUE(main_tasks_running(kDrift).empty() && main_tasks_running(kFadeOut).empty());
  }
  // Kind 4: one glyph fading 2 a frame, destroyed on its 65th frame.
  show(kSpriteA, 0, 4);
  const u32 p = word(kPopups);
  std::vector<Step> seen;
  size_t frames = 0;
  while (word(kPopups) == p && frames < 200) {
    frame();
    ++frames;
    if (word(kPopups) == p) seen.push_back({sword(p + kTimer), word(p + kTaskUpdate), colour(p + kColour)});
  }
  EXPECT_EQ(frames, 65u);
  std::vector<Step> want;
  // After frame 1 the colour is 126 with timer 63, after frame 64 both are 0. Black does not end
  // this phase: the timer has to go below zero, which takes the 65th frame.
  for (s32 f = 1; f <= 64; ++f) {
    const u32 v = static_cast<u32>(128 - 2 * f);
    want.push_back({64 - f, kFade, {v, v, v, 0x2E}});
  }
  EXPECT_EQ(seen, want);
}

TEST_F(Popups, TheTotalFollowsTheRunningTotalWithNumberPopups) {
  set(kNewTasksActive, 1);
  set(kRunningTotal, 0);
  set(kColourKind, 0);
  show(kSpriteA, 10, 0);
  EXPECT_EQ(call(kShown), 1u);
  // A new total starts with -1 as its shown value, so a running total of 0 still counts as a
  // change and gets drawn.
  EXPECT_EQ(sword(kShownValue), -1);
  EXPECT_EQ(main_tasks_running(kEmpty), (std::vector<u32>{kTotal}));
  // The first refresh rebuilds even for 0: one digit 0 and one number popup.
  frame();
  EXPECT_EQ(glyphs(kTotal + kTotalGlyphs, sword(kTotal + kTotalCount)),
            (std::vector<Glyph>{{114, kXTable[0], -8}}));
  EXPECT_EQ(colour(kTotal + kTotalColour), (Rgb{128, 128, 128, 0x2C}));
  ASSERT_EQ(main_tasks_running(kNumberUpdate).size(), 1u);
  // Unchanged: nothing new.
  frame();
  EXPECT_EQ(main_tasks_running(kNumberUpdate).size(), 1u);
  // Kinds 2 and 5 tint both alike.
  for (const auto& [kind, want] : {std::pair{2, Rgb{0, 128, 0, 0x2C}}, std::pair{5, Rgb{128, 128, 128, 0x2C}}}) {
    set(kColourKind, static_cast<u32>(kind));
    set(kRunningTotal, static_cast<u32>(kind == 2 ? 2468 : 35));
    // A number popup appears on refresh just when the running total differs from the shown value,
    // which is why the loop sets a new total for each kind. Kind 2 tints green, kind 5 leaves both
    // grey.
    frame();
    const u32 n = main_tasks_running(kNumberUpdate).front();  // the newest
    EXPECT_EQ(colour(kTotal + kTotalColour), want) << "kind " << kind;
    EXPECT_EQ(colour(n + kNumberColour), (Rgb{want.r, want.g, want.b, 0x2E})) << "kind " << kind;
  }
  EXPECT_EQ(main_tasks_running(kNumberUpdate).size(), 3u);
  const u32 n = main_tasks_running(kNumberUpdate).front();
  // 35: two digits from the two-character entry, shrunk by a pixel each way in the number popup.
  EXPECT_EQ(glyphs(n + kNumberGlyphs, sword(n + kNumberCount)),
            (std::vector<Glyph>{{117, kXTable[1], -8}, {119, kXTable[1] + 10, -8}}));
  // Width 8 and height 12 become 7 and 11 in the number popup's copy of the parts. The total's own
  // part below must keep its 8.
  EXPECT_EQ(memory[n + kNumberGlyphs + 6], 7);
  EXPECT_EQ(memory[n + kNumberGlyphs + 7], 11);
  EXPECT_EQ(memory[kTotal + kTotalGlyphs + 6], 8);
  // The active count leaves the total out and counts the live number popups and the popup.
  EXPECT_EQ(call(kCountActive), 4u);
  // Suppressed: no refresh.
  memory[kSuppressed] = 1;
  set(kRunningTotal, 1);
  frame();
  // The running total is 1 by now, but the shown value stays at 35 because the suppressed frame
  // skipped the refresh.
  EXPECT_EQ(sword(kShownValue), 35);
  memory[kSuppressed] = 0;
  call(kHide);
  EXPECT_EQ(call(kShown), 0u);
  EXPECT_TRUE(main_tasks_running(kEmpty).empty());
  for (u32 t : chain(kDrawList, kTaskNext)) EXPECT_NE(word(t + 8), kTotalDraw);
  // Hiding a hidden total changes nothing.
  const auto before = chain(kMainList, kTaskNext);
  // The counts are kept apart from the lists, so a second hide could leave the lists intact and
  // still count a task down twice.
  const u32 counts[] = {word(kMainCount), word(kDrawCount), word(kActiveMainCount)};
  call(kHide);
  EXPECT_EQ(chain(kMainList, kTaskNext), before);
  EXPECT_EQ(word(kMainCount), counts[0]);
  EXPECT_EQ(word(kDrawCount), counts[1]);
  EXPECT_EQ(word(kActiveMainCount), counts[2]);
}

// The refresh is called directly, so the number popup exists before any frame has run and frame f
// below is its f-th update. Hiding the total afterwards stops later frames from adding more number
// popups.
TEST_F(Popups, NumberPopupsGrowTurnFadeAndEndAfterThirtyTwoFrames) {
  set(kNewTasksActive, 1);
  set(kRunningTotal, 8);
  show(kSpriteA, 10, 0);
  call(kHide);
  set(kCurrentTotal, 0);
  // A number popup alone: start a total, refresh once, hide the total.
  show(kSpriteB, 1, 0);
  call(kRefresh);
  call(kHide);
  ASSERT_EQ(main_tasks_running(kNumberUpdate).size(), 1u);
  const u32 n = main_tasks_running(kNumberUpdate).front();
  const s32 spin = sword(n + kNumberSpin);
  // The spin is picked from these four steps, so the test reads it back and derives the angles
  // from it instead of expecting one value.
  EXPECT_TRUE(spin == 16 || spin == 8 || spin == 6 || spin == -8) << spin;
  const s32 active = sword(kActiveMainCount);
  for (s32 f = 1; f < 32; ++f) {
    frame();
    ASSERT_EQ(main_tasks_running(kNumberUpdate).size(), 1u) << "frame " << f;
    EXPECT_EQ(shalf(n + kNumberAngles + 4), static_cast<s16>(spin * f));
    // The scale starts at 8192, which is 2.0, and gains 816 a frame. After 31 frames it is 33488,
    // the timer is 1 and the colour is 4.
    EXPECT_EQ(sword(n + kNumberScale), 8192 + 816 * f);
    EXPECT_EQ(sword(n + kNumberTimer), 32 - f);
    EXPECT_EQ(memory[n + kNumberColour], 128 - 4 * f);
  }
  frame();
  EXPECT_TRUE(main_tasks_running(kNumberUpdate).empty());
  // The two damage popups last 42 frames and are still alive here, so the drop in the active count
  // comes from the number popup.
  EXPECT_LT(sword(kActiveMainCount), active);
}

// Tearing down the task lists must also clear the popup list head and the current total. Otherwise
// the next popup would find links into blocks that are gone.
TEST_F(Popups, DestroyingTheListsKeepsThePopupListConsistent) {
  show(kSpriteA, 1, 0);
  show(kSpriteB, 2, 4);
  call(kDestroyAll);
  EXPECT_EQ(word(kPopups), 0u);
  EXPECT_EQ(word(kCurrentTotal), 0u);
}

// The glyph quads against the host coprocessor: the popup's point through the camera, the screen
// matrix (the view matrix composed with the point's offset, doubled), and each part's corners,
// with their third coordinates as the scratch corners hold them.
TEST_F(Popups, GlyphQuadsMatchTheHostCoprocessorModel) {
  using gear_model_test::HostMatrix;
  // The scratch corners are vectors of 8 bytes with z at offset 4. While tracking is on, each
  // projected point adds a 40-byte record that carries the source kind in the third byte of its
  // second word.
  constexpr u32 kCorners = 0x8004FB98, kTracking = 0x70000018, kRecordCount = 0x70000000;
  constexpr u32 kRecords = 0x70000020, kRecordBytes = 40;
  // Three of the corners have a nonzero z, so a mix-up in corner order or a dropped third
  // coordinate changes the projected points.
  constexpr s16 kCornerZ[4] = {7, -3, 5, 0};
  // Without a total, the packet area and the records hold the popup's output alone, which makes
  // the offsets and counts below exact.
  memory[kSuppressed] = 1;
  // The fixed seed makes the rounds repeatable. Expected values are computed from the picks, so a
  // standard library that draws other numbers does not break the test.
  std::mt19937 rng(202);
  const auto pick = [&rng](s32 lo, s32 hi) { return std::uniform_int_distribution<s32>(lo, hi)(rng); };
  for (u32 round = 0; round < 12; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    HostMatrix view, camera;
    for (u32 k = 0; k < 9; ++k) {
      view.m[k] = static_cast<s16>(pick(-1500, 1500));
      camera.m[k] = static_cast<s16>(pick(-3000, 3000));
    }
    // The view's z is left at 0 because drawing overwrites it with the screen distance, as the
    // check on kPopupView + 28 confirms.
    view.t = {pick(-64, 64), pick(-64, 64), 0};
    camera.t = {pick(-300, 300), pick(-300, 300), pick(1500, 4000)};
    const s32 h = pick(200, 400);
    call(kSetGeomScreen, {static_cast<u32>(h)});
    for (u32 k = 0; k < 9; ++k) {
      set_half(kPopupView + 2 * k, static_cast<u16>(view.m[k]));
      set_half(kCameraView + 2 * k, static_cast<u16>(camera.m[k]));
    }
    for (u32 i = 0; i < 3; ++i) {
      set(kPopupView + 20 + 4 * i, static_cast<u32>(view.t[i]));
      set(kCameraView + 20 + 4 * i, static_cast<u32>(camera.t[i]));
    }
    for (u32 c = 0; c < 4; ++c) set_half(kCorners + 8 * c + 4, static_cast<u16>(kCornerZ[c]));
    const s32 px = pick(-300, 300), py = pick(-200, 0), pz = pick(-300, 300);
    place_sprite(kSpriteA, px, py, pz, false);
    // No frame runs between this and the drawing, so the popup has not drifted and its point is
    // still the sprite's position.
    show(kSpriteA, pick(-999, 99999), static_cast<s32>(round % 3));
    const u32 p = word(kPopups);
    set(kQueueNext, kQueue);
    set(kTracking, 1);
    set(kRecordCount, 0);
    set(kSourceKind, 0x31);
    call(kRunDrawList);
    set(kTracking, 0);

    gear_model_test::HostGte g;
    g.set_screen(160 << 16, 120 << 16, h, 0);
    g.load(camera);
    // The packed result has x in the low half and y in the high half, both signed; points off the
    // screen can be negative.
    const u32 sxy = g.rtps(px, py, pz).first;
    const s32 sx = static_cast<s16>(sxy & 0xFFFF), sy = static_cast<s16>(sxy >> 16);
    HostMatrix offset;
    offset.m = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
    // With an unrotated view, the depth is h from the view plus h from the offset, or 2h. Doubled
    // axes and a doubled offset then cancel it: a glyph x of 10 becomes 20 * h / 2h, 10 pixels
    // from the popup's point.
    offset.t = {2 * (sx - 160), 2 * (sy - 120), h};
    HostMatrix v = view;
    v.t[2] = h;
    HostMatrix m = g.compose(v, offset);
    // Just the nine matrix entries are doubled. The translation was already doubled when the
    // offset was built.
    for (s16& e : m.m) e = static_cast<s16>(2 * e);  // scaled by 2.0 on each axis
    g.load(m);
    EXPECT_EQ(sword(kPopupView + 28), h);
    const s32 n = sword(p + kCount);
    ASSERT_GT(n, 0);
    // One record for the popup's point, then four for each glyph, kind 5.
    ASSERT_EQ(word(kRecordCount), 1u + 4u * static_cast<u32>(n));
    EXPECT_EQ(word(kRecords + 4) >> 16 & 0xFF, 0x31u);
    // Record 0 is the popup's own point and keeps the caller's kind, so the check for kind 5
    // starts at 1.
    for (u32 r = 1; r < word(kRecordCount); ++r) {
      EXPECT_EQ(word(kRecords + kRecordBytes * r + 4) >> 16 & 0xFF, 5u) << "record " << r;
    }
    EXPECT_EQ(word(kSourceKind), 0x31u);
    for (s32 k = 0; k < n; ++k) {
      const u32 part = p + kGlyphs + kPartBytes * static_cast<u32>(k);
      const s32 x = shalf(part), y = shalf(part + 2), w = memory[part + 6], hh = memory[part + 7];
      const s32 cx[4] = {x, x + w, x + w, x}, cy[4] = {y, y, y + hh, y + hh};
      // The corners above go round the glyph, while a GPU quad stores its vertices in rows: top
      // left, top right, bottom left, bottom right. Corner 2, bottom right, therefore sits at 32
      // and corner 3 at 24.
      const u32 vertex[4] = {8, 16, 32, 24};
      const u32 q = kQueue + 40 * static_cast<u32>(k);
      for (u32 c = 0; c < 4; ++c) {
        EXPECT_EQ(word(q + vertex[c]), g.rtps(cx[c], cy[c], kCornerZ[c]).first)
            << "glyph " << k << " corner " << c;
      }
    }
  }
}

TEST_F(Popups, TheTotalsBackgroundIsDrawnInScreenCoordinatesOrSkippedWhole) {
  set(kRunningTotal, 6);
  show(kSpriteA, 1, 0);
  call(kRefresh);
  set(kQueueNext, kQueue);
  // Draws the total directly through its draw task, 28 bytes into its block, so the damage and
  // number popups add nothing to the packet area.
  call(kDrawTotal, {kTotal + 28});
  // Two background parts, then the digit.
  ASSERT_EQ(word(kQueueNext), kQueue + 3 * 40);
  for (u32 k = 0; k < 2; ++k) {
    SCOPED_TRACE("part " + std::to_string(k));
    const u32 q = kQueue + 40 * k;
    // The background starts at x 144, y 42 on the screen, and the part offsets of 0 and 16 from
    // the sheet are added to it.
    const s32 x = 144 + 16 * static_cast<s32>(k), y = 42;
    // Nine words follow the packet's link word, which makes the 40 bytes that each quad takes up.
    EXPECT_EQ(memory[q + 3], 9);
    EXPECT_EQ(memory[q + 7], 0x2D);
    const std::pair<s32, s32> xy[4] = {{x, y}, {x + 8, y}, {x, y + 12}, {x + 8, y + 12}};
    const std::pair<u32, u32> uv[4] = {{129, k}, {137, k}, {129, k + 12}, {137, k + 12}};
    for (u32 c = 0; c < 4; ++c) {
      EXPECT_EQ(shalf(q + 8 + 8 * c), xy[c].first) << "vertex " << c;
      EXPECT_EQ(shalf(q + 10 + 8 * c), xy[c].second) << "vertex " << c;
      EXPECT_EQ(memory[q + 12 + 8 * c], uv[c].first) << "vertex " << c;
      EXPECT_EQ(memory[q + 13 + 8 * c], uv[c].second) << "vertex " << c;
    }
    EXPECT_EQ(console_memory::half(memory, q + 14), 480u << 6);  // CLUT (0, 480)
    // 4-bit page at x 640 + (129 >> 4) = 648: column 10, row 0, blend 0.
    EXPECT_EQ(console_memory::half(memory, q + 22), 10u);
  }
  // Linked newest first: the digit, then the background's second and first parts.
  EXPECT_EQ(word(kOtEntry) & 0x00FFFFFF, (kQueue + 80) & 0x00FFFFFF);
  // Room for two quads: the background would reach the end and is skipped; the digit fits.
  set(kQueueNext, kQueue);
  set(kQueueEnd, kQueue + 80);
  call(kDrawTotal, {kTotal + 28});
  // Two background quads would end exactly at the end pointer, and reaching it counts as full, so
  // neither is written. The digit then takes the first slot.
  EXPECT_EQ(word(kQueueNext), kQueue + 40);
  EXPECT_EQ(memory[kQueue + 12], 120);  // the digit 6
}

TEST_F(Popups, GlyphsGoIntoThePacketAreaWithTheKindWordPutBack) {
  set(kSourceKind, 0x1234);
  // Kind 3 with 12 gives three glyphs: leading cell 128, then 115 and 116 for the digits 1 and 2.
  memory[kSuppressed] = 1;  // no total: only the popup draws
  show(kSpriteA, 12, 3);
  call(kRunDrawList);
  EXPECT_EQ(word(kSourceKind), 0x1234u);
  // Three glyph quads linked into the sprite entry, newest first, each 40 bytes.
  EXPECT_EQ(word(kQueueNext), kQueue + 3 * 40);
  EXPECT_EQ(word(kOtEntry) & 0x00FFFFFF, (kQueue + 80) & 0x00FFFFFF);
  for (u32 k = 0; k < 3; ++k) {
    const u32 q = kQueue + 40 * k;
    EXPECT_EQ(memory[q + 3], 9);
    EXPECT_EQ(word(q + 4), 128u | 0u << 8 | 128u << 16 | 0x2Cu << 24);
    EXPECT_EQ(memory[q + 12], k == 0 ? 128 : (k == 1 ? 115 : 116));  // u0 is the cell
  }
  // A full packet area drops single glyphs and leaves the kind word alone.
  set(kQueueNext, kQueue + kQueueBytes - 40);
  call(kRunDrawList);
  // A quad here would end exactly at the end pointer, so it is dropped and the next pointer stays
  // where it was.
  EXPECT_EQ(word(kQueueNext), kQueue + kQueueBytes - 40);
  EXPECT_EQ(word(kSourceKind), 0x1234u);
}

// A frame of popups drawn by the GPU device against the reference rasteriser: two popups over
// their sprites, the total over its background and its number popup's trail, with a view matrix
// that keeps glyphs at one pixel a unit.
TEST_F(Popups, APopupFrameDrawsTheGoldenPictures) {
  constexpr u32 kWidth = 320, kHeight = 160, kPage = 640;
  // At four world units a pixel, sprite A lands at x 160 - 200 / 4 = 110 and y 120 + (-60 + 40) /
  // 4 = 115, and sprite B at 210, 125. Both are inside the 320 x 160 picture.
  identity(kCameraView, 0, 40, 1024);
  place_sprite(kSpriteA, -200, -60, 0, false);
  place_sprite(kSpriteB, 200, -20, 0, true);
  set(kColourKind, 3);
  set(kRunningTotal, 1234);
  show(kSpriteA, 1234, 3);
  set(kColourKind, 2);
  set(kRunningTotal, 1290);
  show(kSpriteB, 56, 2);
  const auto load = [](gpu_picture::PictureMemory& p) {
    // A check pattern of 20-pixel squares with green rising down the picture, so blended pixels
    // depend on where they fall.
    p.load_backdrop([](u32 x, u32 y) {
      return static_cast<u16>((4 + (x / 20 + y / 20) % 2 * 3) | (6 + y / 16) << 5 | 12 << 10);
    });
    // Each cell's texels: a frame and a bar that tell the cells apart; the background cell solid.
    p.load_page_4bit(kPage, [](u32 u, u32 v) -> u32 {
      if (v >= 13) return 0;
      // A part's u is its cell number, so neighbouring cells read windows one texel apart on the
      // same page: cell 115 covers u 115 to 122. The column is taken from the page and not from
      // the glyph's left edge.
      const u32 cell = u, x = u % 8;
      if (cell >= 129 && cell < 145 && v < 14) return 1;
      if (x == 0 || x == 7 || v == 0 || v == 11) return 2 + cell % 13;
      return (x + v + cell) % 4 == 0 ? 15 : 0;
    });
    // Entry 0 is transparent. Entry 1, the background's colour, has bit 15 clear and stays solid
    // even in a blended quad; the others have it set and mix with the picture when the quad's code
    // asks for blending.
    p.load_palettes(1, 480, [](u32, u32 i) -> u16 {
      if (i == 0) return 0;
      if (i == 1) return static_cast<u16>(6 | 6 << 5 | 10 << 10);
      return static_cast<u16>(0x8000 | (31 - i) | (8 + i) << 5 | (i * 2) << 10);
    });
  };
  for (u32 frame = 0; frame < 24; ++frame) {
    set(kOtEntry, 0x00FFFFFF);
    set(kQueueNext, kQueue);
    // The loop variable hides the fixture's method of the same name, hence this->. Frame 0 is
    // drawn before any update, so it shows the popups at their starting points.
    if (frame != 0) this->frame();
    call(kRunDrawList);
    // Every frame is stepped and drawn, but three are compared: the start, frame 6 during the
    // drift, and frame 23 during the hold, with the first number popup still growing.
    if (frame != 0 && frame != 6 && frame != 23) continue;
    SCOPED_TRACE("frame " + std::to_string(frame));
    gpu_picture::PictureMemory p{kWidth, kHeight};
    load(p);
    auto ram = module.memory();
    // The count must be above zero, or two untouched backdrops would match each other and the
    // comparison would prove nothing.
    EXPECT_GT(p.draw_reference_list(ram, kOtEntry, 512), 0u);
    p.draw_module(ram, kOtEntry);
    EXPECT_EQ(p.differing(), 0u);
    // The pixel comparison shows that both renderers agree on the list. The golden digest also
    // catches a change in the list itself, which would alter both pictures alike.
    p.expect_golden(std::filesystem::path(QEL_BATTLE_POPUPS_GOLDEN_DIR) /
                        ("battle_popups_frame_" + std::to_string(frame) + ".png"),
                    [](const std::string& png) { return qel_testkit::battle::digest_of(png); });
  }
}

}  // namespace
}  // namespace battle_popups_test
