// The runtime's subtitle over a synthetic set and a movie the game plays: the line follows the
// movie frame and the disc in the drive, and a language change draws the line in that
// language's font, the Japanese one once its pending installation has run.
#include <gtest/gtest.h>

#include "fakes.h"
#include "qel_core/runtime/runtime.h"
#include "qel_core/text/subtitles/picture.h"
#include "text/tests/subtitles/synthetic.h"

namespace subtitle_test {
namespace {

namespace subtitles = qel_core::subtitles;
namespace testing = subtitles::testing;
namespace runtime = qel_core::runtime;
using qel_core::locale::Language;
using runtime::testing::FakeCd;
using runtime::testing::FakeModule;
using subtitles::Line;

// These tests run a runtime over a fake module and drive, and ask it for the subtitle after each
// change of movie frame, disc or language. `tables()` builds the synthetic set once, `readers()`
// gives the runtime access to it through two callbacks, and `Playing` ties these together for one
// test. A test places a movie frame in memory and calls `run_frame()` so that the guest reports
// its mode; until then no line is found. After that, changes to memory, disc or language show up
// without another frame being run.
const subtitles::Subtitles& tables() {
  static const testing::SyntheticSet files = [] {
    // Each timing gives a line's name, first frame and end frame: 1.4.2 over 65 to 86 comes back
    // below as `Line{1, 4, 2, 65, 86}`.
    testing::SyntheticSet set = testing::SyntheticSet::with_timings("1.4.1 3 54\n1.4.2 65 86\n");
    set.texts[0] = "1.4.1 Hello\n1.4.2 The lake{n}wakes\n";
    set.texts[6] = "1.4.1 あ\n1.4.2 い{n}漢\n";
    set.japanese_font = "あ 10\nい 70\n漢 F801\n";
    return set;
  }();
  static const subtitles::Subtitles set = *subtitles::build(files.files());
  return set;
}

runtime::GameReaders readers() {
  runtime::GameReaders readers;
  readers.subtitle_line = [](qel_core::memory::GameMemory& memory, std::uint32_t announced,
                             std::uint32_t mode, std::uint8_t disc) -> std::optional<Line> {
    // A zero `announced` becomes an absent mode, so the number in `mode` is not taken for one the
    // game reported.
    const Line* line = tables().line(memory, announced ? std::optional(mode) : std::nullopt, disc);
    return line ? std::optional(*line) : std::nullopt;
  };
  readers.subtitle_picture = [](qel_core::memory::GameMemory& memory, const Line& line,
                                std::uint8_t language) {
    return subtitles::draw(tables(), memory, line, static_cast<Language>(language));
  };
  return readers;
}

// The installer captures `this`, so a `Playing` must stay where it was built. `game` is declared
// after `module` and is therefore destroyed before it.
struct Playing {
  FakeModule module;
  FakeCd* drive = nullptr;
  std::optional<runtime::Runtime<FakeModule>> game;
  int installs = 0;

  Playing() {
    runtime::Devices devices;
    auto cd = std::make_unique<FakeCd>();
    // The raw pointer is taken before ownership moves to the runtime, so that a test can still
    // swap the disc.
    drive = cd.get();
    drive->in_drive = 1;
    devices.cd = std::move(cd);
    module.then(0, [](FakeModule::Guest& g) {
      g.call("mode", {6});
      g.yield(1);
    });
    game.emplace(module, std::move(devices), readers());
    testing::put_game_font(module.state->mapping);
    game->prepare_japanese(
        [this](runtime::Runtime<FakeModule>&) -> std::expected<void, std::string> {
          // The count lets a test tell that installation waits for the first Japanese picture and
          // is not run for an English one.
          installs += 1;
          testing::put_japanese_font(module.state->mapping);
          return {};
        });
  }
  void show(std::int32_t frame) { testing::put_mode_movie(module.state->mapping, 4, frame); }
  std::optional<std::string> line() {
    const auto shown = game->subtitle().line;
    return shown ? std::optional(shown->name()) : std::nullopt;
  }
};

TEST(RuntimeSubtitle, FollowsTheFrameOfTheMovieTheGamePlays) {
  Playing p;
  p.show(40);
  EXPECT_EQ(p.line(), std::nullopt) << "no mode reported yet";
  ASSERT_TRUE(p.game->run_frame());
  EXPECT_EQ(p.line(), "1.4.1");
  EXPECT_EQ(p.game->subtitle().language, 0);
  // Frame 54 is the end given for 1.4.1 and already shows nothing, so the end frame is exclusive.
  p.show(54);
  EXPECT_EQ(p.line(), std::nullopt);
  EXPECT_EQ(p.game->subtitle(), runtime::Subtitle{});
  p.show(70);
  EXPECT_EQ(p.line(), "1.4.2");
  // The game has changed to disc 2, whose movie 4 has no lines here.
  p.drive->in_drive = 2;
  EXPECT_EQ(p.line(), std::nullopt);
}

TEST(RuntimeSubtitle, ALanguageChangeGivesThePictureInThatLanguagesFont) {
  Playing p;
  p.show(70);
  ASSERT_TRUE(p.game->run_frame());
  const runtime::Subtitle english = p.game->subtitle();
  ASSERT_EQ(english.line, (Line{1, 4, 2, 65, 86}));
  const auto drawn = p.game->subtitle_picture(english);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(drawn->height, 27u);
  EXPECT_EQ(drawn, subtitles::draw(tables(), p.game->memory(), *english.line, Language::English));
  EXPECT_EQ(p.installs, 0) << "English needs no Japanese data";

  p.game->services().language = static_cast<std::uint8_t>(Language::Japanese);
  const runtime::Subtitle japanese = p.game->subtitle();
  EXPECT_EQ(japanese.line, english.line);
  // The line is the same, so only the language sets the two subtitles apart.
  EXPECT_NE(japanese, english);
  const auto kanji = p.game->subtitle_picture(japanese);
  EXPECT_EQ(p.installs, 1);
  // The text of 1.4.2 breaks at {n} into two rows of one glyph each: the font list maps the first
  // to 70 and the second to F801, both hexadecimal.
  const std::vector<subtitles::GlyphRow> rows{{{12, testing::glyph_rows(0x70, true)}},
                                              {{8, testing::glyph_rows(0xF801, true)}}};
  EXPECT_EQ(kanji, subtitles::picture(rows));
  EXPECT_NE(kanji, drawn);
  EXPECT_EQ(p.game->subtitle_picture(runtime::Subtitle{}), std::nullopt);
}

TEST(RuntimeSubtitle, HasNoJapanesePictureWithoutTheJapaneseData) {
  Playing p;
  // This replaces the installer that `Playing` registered, so the Japanese font is never put in
  // memory.
  p.game->prepare_japanese(nullptr);
  p.show(70);
  ASSERT_TRUE(p.game->run_frame());
  const runtime::Subtitle shown{p.game->subtitle().line,
                                static_cast<std::uint8_t>(Language::Japanese)};
  EXPECT_EQ(p.game->subtitle_picture(shown), std::nullopt);
}

}  // namespace
}  // namespace subtitle_test
