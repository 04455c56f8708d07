// The game readers that boot plugs into the runtime, over synthetic game memory.
#include <gtest/gtest.h>

#include <vector>

#include "movie/global_addresses.h"
#include "qel_core/text/locale/package.h"
#include "qel_game/boot.h"
#include "qel_testkit/bios_image.h"
#include "qel_testkit/game_memory/records.h"

namespace qel_game::boot {
namespace {

namespace kit = qel_testkit::game_memory;

// The second argument is 0 until a mode has been reported, and the third is the mode's number.
// Each reader called here is asked again with 0 over the same memory, so its false or empty answer
// comes from that argument and not from missing data.
TEST(DefaultReaders, AnswerFromGameMemoryForTheAnnouncedMode) {
  const qel_core::runtime::GameReaders readers = BootParts::default_readers();
  ASSERT_TRUE(readers.file_screen && readers.page_counted_out && readers.walking &&
              readers.dialogue_prompt && readers.install_kanji_font);
  kit::ModuleMemory m;
  auto& memory = m.memory();
  kit::put_field(m);
  m.put_u32(kit::globals::kFieldPlayerControlPolled, 1);
  const kit::FieldActor actors[] = {{.resume_pc = 0x0010}};
  kit::put_field_actors(m, kit::kFreeRam, actors);
  // The script is placed at offset 0x0010, the same value as the actor's resume_pc, so the two
  // must change together.
  const std::vector<std::uint8_t> parked = {0x26, 0, 0, 0x31, 0x20, 0, 0x18, 0, 0x01, 0x13, 0};
  kit::put_event_script(m, kit::kFreeRam + 0x40000, 0x0010, parked);

  EXPECT_TRUE(readers.walking(memory, 1, 1));
  EXPECT_FALSE(readers.walking(memory, 0, 1)) << "no mode reported yet";
  EXPECT_FALSE(readers.walking(memory, 1, 2));
  EXPECT_TRUE(readers.page_counted_out(memory, 1, 1));
  EXPECT_FALSE(readers.page_counted_out(memory, 0, 1));

  using Kind = qel_core::dialogue::Prompt::Kind;
  // Only the window at index 1 waits, so the expected prompt shows that the reader looks past the
  // default window at index 0 and takes its 3 from wait_style.
  const kit::DialogueWindow windows[] = {
      {}, {.text_flags = kit::kPageWaits, .wait_style = 3}, {}, {}};
  kit::put_dialogue_windows(m, windows);
  EXPECT_EQ(readers.dialogue_prompt(memory, 1, 1), (qel_core::dialogue::Prompt{Kind::Waiting, 3}));
  EXPECT_EQ(readers.dialogue_prompt(memory, 0, 1), qel_core::dialogue::Prompt{});

  EXPECT_FALSE(readers.file_screen(memory, 1, 5));
  kit::put_menu_state(m, kit::kFreeRam + 0x80000, {.file_screen = true});
  EXPECT_TRUE(readers.file_screen(memory, 1, 5));
  m.put_u8(kit::globals::kMenuStateDebugStart, 1);
  EXPECT_TRUE(readers.file_screen(memory, 1, 5));
  EXPECT_FALSE(readers.file_screen(memory, 0, 5)) << "before a mode, menu mode is not known";
}

// Installing gives an expected that holds an optional id, hence two checks before the double
// dereference. The word at 0x20000004 then holds the active language: the switch to 3 writes it,
// and the switch to 7 leaves 3 in place.
TEST(DefaultReaders, InstallTheTranslationsAndSwitchTheirLanguage) {
  const qel_core::runtime::GameReaders readers = BootParts::default_readers();
  ASSERT_TRUE(readers.install_locale && readers.activate_locale);
  kit::ModuleMemory m;
  const auto installed = readers.install_locale(m.memory());
  ASSERT_TRUE(installed) << installed.error();
  ASSERT_TRUE(installed->has_value());
  EXPECT_EQ(**installed, qel_core::locale::image()->id);
  EXPECT_EQ(*m.memory().read_u32(0x20000000), 0x32434C51u);
  readers.activate_locale(m.memory(), 3);
  EXPECT_EQ(*m.memory().read_u32(0x20000004), 3u);
  readers.activate_locale(m.memory(), 7);
  EXPECT_EQ(*m.memory().read_u32(0x20000004), 3u) << "no language has number 7";
}

TEST(DefaultReaders, ShowNoSubtitlesWithTheShippedEmptySet) {
  const qel_core::runtime::GameReaders readers = BootParts::default_readers();
  ASSERT_TRUE(readers.subtitle_line && readers.subtitle_text && readers.subtitle_picture);
  kit::ModuleMemory m;
  // The movie mode's player at frame 65 of movie 4 of directory (24, 1).
  m.put_u8(game_globals::movie_player_state, 1);
  m.put_u32(game_globals::movie_frame_callback, 0x800768D8);
  m.put_u32(game_globals::movie_shown_frame, 65);
  m.put_u16(game_globals::movie_file, 4);
  m.put_u32(game_globals::movie_saved_directory, 24);
  m.put_u32(game_globals::movie_saved_index, 1);
  EXPECT_EQ(readers.subtitle_line(m.memory(), 1, 6, 1), std::nullopt);
  // With no line to be had from subtitle_line, one is built by hand to ask the text and picture
  // readers directly.
  const qel_core::subtitles::Line line{1, 4, 2, 65, 86};
  EXPECT_EQ(readers.subtitle_text(line, 0), std::nullopt);
  EXPECT_EQ(readers.subtitle_picture(m.memory(), line, 0), std::nullopt);
}

// The outer result says whether a font went in, and the bool inside whether it was the substitute:
// true without an image, false with a good one.
TEST(DefaultReaders, InstallACheckedKanjiFontOrTheSubstitute) {
  const qel_core::runtime::GameReaders readers = BootParts::default_readers();
  kit::ModuleMemory m;
  const auto substitute = readers.install_kanji_font(m.memory(), std::nullopt);
  ASSERT_TRUE(substitute);
  EXPECT_TRUE(*substitute);
  // The vector's length sets how much is read. These 104,670 bytes start at offset 0x66000
  // (417,792) of the BIOS and end at 522,462, inside an image of 524,288.
  std::vector<std::uint8_t> before(104'670);
  ASSERT_TRUE(m.memory().read(0x1FC66000, before));

  // The length is that of a full BIOS but each byte is 7, so the refusal rests on the contents.
  const std::vector<std::uint8_t> unchecked(524'288, 7);
  const auto refused = readers.install_kanji_font(m.memory(), std::span(unchecked));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(),
            "this file has no Kanji font where a PS1 BIOS keeps it (offset 0x66000): its "
            "full-width space is not blank");
  // The first copy was taken with the substitute installed, so equality shows that a refused image
  // leaves the earlier font in place.
  std::vector<std::uint8_t> after(before.size());
  ASSERT_TRUE(m.memory().read(0x1FC66000, after));
  EXPECT_EQ(after, before);

  const auto image = qel_testkit::good_bios_image();
  const auto bios = readers.install_kanji_font(m.memory(), std::span(image));
  ASSERT_TRUE(bios);
  EXPECT_FALSE(*bios);
  ASSERT_TRUE(m.memory().read(0x1FC66000, after));
  EXPECT_TRUE(std::equal(after.begin(), after.end(), image.begin() + 0x66000));
}

}  // namespace
}  // namespace qel_game::boot
