// The menu's text in the active language, in the translated module: the small font's cells, a
// letter row, the small words and the labels, which go through the real GPU device into video
// memory.
#include <map>

#include "hooks_fixture.h"
#include "system/global_addresses.h"
#include "tests/shared/host/glyph_reference.h"
#include "tests/shared/host/heap_blocks.h"

namespace hooks_test {
namespace menu_text_test {
namespace {

constexpr u32 kMaxWidth = game_globals::gpu_max_width;
constexpr u32 kMaxHeight = game_globals::gpu_max_height;

struct Cell {
  int code;
  int cell;
  u32 advance;
};

TEST_F(HooksModule, SmallCellsMapCodesToCellsAndAdvances) {
  // The listed codes from 22 to 57 map to code - 22 and those from 61 to 86 to code - 25, so 57
  // gives 35 and 61 gives 36. Code 20 stands apart with cell 145. The codes next to the two
  // ranges, 21, 58, 60 and 87, must give no cell.
  const Cell cases[] = {{22, 0, 6},  {31, 9, 6},  {32, 10, 7}, {40, 18, 4}, {57, 35, 6},
                        {61, 36, 6}, {69, 44, 3}, {72, 47, 3}, {86, 61, 6}, {20, 145, 3},
                        {16, -1, 0}, {21, -1, 0}, {58, -1, 0}, {60, -1, 0}, {87, -1, 0},
                        {90, -1, 0}, {255, -1, 0}};
  const u32 advance = kStaging;
  for (const Cell& c : cases) {
    set(advance, 0xAAAA);
    // The module returns an unsigned word, so the cast turns 0xFFFFFFFF into the table's -1. The
    // 0xAAAA stored first keeps an advance left by the previous code from passing for this one's.
    EXPECT_EQ(static_cast<int>(call(kSmallCell, {static_cast<u32>(c.code), advance})), c.cell)
        << "code " << c.code;
    if (c.cell >= 0) {
      EXPECT_EQ(word(advance), c.advance) << "code " << c.code;
    }
  }
}

TEST_F(HooksModule, SmallCellAdvancesFollowTheFont) {
  // The digit at index k is the advance of code 32 + k in the first string and of code 61 + k in
  // the second. Index 8 holds 4 and 3, the advances the table above gives for codes 40 and 69.
  const std::string upper = "77776677467687777766778776";
  const std::string lower = "66666566346386666566668766";
  const u32 advance = kStaging;
  for (u32 k = 0; k < 26; k++) {
    call(kSmallCell, {32 + k, advance});
    EXPECT_EQ(word(advance), static_cast<u32>(upper[k] - '0')) << "code " << 32 + k;
    call(kSmallCell, {61 + k, advance});
    EXPECT_EQ(word(advance), static_cast<u32>(lower[k] - '0')) << "code " << 61 + k;
  }
}

// A letter row of six elements; elements 1 to 4 are rewritten from their translation.
class LetterRow : public HooksModule {
 protected:
  // Elements 0 and 5 lie just outside the rewritten range and have values of their own, so a write
  // one element too far on either side shows up in the comparisons.
  std::vector<int> cells_before{3, 10, 11, 12, 13, 4};
  std::vector<int> xs_before{0, 100, 108, 116, 124, 200};

  void stage_row(int size) {
    size_ = size;
    Bytes c, x;
    for (std::size_t e = 0; e < 6; e++) {
      put(c, cells_before[e]);
      put(x, xs_before[e]);
    }
    cells = stage(c);
    xs = stage(x);
    // The key covers only the bytes of elements 1 to 4: 8 bytes from offset 2 for halfwords, 16
    // bytes from offset 4 for words. The same row therefore has a different key in each size, and
    // translate_row() must come after stage_row().
    key = locale::text_key(std::span(c).subspan(static_cast<std::size_t>(size), 4u * size));
  }
  void translate_row(const Bytes& codes) {
    locale::Language language;
    language.by_text.push_back({key, codes});
    install({.active = 1, .built_in = {language}});
  }
  void rewrite() { call(kLetterRow, {cells, xs, static_cast<u32>(size_), 1, 4}); }
  std::vector<int> read(u32 array) {
    std::vector<int> out;
    for (u32 e = 0; e < 6; e++) {
      const u32 at = array + static_cast<u32>(size_) * e;
      out.push_back(size_ == 4 ? static_cast<int>(word(at)) : half(at));
    }
    return out;
  }

  u32 cells = 0;
  u32 xs = 0;
  std::uint64_t key = 0;

 private:
  void put(Bytes& out, int value) {
    for (int i = 0; i < size_; i++) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
  }
  int size_ = 2;
};

TEST_F(LetterRow, ARowIsSpelledFromTheTranslation) {
  for (const int size : {2, 4}) {
    stage_row(size);
    // Cells 10, 36 and 44: a letter before a narrow one advances 6, a narrow one 5, others 8.
    translate_row({32, 61, 69, 16, 0});
    rewrite();
    // Positions start at the row's own 100. Code 32 advances 8 to 108; code 61 stands before the
    // narrow 69 and advances 6 to 114. Code 16 has no cell, so the fourth element repeats cell 44
    // at 114 instead of keeping its old letter.
    EXPECT_EQ(read(cells), (std::vector<int>{3, 10, 36, 44, 44, 4})) << "size " << size;
    EXPECT_EQ(read(xs), (std::vector<int>{0, 100, 108, 114, 114, 200})) << "size " << size;
  }
}

TEST_F(LetterRow, AShortTranslationRepeatsItsLastCellAndPosition) {
  stage_row(2);
  // The leading 16 moves the position on by 8, from 100 to 108, without taking an element. Code 32
  // is then the only letter, and the three elements left over are stacked on it.
  translate_row({16, 32, 0});
  rewrite();
  EXPECT_EQ(read(cells), (std::vector<int>{3, 10, 10, 10, 10, 4}));
  EXPECT_EQ(read(xs), (std::vector<int>{0, 108, 108, 108, 108, 200}));
}

TEST_F(LetterRow, ARowThatDoesNotFitIsLeftAlone) {
  const Bytes cases[] = {
      {32, 90, 0},              // a code without a cell
      {32, 33, 34, 35, 36, 0},  // more letters than elements
      {16, 16, 0},              // no letter
      {0},
  };
  for (const Bytes& codes : cases) {
    stage_row(2);
    translate_row(codes);
    rewrite();
    EXPECT_EQ(read(cells), cells_before);
    EXPECT_EQ(read(xs), xs_before);
  }
}

TEST_F(LetterRow, NothingChangesWithoutTheActiveLanguage) {
  stage_row(2);
  translate_row({32, 0});
  set_language(0);
  rewrite();
  EXPECT_EQ(read(cells), cells_before);
}

// A menu resource: a u16 offset per entry from byte 4; an entry is an s16 part count, two
// bytes, then 28-byte parts. Parts carry a pattern so copies can be told apart.
struct MenuPart {
  std::int16_t x = 0;
  std::int16_t y = 0;
  // Byte i of the part is fill + i outside the position bytes 8 to 11, so byte 0 alone tells which
  // part a copy came from.
  std::uint8_t fill = 0;
};

// Builds a resource on the host. Entries that were not set point at one shared entry with a part
// count of 0, so no offset in the table leads outside the data.
class MenuResource {
 public:
  static constexpr u32 kEntries = 340;

  void entry(u32 n, std::vector<MenuPart> parts) { entries_[n] = std::move(parts); }
  // The bytes of an entry as they are built, for its key.
  static Bytes entry_bytes(const std::vector<MenuPart>& parts) {
    // The 0xEE bytes are hashed into the text key along with the count and the parts, so a hook
    // finds a translation only when it hashes the entry from its first byte.
    Bytes out{static_cast<std::uint8_t>(parts.size()), static_cast<std::uint8_t>(parts.size() >> 8),
              0xEE, 0xEE};
    for (const MenuPart& p : parts) {
      Bytes part(28);
      for (std::size_t i = 0; i < 28; i++) part[i] = static_cast<std::uint8_t>(p.fill + i);
      part[8] = static_cast<std::uint8_t>(p.x);
      part[9] = static_cast<std::uint8_t>(p.x >> 8);
      part[10] = static_cast<std::uint8_t>(p.y);
      part[11] = static_cast<std::uint8_t>(p.y >> 8);
      out.insert(out.end(), part.begin(), part.end());
    }
    return out;
  }
  Bytes build() const {
    // 4 bytes of header, 680 of offsets and 4 zero bytes make 688. The last four, at offset 684,
    // are the shared empty entry.
    Bytes out(4 + 2 * kEntries + 4, 0);
    const auto empty = static_cast<std::uint16_t>(4 + 2 * kEntries);
    for (u32 n = 0; n < kEntries; n++) set_offset(out, n, empty);
    for (const auto& [n, parts] : entries_) {
      // The offset is taken before the entry is appended, so it is that of the entry's first byte.
      // Offsets are 16 bits wide, so entries have to start below 64 KiB.
      set_offset(out, n, static_cast<std::uint16_t>(out.size()));
      const Bytes bytes = entry_bytes(parts);
      out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
  }
  static u32 offset_of(const Bytes& resource, u32 n) {
    return resource[4 + 2 * n] | resource[5 + 2 * n] << 8;
  }

 private:
  static void set_offset(Bytes& out, u32 n, std::uint16_t offset) {
    out[4 + 2 * n] = static_cast<std::uint8_t>(offset);
    out[5 + 2 * n] = static_cast<std::uint8_t>(offset >> 8);
  }
  std::map<u32, std::vector<MenuPart>> entries_;
};

// A menu resource in module memory, with translations of its entries by their text keys.
class Menu : public HooksModule {
 protected:
  using Translations = std::vector<std::pair<std::vector<MenuPart>, Bytes>>;

  // The parts must equal those given to the menu's entry, since the key is hashed from them.
  // Entries with equal parts share one key and so one translation.
  void translate(const Translations& entries) {
    locale::Language language;
    for (const auto& [parts, codes] : entries) {
      language.by_text.push_back({locale::text_key(MenuResource::entry_bytes(parts)), codes});
    }
    install({.active = 1, .built_in = {language}});
  }
  // Builds and stages the resource afresh, so a second run of a hook starts from unchanged
  // entries. It has to come before entry(), which takes its offsets from bytes_ and would find
  // that empty.
  u32 load() {
    bytes_ = menu.build();
    resource = stage(bytes_);
    return resource;
  }
  u32 entry(u32 n) { return resource + MenuResource::offset_of(bytes_, n); }

  MenuResource menu;
  u32 resource = 0;

 private:
  Bytes bytes_;
};

class MenuWords : public Menu {
 protected:
  // Cells 10 and 44 (codes 32 and 69) and 11 (code 33), each with one part.
  void SetUp() override {
    Menu::SetUp();
    // A letter's picture is the menu entry with the number of its cell, and the fill is set to the
    // same number. Byte 0 of a copied part thus names the cell it came from.
    for (const u32 cell : {10u, 11u, 44u})
      menu.entry(cell, {{0, 0, static_cast<std::uint8_t>(cell)}});
  }
  u32 part(u32 n, u32 k) { return entry(n) + 4 + 28 * k; }
  // The part's pattern byte (byte 0) and position.
  std::tuple<int, int, int> shown(u32 n, u32 k) {
    return {byte(part(n, k)), shalf(part(n, k) + 8), shalf(part(n, k) + 10)};
  }
};

TEST_F(MenuWords, AWordIsRespelledFromTheSmallFontRightAligned) {
  // The first of the two rightmost parts anchors the word.
  const std::vector<MenuPart> word{
      {100, 40, 0x60}, {150, 41, 0x70}, {150, 42, 0x80}, {90, 43, 0x90}};
  menu.entry(230, word);
  translate({{word, {32, 33, 0}}});
  call(kMenuWords, {load()});
  EXPECT_EQ(shalf(entry(230)), 2);
  // Width 7 + 7: the word starts at 150 - 14 + 6.
  EXPECT_EQ(shown(230, 0), std::make_tuple(10, 142, 40));
  EXPECT_EQ(shown(230, 1), std::make_tuple(11, 149, 40));
  EXPECT_EQ(bytes(part(230, 0) + 12, 16), bytes(part(10, 0) + 12, 16)) << "the cell's part";
}

TEST_F(MenuWords, OnlyALetterBeforeANarrowOneIsSpacedCloser) {
  const std::vector<MenuPart> word{{100, 40, 0x60}, {100, 41, 0x70}, {100, 42, 0x80}};
  menu.entry(248, word);
  // Code 69 advances 3 and code 32 advances 7. A narrow letter before another narrow one keeps its
  // full advance, so the word starts at 100 - 13 + 6 = 93 and goes on at 96 and 99.
  translate({{word, {69, 69, 32, 0}}});
  call(kMenuWords, {load()});
  // Widths 3 + 3 + 7: no letter is taken closer.
  EXPECT_EQ(shown(248, 0), std::make_tuple(44, 93, 40));
  EXPECT_EQ(shown(248, 1), std::make_tuple(44, 96, 40));
  EXPECT_EQ(shown(248, 2), std::make_tuple(10, 99, 40));
}

TEST_F(MenuWords, TheMarkerKeepsTheRightHandPart) {
  const std::vector<MenuPart> word{{100, 50, 0x60}, {140, 51, 0x70}, {140, 52, 0x80}};
  menu.entry(222, word);
  // Code 90 has no cell; as the last code here it asks for the anchor part to be kept after the
  // letters. The anchor is part 1, whose place the second letter takes, so its bytes have to be
  // saved before the letters are written.
  translate({{word, {32, 69, 90, 0}}});
  call(kMenuWords, {load()});
  EXPECT_EQ(shalf(entry(222)), 3);
  // Width (7 - 2) + 3 ends at the anchor's x.
  EXPECT_EQ(shown(222, 0), std::make_tuple(10, 132, 50));
  // The first letter starts at 140 - 8 = 132 and this one follows 5 later. The 6 added to the
  // start of the words in the tests above is absent when the anchor stays.
  EXPECT_EQ(shown(222, 1), std::make_tuple(44, 137, 50));
  EXPECT_EQ(shown(222, 2), std::make_tuple(0x70, 140, 51));
  EXPECT_EQ(byte(part(222, 2) + 27), 0x70 + 27) << "the whole anchor part";
}

TEST_F(MenuWords, AWordThatDoesNotFitIsLeftAlone) {
  const std::vector<MenuPart> two{{100, 50, 0x60}, {110, 50, 0x70}};
  std::vector<MenuPart> thirteen;
  for (std::int16_t k = 0; k < 13; k++)
    thirteen.push_back({static_cast<std::int16_t>(10 * k), 0, 0x20});
  // The entries with two parts are equal and so share a key. One translation reaches them all, and
  // the three installs below try one that is too long, an empty one and one that cannot be
  // spelled.
  menu.entry(224, two);  // longer than its parts
  menu.entry(225, two);  // empty
  menu.entry(226, two);  // a letter without a cell
  menu.entry(227, thirteen);
  menu.entry(221, two);  // outside the words
  menu.entry(249, two);
  translate({{two, {32, 33, 32, 0}}});
  const Bytes before = menu.build();
  call(kMenuWords, {load()});
  EXPECT_EQ(bytes(resource, before.size()), before);

  // One letter would fit into thirteen parts, so it is the part count itself that makes the hook
  // leave this entry alone.
  translate({{two, {0}}, {thirteen, {32, 0}}});
  call(kMenuWords, {load()});
  EXPECT_EQ(bytes(resource, before.size()), before);
  translate({{two, {32, 60, 0}}});
  call(kMenuWords, {load()});
  EXPECT_EQ(bytes(resource, before.size()), before);
}

// Labels: the game's font has full-width glyphs (3 halfwords) for codes 64 and up and narrow
// ones (2 halfwords) below; every glyph differs.
class MenuLabels : public Menu {
 protected:
  // A halfword of a part's pattern: bytes fill + i and fill + i + 1.
  static int kept(int fill, int i) { return (fill + i) | (fill + i + 1) << 8; }

  void SetUp() override {
    Menu::SetUp();
    set_half(kMaxWidth, 1024);
    set_half(kMaxHeight, 512);
    // Glyphs start at code 32 and the first 32 of them are narrow, so codes 32 to 63 take 2
    // halfwords and 64 to 127 take 3, the rule render() repeats.
    font.first_one_byte = 32;
    font.narrow_one_byte = 32;
    for (u32 g = 0; g < 96; g++) {
      for (u32 i = 0; i < 22; i++)
        font.glyphs.push_back(static_cast<std::uint8_t>(g * 37 + i * 11 + (i >> 1)));
    }
    install_game_font(font);
  }

  // A label of the given codes, as window lines draw it into the 62-halfword work image.
  GlyphImage render(const std::string& codes) {
    GlyphImage image(62, 13);
    std::size_t x = 0;
    for (const char c : codes) {
      const auto code = static_cast<std::uint8_t>(c);
      Glyph glyph;
      std::copy_n(font.glyphs.begin() + 22 * (code - 32), 22, glyph.begin());
      draw_glyph_reference(glyph, image, x, 0);
      x += code < 64 ? 2 : 3;
    }
    return image;
  }
  // Video memory's halfwords at (448 + column, 256 + row), m a line, 13 lines.
  std::vector<std::uint16_t> vram(u32 column, u32 row, u32 m) {
    const auto pixels = gpu.core().pixels.deref();
    std::vector<std::uint16_t> out;
    for (u32 y = 0; y < 13; y++) {
      for (u32 x = 0; x < m; x++) out.push_back(pixels[(256 + row + y) * 1024 + 448 + column + x]);
    }
    return out;
  }
  static std::vector<std::uint16_t> packed(const GlyphImage& image, u32 m) {
    std::vector<std::uint16_t> out;
    for (u32 y = 0; y < 13; y++) {
      for (u32 x = 0; x < m; x++) out.push_back(image.halfwords[y * 62 + x]);
    }
    return out;
  }
  void translate(const std::vector<std::pair<std::vector<MenuPart>, std::string>>& labels) {
    Translations texts;
    for (const auto& [parts, codes] : labels) texts.push_back({parts, locale::game_text(codes)});
    Menu::translate(texts);
  }
  std::vector<int> label_part(u32 n) {
    std::vector<int> out;
    for (u32 h = 0; h < 28; h += 2)
      out.push_back(h == 8 || h == 10 ? shalf(entry(n) + 4 + h) : half(entry(n) + 4 + h));
    return out;
  }
  std::vector<u32> used_blocks() {
    auto memory = module.memory();
    return heap_test::used_blocks(memory);
  }

  locale::Font font;
};

TEST_F(MenuLabels, ALabelBecomesItsPictureInVideoMemory) {
  const std::vector<MenuPart> save{{60, 30, 0x10}, {48, 34, 0x20}, {70, 31, 0x30}};
  const std::vector<MenuPart> load_label{{80, 60, 0x40}};
  menu.entry(291, save);
  menu.entry(300, load_label);
  const std::string first = "!0@@A";  // 2 + 2 + 3 + 3 + 3 halfwords: 52 pixels
  const std::string second = "1234";  // 32 pixels
  translate({{save, first}, {load_label, second}});
  call(kMenuLabels, {load()});

  EXPECT_EQ(vram(0, 0, 13), packed(render(first), 13));
  EXPECT_EQ(vram(13, 0, 8), packed(render(second), 8));
  EXPECT_EQ(shalf(entry(291)), 1);
  // The x of 48 is the smallest of the three parts', and y is 30 - 2, two above the topmost. Bytes
  // 12 to 15 stay as the first part had them. The first value is the picture's column in pixels,
  // four to a halfword.
  const std::vector<int> expected{4 * 0,          0, 52, 13,  48,  28,  kept(0x10, 12),
                                  kept(0x10, 14), 0, 0,  465, 448, 256, 0};
  EXPECT_EQ(label_part(291), expected);
  const std::vector<int> second_part{4 * 13,         0, 32, 13,  80,  58,  kept(0x40, 12),
                                     kept(0x40, 14), 0, 0,  465, 448, 256, 0};
  EXPECT_EQ(label_part(300), second_part);
  EXPECT_TRUE(used_blocks().empty()) << "the work image is freed";
}

TEST_F(MenuLabels, ALabelThatWouldFillTheRowStartsANewOne) {
  const std::string labels[] = {std::string(19, '@') + "!@", "!", std::string(19, '@') + "!", "!"};
  std::vector<std::pair<std::vector<MenuPart>, std::string>> translations;
  for (u32 k = 0; k < 4; k++) {
    const std::vector<MenuPart> parts{{static_cast<std::int16_t>(10 * k), 20, 0x10}};
    menu.entry(291 + k, parts);
    translations.push_back({parts, labels[k]});
  }
  translate(translations);
  call(kMenuLabels, {load()});
  const std::pair<int, int> placed[] = {{0, 0}, {0, 13}, {2, 13}, {61, 13}};
  for (u32 k = 0; k < 4; k++) {
    EXPECT_EQ(label_part(291 + k)[0], 4 * placed[k].first) << "label " << k;
    EXPECT_EQ(label_part(291 + k)[1], placed[k].second) << "label " << k;
  }
  EXPECT_EQ(vram(0, 13, 2), packed(render("!"), 2)) << "62 + 2 = 64 went to the next row";
  EXPECT_EQ(vram(61, 13, 2), packed(render("!"), 2)) << "61 + 2 = 63 still fits";
}

TEST_F(MenuLabels, TheAreaEndsAfterNineteenRows) {
  // One label a row: 16 narrow glyphs are 32 halfwords.
  std::vector<std::pair<std::vector<MenuPart>, std::string>> labels;
  // Two labels of 32 halfwords would end at 64, so each starts a row of its own. Nineteen rows of
  // 13 lines use 247 of the 256 lines, and entries 291 to 309 get them.
  for (u32 n = 291; n <= 311; n++) {
    const std::vector<MenuPart> parts{
        {static_cast<std::int16_t>(n), 20, static_cast<std::uint8_t>(n)}};
    menu.entry(n, parts);
    labels.push_back({parts, std::string(16, '!')});
  }
  translate(labels);
  const Bytes before = menu.build();
  call(kMenuLabels, {load()});
  for (u32 n = 291; n < 310; n++) EXPECT_EQ(label_part(n)[1], static_cast<int>(13 * (n - 291)));
  for (const u32 n : {310u, 311u}) {
    const u32 offset = MenuResource::offset_of(before, n);
    EXPECT_EQ(bytes(entry(n), 32), Bytes(before.begin() + offset, before.begin() + offset + 32))
        << "entry " << n << ": the twentieth row would end below line 255, and the hook stops";
  }
  EXPECT_TRUE(used_blocks().empty());
}

TEST_F(MenuLabels, EntriesWithoutPixelsOrOutsideTheLabelsAreLeftAlone) {
  const std::vector<MenuPart> control_only{{10, 20, 0x10}};
  // Nine parts are too many for a label, although the single glyph of its text would fit.
  const std::vector<MenuPart> many_parts(9, MenuPart{40, 20, 0x30});
  const std::vector<MenuPart> other{{50, 20, 0x40}};
  menu.entry(291, control_only);
  menu.entry(293, many_parts);
  menu.entry(290, other);
  menu.entry(330, other);
  translate({{control_only, "\x01"}, {many_parts, "!"}, {other, "!"}});
  const Bytes before = menu.build();
  call(kMenuLabels, {load()});
  EXPECT_EQ(bytes(resource, before.size()), before);
}

TEST_F(MenuLabels, ALabelWiderThanTheWorkImageIsLeftAlone) {
  const std::vector<MenuPart> label{{10, 20, 0x10}};
  menu.entry(291, label);
  translate({{label, std::string(19, '@') + "!@"}});
  call(kMenuLabels, {load()});
  EXPECT_EQ(label_part(291)[2], 4 * 62) << "a line as wide as the work image";
  // A line that claims one halfword more than a row of the image holds.
  set(kClaimedExtraWidth, 1);
  const Bytes before = menu.build();
  call(kMenuLabels, {load()});
  EXPECT_EQ(bytes(resource, before.size()), before);
}

TEST_F(MenuLabels, WithoutRoomForTheWorkImageTheLabelsStay) {
  const std::vector<MenuPart> label{{10, 20, 0x10}};
  menu.entry(291, label);
  translate({{label, "!"}});
  // All of the heap but 1 KiB.
  ASSERT_NE(call(kHeapAlloc, {0x801FC000 - game_globals::heap_boot_first_block - 8 - 8 - 1024, 0}),
            0u);
  // The work image takes 62 * 13 halfwords, 1612 bytes, and the 1024 that are left cannot hold it.
  const Bytes before = menu.build();
  // With quiet failures on, the failed allocation dispatches nothing; with them off it dispatches
  // the error once and the call still comes back. In both cases the labels must keep their parts.
  call(kSetQuietFailures, {1});
  call(kMenuLabels, {load()});
  EXPECT_EQ(bytes(resource, before.size()), before);
  EXPECT_EQ(word(kDispatchCount), 0u);
  call(kSetQuietFailures, {0});
  call(kMenuLabels, {load()});
  EXPECT_EQ(bytes(resource, before.size()), before);
  EXPECT_EQ(word(kDispatchCount), 1u);
  EXPECT_EQ(word(kDispatchCode), 130u) << "the heap's fatal error";
}

TEST_F(MenuLabels, NothingHappensWithoutTheActiveLanguage) {
  const std::vector<MenuPart> label{{10, 20, 0x10}};
  menu.entry(291, label);
  translate({{label, "!"}});
  set_language(0);
  const Bytes before = menu.build();
  call(kMenuLabels, {load()});
  EXPECT_EQ(bytes(resource, before.size()), before);
  call(kMenuLabels, {0});
  EXPECT_EQ(gpu.core().pixels.deref()[256 * 1024 + 448], 0);
}

}  // namespace
}  // namespace menu_text_test
}  // namespace hooks_test
