// The picture of a two-row subtitle drawn from the game's font in game memory, in English and
// in Japanese; a console frame is 1/59.94 s, and a draw aims under a hundredth of it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "qel_core/text/locale/package.h"
#include "qel_core/text/subtitles/picture.h"
#include "qel_testkit/game_memory/module_memory.h"

namespace {

namespace subtitles = qel_core::subtitles;
using qel_core::locale::Language;

constexpr std::uint32_t kFont = 0x80100000;
constexpr std::uint32_t kBlock = 0x20010000;
constexpr std::uint32_t kJapaneseFont = 0x20010100;

// Holds one subtitle in each language and the game memory it is drawn from. The timing and text
// lines share the key 1.4.1, which ties them together.
struct Drawn {
  std::string timings = "1.4.1 3 54\n";
  std::string english = "1.4.1 The wind turns over the lake,{n}and the bells answer it.\n";
  std::string japanese = "1.4.1 あいうえおかきくけこさしすせそ{n}たちつてとなにぬねのはひふへほ\n";
  std::string codes;
  subtitles::Subtitles set;
  qel_testkit::game_memory::ModuleMemory memory;

  Drawn() {
    // Thirty kana, fifteen for each row of the Japanese text. Each gets the next code from 0xF800,
    // so the first line of the table is "あ F800" and the last code is 0xF81D.
    const std::u32string kana = U"あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほ";
    for (std::size_t k = 0; k < kana.size(); k++) {
      char line[32];
      const char32_t c = kana[k];
      // Three bytes of UTF-8: the kana are all in U+3040 to U+30FF.
      std::snprintf(line, sizeof line, "%c%c%c %04X\n", static_cast<char>(0xE0 | (c >> 12)),
                    static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F)), static_cast<unsigned>(0xF800 + k));
      codes += line;
    }
    subtitles::Files files;
    files.timings = timings;
    // Every language gets the English text first, then the Japanese slot is replaced; the order
    // matters.
    for (auto& text : files.texts) text = english;
    files.texts[static_cast<std::size_t>(Language::Japanese)] = japanese;
    files.japanese_font = codes;
    set = *subtitles::build(files);
    // A 16-byte header, then 0x83 glyphs of 22 bytes, one for each one-byte code from 0x10 to
    // 0x92. The header is zeroed before its fields are set because only their low bytes are
    // written.
    std::vector<std::uint8_t> font(16 + 0x83 * 22, 0x5A);
    for (std::size_t k = 0; k < 16; k++) font[k] = 0;
    font[2] = 16, font[4] = 0x93, font[12] = 0x10;
    memory.put(kFont, font);
    memory.put_u32(qel_core::locale::kTextFont, kFont);
    std::vector<std::uint8_t> japanese_font(16 + 256 * 22, 0xA5);
    for (std::size_t k = 0; k < 16; k++) japanese_font[k] = 0;
    // The lead byte 0xF8 here must agree with the 0xF800 codes given to the kana above, and the
    // 256 glyphs fill one page.
    japanese_font[2] = 16, japanese_font[4] = 0xF8, japanese_font[12] = 0x10;
    memory.put(kJapaneseFont, japanese_font);
    // The Japanese font is reached in two steps: kJapaneseBlock holds the block's address, and the
    // block holds the font's address and then its size, 5,648 bytes.
    memory.put_u32(kBlock, kJapaneseFont);
    memory.put_u32(kBlock + 4, static_cast<std::uint32_t>(japanese_font.size()));
    memory.put_u32(qel_core::locale::kJapaneseBlock, kBlock);
  }
};

// Texts, fonts and memory are prepared before the loop, so only the drawing is timed. `at` throws
// if the build yielded no line.
void draw(benchmark::State& state, Language language) {
  Drawn drawn;
  const subtitles::Line line = drawn.set.lines.at(0);
  for (auto _ : state) {
    auto picture = subtitles::draw(drawn.set, drawn.memory.memory(), line, language);
    if (!picture) state.SkipWithError("no picture");
    benchmark::DoNotOptimize(picture);
  }
}

void BM_DrawTwoRows(benchmark::State& state) { draw(state, Language::English); }
void BM_DrawTwoRowsJapanese(benchmark::State& state) { draw(state, Language::Japanese); }

}  // namespace

BENCHMARK(BM_DrawTwoRows);
BENCHMARK(BM_DrawTwoRowsJapanese);
