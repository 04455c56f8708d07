// One reveal step of a message window: the count with the host's text speed, the text codes and
// their costs, insertions of names, numbers and table entries, line starts and scrolling, and the
// glyphs the translation adds, the host's Japanese glyphs and the game's font.
#include <array>

#include "dialogue_fixture.h"
#include "qel_core/text/locale/encode.h"
#include "qel_core/text/locale/package.h"
#include "tests/shared/host/glyph_reference.h"

namespace dialogue_test {
namespace dialogue_reveal_test {
namespace {

constexpr u32 kImageX = 640;
constexpr u32 kImageRow = 256;
constexpr u16 kClut0 = 0x3C10;
constexpr u16 kClut1 = 0x3C11;

// Entry e of system table k reads "t<k>e<e>".
Bytes entry_text(u32 k, u32 e) {
  return locale::game_text("t" + std::to_string(k) + "e" + std::to_string(e));
}

// A glyph as the font stores it: row r is bytes 2r (pixels 0 to 7) and 2r + 1.
using Rows = std::array<u16, 11>;
hooks_test::Glyph glyph_bytes(const Rows& rows) {
  hooks_test::Glyph g{};
  for (u32 r = 0; r < 11; r++) {
    g[2 * r] = static_cast<u8>(rows[r] >> 8);
    g[2 * r + 1] = static_cast<u8>(rows[r]);
  }
  return g;
}
std::array<u8, 22> record_rows(const Rows& rows) { return glyph_bytes(rows); }

class Reveal : public DialogueModule {
 protected:
  void SetUp() override {
    DialogueModule::SetUp();
    install_game_font(synthetic_font());
    set_half(kPlane0Clut, kClut0);
    set_half(kPlane1Clut, kClut1);
    std::map<u32, Bytes> tables;
    for (u32 k : {5u, 17u, 22u, 23u, 24u, 25u, 26u, 49u, 50u, 51u}) {
      std::vector<Bytes> entries;
      for (u32 e = 0; e < 4; e++) entries.push_back(entry_text(k, e));
      tables[k] = text_kit::resource_table(static_cast<u16>(k), entries);
    }
    tables[27] = number_code_table();
    install_system_text(tables);
    w_ = open_window(kImageX, kImageRow, 16, 100, 41, 3);
  }

  // The window active on a text, at the start of a page, with the step's count.
  u32 begin(const Bytes& text, u8 count, u32 w = 0) {
    if (w == 0) w = w_;
    const u32 t = stage(text);
    edit(w, [&](Win& r) {
      r.text = t;
      r.flags = kActive;
      r.speed = r.budget = count;
      r.x = r.y = r.top = r.page_lines = 0;
      r.nested = 0;  // as a message's start sets it
    });
    return t;
  }
  void step(u32 w = 0) { call(kRevealText, {w == 0 ? w_ : w}); }
  // Steps until the message waits for the player, at most a hundred steps.
  void step_until_waiting() {
    for (u32 steps = 0; (window(w_).flags & kWaiting) == 0 && steps < 100; steps++) step();
  }

  // The plane's 2 bits of pixel (x, y) of a window's line image.
  unsigned image_pixel(u32 w, u32 x, u32 y, int plane) {
    const Win r = window(w);
    const u16 h = half(r.image + 2 * (y * static_cast<u32>(r.stride) + x / 4));
    return (h >> (4 * (x % 4) + 2 * plane)) & 3;
  }
  // The first cell of the line image against a glyph drawn by the reference.
  void expect_first_cell(u32 w, const hooks_test::Glyph& glyph, int plane) {
    hooks_test::GlyphImage expected(4, 13);
    hooks_test::draw_glyph_reference(glyph, expected, 0, plane);
    for (u32 y = 0; y < 13; y++) {
      for (u32 x = 0; x < 12; x++) {
        ASSERT_EQ(image_pixel(w, x, y, plane), (expected.pixel(x, y) >> (2 * plane)) & 3)
            << "pixel " << x << ", " << y;
      }
    }
  }

  u32 w_ = 0;
};

struct CodeCase {
  const char* name;
  Bytes text;
  u8 count;
  u32 offset;  // of the text after the step
  u16 flags;
  s16 hold;
  u8 ending;
  u8 wait_kind;
};

class TextCodes : public Reveal, public ::testing::WithParamInterface<CodeCase> {};

TEST_P(TextCodes, OneStep) {
  const CodeCase& c = GetParam();
  edit(w_, [](Win& r) { r.selection = 0x0502; });
  const u32 t = begin(c.text, c.count);
  step();
  const Win r = window(w_);
  EXPECT_EQ(r.text - t, c.offset);
  EXPECT_EQ(r.flags, c.flags);
  EXPECT_EQ(r.hold, c.hold);
  EXPECT_EQ(r.ending, c.ending);
  EXPECT_EQ(r.wait_kind, c.wait_kind);
}

INSTANTIATE_TEST_SUITE_P(
    Codes, TextCodes,
    ::testing::Values(
        CodeCase{"NewLineEndsTheStep", {'A', 1, 'B', 0}, 9, 2, kActive, 0, 0, 0},
        CodeCase{"PageWaits", {2, 'A', 0}, 9, 1, kActive | kWaiting | kNewPage, 0, 0, 2},
        CodeCase{"PageTakesTheNewLineAfterIt",
                 {2, 1, 'A', 0},
                 9,
                 2,
                 kActive | kWaiting | kNewPage,
                 0,
                 0,
                 2},
        CodeCase{"Pause", {3, 'A', 0}, 9, 1, kActive | kWaiting, 0, 0, 3},
        CodeCase{"Wait", {15, 0, 7, 'A', 0}, 9, 3, kActive, 7, 0, 0},
        CodeCase{"Done", {15, 2, 7, 'A', 0}, 9, 3, kActive, 7, 1, 0},
        CodeCase{"Skip", {15, 13, 7, 'A', 0}, 9, 3, kActive | kSkippable, 7, 1, 0},
        CodeCase{"Slow", {15, 14, 4, 'A', 0}, 9, 3, kActive, 0, 0, 0},
        // The 0 byte is not passed over: the window waits on it, then ends.
        CodeCase{"End", {'A', 0}, 9, 1, kActive | kWaiting, 0, 1, 1},
        // Costs: a mark and an unknown sub-code one each, so a count of 2 reveals 'A' after it.
        CodeCase{"MarkCostsOne", {15, 11, 'A', 'B', 0}, 2, 3, kActive, 0, 0, 0},
        CodeCase{"AnItemOfNoKindIsPassedOver", {15, 4, 'A', 'B', 0}, 2, 3, kActive, 0, 0, 0},
        // Sub-codes above 15 are passed over with the 15 before them, so bad text moves on.
        CodeCase{"ASubCodeAbove15IsPassedOver", {15, 16, 'A', 'B', 0}, 2, 3, kActive, 0, 0, 0},
        CodeCase{"ASubCodeOf255IsPassedOver", {15, 255, 15, 200, 'B', 0}, 2, 4, kActive, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reveal, MarkStoresTheByteThatFollowsAndDrawsIt) {
  begin({15, 11, 'Q', 'R', 0}, 2);
  step();
  const Win r = window(w_);
  EXPECT_EQ(r.mark, 'Q');
  EXPECT_EQ(r.x, 3);
  EXPECT_EQ(line(w_, 0).width, 3);
}

struct InsertCase {
  const char* name;
  Bytes text;
  Bytes inserted;
  u32 resume;  // offset of the code's last byte
};

class Insertions : public Reveal, public ::testing::WithParamInterface<InsertCase> {};

// A count of 2: the item code costs one, every other insertion none, and one character of the
// inserted text is drawn.
TEST_P(Insertions, TheTextGoesInAfterTheCode) {
  const InsertCase& c = GetParam();
  const auto name = [&](u32 n, std::string_view s) {
    put(kGameData + 20 * n, locale::game_text(s));
  };
  name(3, "Mia");
  name(5, "Bo");
  put(kPartySlots, Bytes{1, 5, 0xFF});
  put(kButtonAssignment, Bytes{0, 0, 0, 2});
  edit(w_, [](Win& r) {
    r.values[0] = 0;
    r.values[1] = 1234;
    r.values[2] = -5;
    r.values[3] = -1;
  });
  const bool item = c.text[1] == 4;
  const u32 t = begin(c.text, item ? 2 : 1);
  if (item) edit(w_, [&](Win& r) { r.selection = static_cast<s16>(c.text[2] << 8 | 2); });
  step();
  const Win r = window(w_);
  EXPECT_EQ(r.flags, kActive | kInserted);
  EXPECT_EQ(r.resume, t + c.resume);
  EXPECT_EQ(text_at(r.text - 1), c.inserted);
}

Bytes chars(std::string_view s) { return Bytes(s.begin(), s.end()); }

INSTANTIATE_TEST_SUITE_P(
    Codes, Insertions,
    ::testing::Values(
        InsertCase{"Resource", {15, 3, 24, 1, 'Z', 0}, chars("t24e1"), 3},
        InsertCase{"ItemName", {15, 4, 0, 'Z', 0}, chars("t22e2"), 1},
        InsertCase{"WeaponName", {15, 4, 1, 'Z', 0}, chars("t23e2"), 1},
        InsertCase{"AccessoryName", {15, 4, 2, 'Z', 0}, chars("t17e2"), 1},
        InsertCase{"GearPartName", {15, 4, 3, 'Z', 0}, chars("t51e2"), 1},
        InsertCase{"GearAccessoryName", {15, 4, 4, 'Z', 0}, chars("t50e2"), 1},
        InsertCase{"Name", {15, 5, 3, 'Z', 0}, chars("Mia"), 2},
        InsertCase{"SecondPartySlot", {15, 5, 0x81, 'Z', 0}, chars("Bo"), 2},
        InsertCase{"EmptyPartySlot", {15, 5, 0x82, 'Z', 0}, chars("t26e0"), 2},
        InsertCase{"Table23", {15, 6, 2, 'Z', 0}, chars("t23e2"), 2},
        InsertCase{"Table24", {15, 7, 2, 'Z', 0}, chars("t24e2"), 2},
        InsertCase{"Table25", {15, 8, 2, 'Z', 0}, chars("t25e2"), 2},
        InsertCase{"NumberZero", {15, 9, 0, 'Z', 0}, chars("0"), 2},
        InsertCase{"Number", {15, 9, 1, 'Z', 0}, chars("1234"), 2},
        InsertCase{"NumberIsUnsigned", {15, 9, 3, 'Z', 0}, chars("4294967295"), 2},
        InsertCase{"NumberOfTheSecondSet", {15, 10, 1, 'Z', 0}, chars("bcde"), 2},
        // Sign code 26 and digit code 21; a value of 0 or more takes the plus code 27.
        InsertCase{"SignedNegative", {15, 12, 2, 'Z', 0}, chars("mf"), 2},
        InsertCase{"SignedZero", {15, 12, 0, 'Z', 0}, chars("pa"), 2},
        InsertCase{"Button", {15, 15, 3, 'Z', 0}, chars("t49e2"), 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Reveal, TheDigitsGoThroughTheNumberCodes) {
  edit(w_, [](Win& r) { r.values[1] = 1234; });
  begin({15, 9, 1, 0}, 1);
  step();
  std::vector<u16> codes;
  for (u32 i = 0; i < 12; i++) codes.push_back(half(kNumberCodes + 2 * i));
  EXPECT_EQ(codes, (std::vector<u16>{0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 0xFFFF}));
  EXPECT_EQ(window(w_).text, kDecodedBuffer + 1);
}

// The end of an inserted text costs one and comes back after the code.
TEST_F(Reveal, AnInsertedTextEndsBackAfterItsCode) {
  put(kGameData + 20 * 3, locale::game_text("Mia"));
  const u32 t = begin({15, 5, 3, 'Z', 0}, 4);
  step();
  Win r = window(w_);
  EXPECT_EQ(r.text, t + 3);
  EXPECT_EQ(r.flags, kActive);
  EXPECT_EQ(r.x, 9) << "M, i and a";
  step();
  r = window(w_);
  EXPECT_EQ(r.x, 12) << "then Z";
  EXPECT_EQ(r.wait_kind, 1);
}

// A text in the game's codes from the translation markup; "{78}" is the character 'x'.
Bytes markup(std::string_view text) {
  const auto encoded = qel_core::locale::encode(text, {});
  EXPECT_TRUE(encoded) << text << ": " << encoded.error();
  return encoded ? encoded->bytes : Bytes{0};
}

// Texts that insert themselves or each other, as a translation's markup writes them: each step
// returns, what can be revealed is, and the message ends and waits for the player.
TEST_F(Reveal, ATextThatInsertsItselfRevealsWhatItCanAndEnds) {
  const struct {
    const char* name;
    const char* message;
    u32 least_characters, most_characters;  // drawn before the message ends
  } cases[] = {
      {"an entry that is its own insertion", "{42}{res 24 1}{43}", 1, 1},
      {"two entries that insert each other", "{42}{res 24 2}{43}", 1, 1},
      {"an entry that draws and inserts itself", "{res 24 3}{43}", 1, 32},
      // Its first insertion ends before the second, which is then made as if from the message.
      {"an entry that inserts an empty one, then itself", "{42}{res 25 1}{43}", 1, 1},
  };
  std::map<u32, Bytes> tables;
  tables[24] = text_kit::resource_table(
      24, {markup("{78}"), markup("{res 24 1}"), markup("{res 25 3}"), markup("{78}{res 24 3}")});
  tables[25] = text_kit::resource_table(
      25, {markup("{78}"), markup("{res 25 2}{res 25 1}"), Bytes{0}, markup("{res 24 2}")});
  install_system_text(tables);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    begin(markup(c.message), 3);
    ASSERT_TRUE(qel_testkit::ends_within([&] { step_until_waiting(); }));
    step_until_waiting();
    const Win r = window(w_);
    EXPECT_EQ(r.wait_kind, 1) << "the message ends";
    EXPECT_EQ(r.ending, 1);
    const u32 drawn = static_cast<u32>(r.x) / 3;  // every glyph is wide; all on one line
    EXPECT_GE(drawn, c.least_characters);
    EXPECT_LE(drawn, c.most_characters);
  }
}

// An entry that inserts itself twice: after the nesting the text goes back to the place after
// an entry's first insertion and makes the second one, and so on round; a speed code in the
// entry pays for every round. However the rounds go, the message ends within its insertions'
// bound.
TEST_F(Reveal, AMessageWhoseInsertionsComeBackRoundEndsAtTheirBound) {
  const struct {
    const char* name;
    const char* entry;
  } cases[] = {
      {"a speed code in the round", "{speed 2}{res 24 0}{res 24 0}"},
      {"no speed code", "{res 24 0}{res 24 0}"},
      {"a speed code and a character", "{speed 3}{78}{res 24 0}{res 24 0}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<u32, Bytes> tables;
    tables[24] = text_kit::resource_table(24, {markup(c.entry)});
    install_system_text(tables);
    begin(markup("{42}{res 24 0}{43}"), 3);
    ASSERT_TRUE(qel_testkit::ends_within([&] { step_until_waiting(); }));
    step_until_waiting();
    const Win r = window(w_);
    EXPECT_EQ(r.wait_kind, 1) << "the message ends";
    EXPECT_EQ(r.ending, 1);
    EXPECT_EQ(r.flags & kInserted, 0);
    EXPECT_EQ(r.nested, 32);
  }
}

// A genuine message inserts as often as it likes: forty names, numbers or table entries, each
// with a character after it, read whole to the message's end.
TEST_F(Reveal, AMessageOfFortyInsertionsReadsWhole) {
  put(kGameData + 20 * 3, locale::game_text("M"));
  edit(w_, [](Win& r) { r.values[1] = 7; });
  const struct {
    const char* name;
    Bytes code;
  } cases[] = {
      {"names", {15, 5, 3}},
      {"numbers", {15, 9, 1}},
      {"table entries", {15, 3, 24, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes message;
    for (u32 i = 0; i < 40; i++) {
      message.insert(message.end(), c.code.begin(), c.code.end());
      message.push_back('Z');
    }
    message.push_back(0);
    const u32 t = begin(message, 200);
    for (u32 steps = 0; (window(w_).flags & kWaiting) == 0 && steps < 1000; steps++) step();
    const Win r = window(w_);
    EXPECT_EQ(r.wait_kind, 1) << "the message ends";
    EXPECT_EQ(r.text - t, message.size() - 1) << "on its own end";
    EXPECT_EQ(r.nested, 0);
  }
}

// An insertion inside an inserted text still takes the one place to go back to: after it the
// rest of the outer inserted text is read as the message, whose end it ends.
TEST_F(Reveal, AnInsertionInsideAnInsertedTextReplacesThePlaceToGoBackTo) {
  put(kGameData + 20 * 3, locale::game_text("M"));
  std::map<u32, Bytes> tables;
  tables[24] = text_kit::resource_table(24, {markup("{41}{name 3}{42}")});
  install_system_text(tables);
  const u32 t = begin(markup("{res 24 0}{43}"), 9);
  step();
  const Win r = window(w_);
  EXPECT_NE(r.text - t, 5u) << "not back in the message";
  EXPECT_EQ(r.wait_kind, 1);
  EXPECT_EQ(r.x, 9) << "A, M and B";
}

TEST_F(Reveal, ASpeedCodeFirstLetsItsCountFollowAndSpeedZeroPutsTheOldBack) {
  u32 t = begin({15, 1, 4, 'A', 'B', 'C', 'D', 'E', 0}, 1);
  step();
  Win r = window(w_);
  EXPECT_EQ(r.text, t + 7);
  EXPECT_EQ(r.speed, 4);
  EXPECT_EQ(r.saved_speed, 1);
  // 1, +4 - 1, A, speed 0 costs one, B, C.
  t = begin({15, 1, 4, 'A', 15, 1, 0, 'B', 'C', 'D', 0}, 1);
  edit(w_, [](Win& w) { w.saved_speed = 0; });
  step();
  r = window(w_);
  EXPECT_EQ(r.text, t + 9);
  EXPECT_EQ(r.speed, 1);
  EXPECT_EQ(r.saved_speed, 0);
}

TEST_F(Reveal, TheHostsTextSpeedRaisesTheCountButNotWhileSlowed) {
  imports.answer("text_speed", 3);
  u32 t = begin(locale::game_text("ABCDEFGH"), 1);
  step();
  EXPECT_EQ(window(w_).text, t + 3);
  EXPECT_EQ(window(w_).budget, 3);
  // A count above the host's stays.
  t = begin(locale::game_text("ABCDEFGH"), 5);
  step();
  EXPECT_EQ(window(w_).text, t + 5);
  // Slowed by 4 through frames: one character every five frames.
  const u32 w = open_window(kImageX, kImageRow + 64, 16, 160, 41, 3);
  t = stage(Bytes{15, 14, 4, 'A', 'B', 0});
  call(kQueueMessage, {w, t});
  std::vector<u32> read;
  for (int f = 0; f < 11; f++) {
    set(kFrameOt, 0x00FFFFFF);
    call(kDrawFrame, {w, kFrameOt, 0});
    read.push_back(window(w).text - t);
  }
  EXPECT_EQ(read, (std::vector<u32>{3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 5}));
}

TEST_F(Reveal, ALineBeginsOnTheStepAfterANewLine) {
  const u32 t = begin({'A', 1, 'B', 'C', 0}, 9);
  step();
  EXPECT_EQ(window(w_).x, 100);
  EXPECT_EQ(window(w_).y, 0);
  step();
  const Win r = window(w_);
  EXPECT_EQ(r.text, t + 4);
  EXPECT_EQ(r.y, 1);
  EXPECT_EQ(r.page_lines, 1);
  EXPECT_EQ(line(w_, 0).width, 3);
  EXPECT_EQ(line(w_, 1).width, 6);
}

// Lines of one letter each in a 3-line window: the fourth scrolls, and the slots go round the
// window's four.
TEST_F(Reveal, TheFourthLineScrollsAndTheSlotsGoRoundLinesPlusOne) {
  begin({'A', 1, 'B', 1, 'C', 1, 'D', 1, 'E', 1, 'F', 1, 'G', 0}, 9);
  struct After {
    s16 y, top;
    u8 slot;
    bool wrapped;
  };
  const After expected[] = {{0, 0, 0, false}, {1, 0, 1, false}, {2, 0, 2, false}, {0, 1, 3, true},
                            {1, 2, 0, true},  {2, 0, 1, true},  {0, 1, 2, true}};
  for (const After& e : expected) {
    step();
    const Win r = window(w_);
    ASSERT_EQ(r.y, e.y);
    EXPECT_EQ(r.top, e.top) << r.page_lines;
    EXPECT_EQ((r.flags & kWrapped) != 0, e.wrapped) << r.page_lines;
    const Line l = line(w_, static_cast<u32>(r.y));
    EXPECT_EQ(l.slot, e.slot) << r.page_lines;
    EXPECT_EQ(l.plane, e.slot & 1);
    EXPECT_EQ(l.rect_y, kImageRow + 13 * (e.slot / 2));
    EXPECT_EQ(l.row, static_cast<u8>(kImageRow + 13 * (e.slot / 2)));
    EXPECT_EQ(l.clut, (e.slot & 1) ? kClut1 : kClut0);
    EXPECT_EQ(l.width, 3);
  }
}

// A pause at the start of a line shows that the top entry was emptied when the line began.
TEST_F(Reveal, AScrollEmptiesTheTopLine) {
  begin({'A', 1, 'B', 1, 'C', 1, 3, 'D', 0}, 9);
  for (int s = 0; s < 4; s++) step();
  const Win r = window(w_);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(line(w_, 0).width, 0);
  EXPECT_EQ(line(w_, 1).width, 3);
}

TEST_F(Reveal, ACharacterThatDoesNotFitIsDrawnOnTheNextLine) {
  const u32 w = open_window(kImageX, kImageRow + 64, 16, 160, 5, 2);
  const u32 t = begin(locale::game_text("AAB"), 9, w);
  step(w);
  Win r = window(w);
  EXPECT_EQ(r.text, t + 1);
  EXPECT_EQ(r.x, 6) << "past the line";
  EXPECT_EQ(line(w, 0).width, 3);
  step(w);
  r = window(w);
  EXPECT_EQ(r.text, t + 2);
  EXPECT_EQ(r.y, 1);
  EXPECT_EQ(line(w, 1).width, 3);
}

TEST_F(Reveal, TheSingleLineWindowRevealsAHundredItemsWhateverTheHostSpeed) {
  const u32 image = stage_zeros(258 * 28);
  const u32 text = stage(locale::game_text(std::string(120, '!')));
  for (u32 speed : {0u, 200u}) {
    imports.answer("text_speed", speed);
    EXPECT_EQ(call(kRenderTextLine, {text, image, 255, 0}), 100u * 2 * 4) << speed;
  }
}

TEST_F(Reveal, TheGamesGlyphIsDrawnInTheLinesPlane) {
  const locale::Font font = synthetic_font();
  hooks_test::Glyph a;
  std::copy_n(font.glyphs.begin() + ('A' - 32) * 22, 22, a.begin());
  begin(locale::game_text("AB"), 9);
  edit(w_, [](Win& r) { r.x = 100; });  // the next line: ring entry 1, plane 1
  step();
  EXPECT_EQ(line(w_, 1).plane, 1);
  expect_first_cell(w_, a, 1);
}

// Base glyph 'T' has pixel r set in row r; 'U' two pixels in row 2 and one in row 4.
struct AddedCase {
  const char* name;
  u8 base;
  bool wide, turn;
  u16 drop, replace;
  Rows rows;
  Rows expected;
};

constexpr Rows kDiagonal = {0x8000, 0x4000, 0x2000, 0x1000, 0x0800, 0x0400,
                            0x0200, 0x0100, 0x0080, 0x0040, 0x0020};
constexpr Rows kCorner = {0, 0, 0xC000, 0, 0x2000, 0, 0, 0, 0, 0, 0};

class AddedGlyphs : public Reveal, public ::testing::WithParamInterface<AddedCase> {};

TEST_P(AddedGlyphs, AreComposedFromTheirBaseGlyph) {
  const AddedCase& c = GetParam();
  const u32 font = word(::text::kFont);
  put(font + 16 + ('T' - 32) * 22, glyph_bytes(kDiagonal));
  put(font + 16 + ('U' - 32) * 22, glyph_bytes(kCorner));
  install({.glyphs = {{.base = c.base,
                       .wide = c.wide,
                       .turn = c.turn,
                       .drop = c.drop,
                       .replace = c.replace,
                       .rows = record_rows(c.rows)}}});
  const Bytes scratch = bytes(kScratchGlyph, 22);
  begin({0xFF, 32, 'A', 0}, 1);
  step();
  EXPECT_EQ(window(w_).x, c.wide ? 3 : 2);
  expect_first_cell(w_, glyph_bytes(c.expected), 0);
  EXPECT_EQ(bytes(kScratchGlyph, 22), scratch) << "the scratch glyph is put back";
}

INSTANTIATE_TEST_SUITE_P(
    Records, AddedGlyphs,
    ::testing::Values(
        AddedCase{"AsTheBase", 'T', false, false, 0, 0, {}, kDiagonal},
        AddedCase{
            "DropTheTopRow",
            'T',
            true,
            false,
            0x0001,
            0,
            {},
            {0, 0x4000, 0x2000, 0x1000, 0x0800, 0x0400, 0x0200, 0x0100, 0x0080, 0x0040, 0x0020}},
        AddedCase{
            "DropTheBottomRow",
            'T',
            false,
            false,
            0x0400,
            0,
            {},
            {0, 0x8000, 0x4000, 0x2000, 0x1000, 0x0800, 0x0400, 0x0200, 0x0100, 0x0080, 0x0040}},
        AddedCase{
            "DropTwoAndOrARow",
            'T',
            false,
            false,
            0x0003,
            0,
            {0xF000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0010},
            {0xF000, 0, 0x2000, 0x1000, 0x0800, 0x0400, 0x0200, 0x0100, 0x0080, 0x0040, 0x0030}},
        AddedCase{
            "ReplaceARow",
            'T',
            false,
            false,
            0,
            0x0006,
            {0, 0x0F00, 0, 0, 0, 0, 0, 0, 0, 0, 0},
            {0x8000, 0x0F00, 0, 0x1000, 0x0800, 0x0400, 0x0200, 0x0100, 0x0080, 0x0040, 0x0020}},
        // Rows 2 to 4 and columns 0 to 2 hold pixels: (2, 0) goes to (4, 2), (4, 2) to (2, 0).
        AddedCase{
            "Turned", 'U', false, true, 0, 0, {}, {0, 0, 0x8000, 0, 0x6000, 0, 0, 0, 0, 0, 0}},
        // Dropping row 3 moves rows 0 to 2 down: the pixels then lie in rows 3 and 4.
        AddedCase{"TurnedAfterTheDrop",
                  'U',
                  false,
                  true,
                  0x0008,
                  0,
                  {},
                  {0, 0, 0, 0x8000, 0x6000, 0, 0, 0, 0, 0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

// The package as the host's own writer lays it out: a turned glyph whose rows are dropped,
// cleared and overlaid, and a wide one, drawn as the host composes them.
TEST_F(Reveal, TheHostsPackageWritersAddedGlyphsAreDrawnAsTheHostComposesThem) {
  namespace host = qel_core::locale;
  const u32 font = word(::text::kFont);
  put(font + 16 + ('T' - 32) * 22, glyph_bytes(kDiagonal));
  put(font + 16 + ('U' - 32) * 22, glyph_bytes(kCorner));
  const std::vector<host::Glyph> glyphs = {{.character = U'\u0168',
                                            .drop = 0x0008,
                                            .clear = 0x0001,
                                            .accent = {0xF000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0010},
                                            .turn = true,
                                            .base = 'U'},
                                           {.character = U'\u0166',
                                            .accent = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0030},
                                            .wide = true,
                                            .base = 'T'}};
  auto memory = module.memory();
  const auto installed =
      host::install(memory, host::Image{host::package_bytes({}, glyphs), "host"});
  ASSERT_TRUE(installed && *installed);
  for (u8 k = 0; k < glyphs.size(); k++) {
    const Rows& base = glyphs[k].base == 'T' ? kDiagonal : kCorner;
    begin({0xFF, static_cast<u8>(32 + k), 'A', 0}, 1);
    step();
    EXPECT_EQ(window(w_).x, glyphs[k].wide ? 3 : 2) << int{k};
    expect_first_cell(w_, glyph_bytes(host::compose(base, glyphs[k])), 0);
  }
}

// Past the package's count, or without the game's font record, the game's own (0xFF, S) is
// drawn from the font's glyph pages.
TEST_F(Reveal, AnAddedGlyphPastTheCountOrWithoutTheFontIsTheFontsOwn) {
  install({.glyphs = {{.base = 'T', .wide = true}}});
  const u32 glyphs = word(::text::kFontGlyphs);
  for (const u8 s : {33, 32}) {
    const u32 own = glyphs + s * 22u + (255 - 254) * 5632u;
    put(own, glyph_bytes(kDiagonal));
    if (s == 32) set(::text::kFont, 0);
    begin({0xFF, s, 0}, 1);
    step();
    EXPECT_EQ(window(w_).x, 3) << int{s};
    expect_first_cell(w_, glyph_bytes(kDiagonal), 0);
  }
}

TEST_F(Reveal, JapaneseGlyphsComeFromTheHostsFont) {
  locale::Font japanese;
  japanese.first_one_byte = 32;
  japanese.narrow_one_byte = 4;
  Rows rows = {0x1110, 0x2220, 0x4440, 0x8880, 0, 0xFFF0, 0, 0x0F00, 0, 0x00F0, 0x8010};
  for (u32 g = 0; g < 8; g++) {
    const auto b = glyph_bytes(rows);
    japanese.glyphs.insert(japanese.glyphs.end(), b.begin(), b.end());
  }
  install({.added = locale::AddedLanguage{.font = japanese,
                                          .limit = static_cast<u32>(japanese.record().size())}});
  set(::text::kFontTwoByteThreshold, 240);
  const Bytes scratch = bytes(kScratchGlyph, 22);
  for (const auto& [code, width] : {std::pair<u8, s16>{33, 2}, {38, 3}}) {
    begin({240, code, 0}, 1);
    step();
    EXPECT_EQ(window(w_).x, width) << int{code};
    expect_first_cell(w_, glyph_bytes(rows), 0);
  }
  EXPECT_EQ(bytes(kScratchGlyph, 22), scratch);
}

}  // namespace
}  // namespace dialogue_reveal_test
}  // namespace dialogue_test
