// End to end through the real GPU device: two messages with every kind of text code, an added
// glyph and a Japanese glyph revealed frame by frame in a 3-line window. After every frame the
// line slots in video memory hold the glyphs of the revealed characters in their 2-bit plane,
// and the displayed picture shows the rows that were on display at their screen rows.
#include <array>

#include "dialogue_fixture.h"
#include "tests/shared/host/glyph_reference.h"

namespace dialogue_test {
namespace dialogue_screen_test {
namespace {

constexpr u32 kImageX = 640;
constexpr u32 kImageRow = 256;
constexpr u32 kScreenX = 16;
constexpr u32 kScreenY = 100;
constexpr u32 kLines = 3;
constexpr u32 kWidth = 41;
constexpr u32 kVramWidth = 1024;
// Colours by a plane's two bits: none, body, outline, both.
constexpr std::array<u16, 4> kColours = {0x0000, 0x7FFF, 0x001F, 0x03E0};
constexpr u8 kJapaneseLead = 240;

struct Token {
  hooks_test::Glyph rows;
  u32 width;  // 4-pixel units
};
using TextLine = std::vector<Token>;

class Screen : public DialogueModule {
 protected:
  void SetUp() override {
    DialogueModule::SetUp();
    font_ = synthetic_font();
    font_.first_lead = kJapaneseLead;
    install_game_font(font_);
    Bytes palette;
    for (u32 i = 0; i < 32; i++) {
      const u16 c = kColours[i < 16 ? (i & 3) : ((i - 16) >> 2 & 3)];
      palette.push_back(static_cast<u8>(c));
      palette.push_back(static_cast<u8>(c >> 8));
    }
    put(kTextPalette, palette);
    call(kLoadPalette, {0, 480});
    install_system_text(
        {{23, text_kit::resource_table(23, {locale::game_text("Ax"), locale::game_text("Bow"),
                                            locale::game_text("Sw")})},
         {24, text_kit::resource_table(24, {locale::game_text("r0"), locale::game_text("r1")})},
         {49, text_kit::resource_table(
                  49, {locale::game_text("L1"), locale::game_text("R1"), locale::game_text("X")})},
         {27, number_code_table()}});
    put(kGameData + 20 * 4, locale::game_text("Alan"));
    put(kPartySlots, Bytes{4, 0xFF, 0xFF});
    put(kButtonAssignment, Bytes{0, 0, 0, 2});
    for (u32 g = 0; g < 8; g++)
      japanese_.glyphs.insert(japanese_.glyphs.end(), kKanji.begin(), kKanji.end());
    japanese_.first_one_byte = 32;
    japanese_.narrow_one_byte = 4;
    install({.added = locale::AddedLanguage{.font = japanese_,
                                            .limit = static_cast<u32>(japanese_.record().size())},
             .glyphs = {{.base = 'A', .wide = true, .replace = 0x07FF, .rows = kAdded}}});
    call(kStartScreen, {320, 240});
  }

  Token character(u8 c) {
    Token t{{}, c - 32u >= 32 ? 3u : 2u};
    std::copy_n(font_.glyphs.begin() + (c - 32) * 22, 22, t.rows.begin());
    return t;
  }
  TextLine text(std::string_view s) {
    TextLine line;
    for (const char c : s) line.push_back(character(static_cast<u8>(c)));
    return line;
  }

  // The plane's two bits of pixel x of row y of a slot, as video memory holds them.
  unsigned vram_bits(u32 slot, u32 x, u32 y) {
    const u32 row = kImageRow + 13 * (slot / 2) + y;
    const u16 h = gpu.vram()[row * kVramWidth + kImageX + x / 4];
    return h >> (4 * (x % 4) + 2 * (slot & 1)) & 3;
  }
  // A line's first `width` units drawn by the reference into the given plane.
  hooks_test::GlyphImage reference(const TextLine& line, u32 width, int plane) {
    hooks_test::GlyphImage image(kWidth + 6, 13);
    u32 x = 0;
    for (const Token& t : line) {
      if (x + t.width > width) break;
      hooks_test::draw_glyph_reference(t.rows, image, x, plane);
      x += t.width;
    }
    EXPECT_EQ(x, width) << "the revealed width is a whole number of the line's characters";
    return image;
  }

  static constexpr hooks_test::Glyph kKanji = {0x11, 0x10, 0x22, 0x20, 0x44, 0x40, 0xFF, 0xF0,
                                               0x00, 0x00, 0x88, 0x80, 0x0F, 0x00, 0x00, 0x00,
                                               0xF0, 0xF0, 0x80, 0x10, 0x7F, 0xE0};
  static constexpr hooks_test::Glyph kAdded = {0x60, 0x00, 0x90, 0x00, 0x90, 0x00, 0x60, 0x00,
                                               0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x18, 0x00,
                                               0x24, 0x00, 0x42, 0x00, 0x81, 0x00};
  locale::Font font_;
  locale::Font japanese_;
};

// Where a line was begun: its page, its number on the page and the slot it took.
struct Placed {
  int page = -1;
  u32 number = 0;
  u32 slot = 0;
};

TEST_F(Screen, MessagesRevealFrameByFrameIntoVideoMemoryAndOntoTheScreen) {
  const Bytes m1 = [] {
    Bytes b;
    auto add = [&](std::initializer_list<u8> bytes) { b.insert(b.end(), bytes); };
    auto say = [&](std::string_view s) { b.insert(b.end(), s.begin(), s.end()); };
    say("Hi ");
    add({15, 5, 0x80});
    say("!");
    add({1});
    say("Gold:");
    add({15, 9, 0, 1});
    say("Debt:");
    add({15, 12, 1, 1});
    say("More");
    add({2, 1});
    say("Page");
    add({3});
    say("x");
    add({15, 0, 3});
    say("y");
    add({0});
    return b;
  }();
  const Bytes m2 = [] {
    Bytes b;
    auto add = [&](std::initializer_list<u8> bytes) { b.insert(b.end(), bytes); };
    auto say = [&](std::string_view s) { b.insert(b.end(), s.begin(), s.end()); };
    add({15, 1, 2});
    say("Fast");
    add({15, 1, 0});
    say("ab");
    add({1, 15, 14, 1});
    say("slw");
    add({1, 15, 3, 24, 1, 15, 4, 15, 15, 3, 1, 0xFF, 32, kJapaneseLead, 33});
    say("Z");
    add({0});
    return b;
  }();
  TextLine last = {{kAdded, 3}, {kKanji, 2}};
  last.push_back(character('Z'));
  TextLine resources = text("r1");
  for (const char* s : {"Sw", "X"}) {
    for (const Token& t : text(s)) resources.push_back(t);
  }
  const std::vector<std::vector<TextLine>> pages = {
      {text("Hi Alan!"), text("Gold:1234"), text("Debt:mf"), text("More")},
      {text("Pagexy")},
      {text("Fastab"), text("slw"), resources, last}};

  const u32 w = open_window(kImageX, kImageRow, kScreenX, kScreenY, kWidth, kLines);
  edit(w, [](Win& r) {
    r.values[0] = 1234;
    r.values[1] = -5;
    r.selection = 0x0102;
  });
  const u32 windows = stage(Bytes{static_cast<u8>(w), static_cast<u8>(w >> 8),
                                  static_cast<u8>(w >> 16), static_cast<u8>(w >> 24)});
  call(kQueueMessage, {w, stage(m1)});
  call(kQueueMessage, {w, stage(m2)});

  std::array<Placed, kLines> ring{};
  int page = -1;
  std::vector<u8> waits;
  std::map<std::pair<int, u32>, u32> widest;
  u32 waited = 0;
  u32 frame = 0;
  for (; frame < 400; frame++) {
    const Win before = window(w);
    if ((before.flags & kActive) == 0 && before.queued == 0) break;
    const bool page_starts =
        (before.flags & kActive) == 0 || (before.flags & (kWaiting | kNewPage)) == kNewPage;
    // What this frame links: the rows as the last frame left them, or none on a new page.
    std::array<std::pair<Placed, s16>, kLines> shown{};
    for (u32 c = 0; c < kLines; c++) {
      const u32 r = (static_cast<u32>(before.top) + c) % kLines;
      shown[c] = {ring[r], page_starts ? s16{0} : line(w, r).width};
    }

    call(kDrawFrames, {windows, 1, frame & 1});

    const Win after = window(w);
    if (page_starts) page++;
    ASSERT_LT(page, static_cast<int>(pages.size()));
    ASSERT_LT(static_cast<u32>(after.page_lines), pages[page].size()) << frame;
    ring[after.y] = {page, static_cast<u32>(after.page_lines), after.page_lines % (kLines + 1u)};

    // Video memory: every row on display holds its line's glyphs in its slot and plane.
    for (u32 c = 0; c < kLines; c++) {
      const u32 r = (static_cast<u32>(after.top) + c) % kLines;
      const u32 width = static_cast<u32>(line(w, r).width);
      if (width == 0) continue;
      const Placed& p = ring[r];
      const auto image = reference(pages[p.page][p.number], width, p.slot & 1);
      auto& most = widest[{p.page, p.number}];
      most = std::max(most, width);
      for (u32 y = 0; y < 13; y++) {
        for (u32 x = 0; x < 4 * width; x++) {
          ASSERT_EQ(vram_bits(p.slot, x, y), image.pixel(x, y) >> (2 * (p.slot & 1)) & 3)
              << "frame " << frame << " page " << p.page << " line " << p.number << " at " << x
              << ", " << y;
        }
      }
    }
    // The picture: each displayed row at its screen row in its plane's colours, black around.
    for (u32 c = 0; c < kLines; c++) {
      const auto& [p, width] = shown[c];
      const auto image =
          width > 0 ? reference(pages[p.page][p.number], static_cast<u32>(width), p.slot & 1)
                    : hooks_test::GlyphImage(kWidth + 6, 13);
      for (u32 y = 0; y < 14; y++) {
        for (u32 x = 0; x < 4 * kWidth; x++) {
          const bool inside = y < 13 && x < 4u * static_cast<u32>(width);
          const u16 expected =
              inside ? kColours[image.pixel(x, y) >> (2 * (p.slot & 1)) & 3] : u16{0};
          const u32 at = (kScreenY + 14 * c + y) * kVramWidth + kScreenX + x;
          ASSERT_EQ(gpu.vram()[at], expected)
              << "frame " << frame << " row " << c << " at " << x << ", " << y;
        }
      }
    }

    // A wait holds the text through later frames until the player ends it.
    if (const u8 kind = static_cast<u8>(call(kGetWaitState, {w}))) {
      if (waited == 0) waits.push_back(kind);
      if (waited > 0) {
        ASSERT_EQ(after.text, before.text) << "frame " << frame;
      }
      if (++waited > 3) {
        call(kEndWait, {w});
        waited = 0;
      }
    }
  }
  EXPECT_LT(frame, 400u);
  EXPECT_EQ(page, 2);
  EXPECT_EQ(waits, (std::vector<u8>{2, 3, 1, 1}));
  for (u32 p = 0; p < pages.size(); p++) {
    for (u32 n = 0; n < pages[p].size(); n++) {
      u32 full = 0;
      for (const Token& t : pages[p][n]) full += t.width;
      EXPECT_EQ((widest[{static_cast<int>(p), n}]), full) << "page " << p << " line " << n;
    }
  }
}

}  // namespace
}  // namespace dialogue_screen_test
}  // namespace dialogue_test
