/*
 * Boots the game from disc images written into temporary folders and checks the outcome: the lines
 * printed, the discs in the drive, the program's memory and the error texts. Boot::run captures
 * standard error around one boot; BootJapanese adds simple hooks for reading and installing the
 * package, while JapaneseEndToEnd goes through the built-in ones and the cache. StandardDisc goes
 * further and runs frames until a given mode, then reads memory back. The table of known discs is
 * shared state: JapaneseEndToEnd and StandardDisc set their own before booting and an empty one
 * when they end.
 */
#include "qel_game/boot.h"

#include <gtest/gtest.h>

#include <map>

#include "disc_fixture.h"
#include "qel_core/devices/cd.h"
#include "qel_core/devices/gpu.h"
#include "qel_core/runtime/presentation.h"
#include "qel_disc/source.h"
#include "qel_testkit/bios_image.h"
#include "qel_testkit/disc/japanese_release.h"
#include "qel_testkit/disc/tessalune_disc.h"

namespace qel_game::testing {
namespace {

using boot::boot;
using boot::boot_source;
using boot::BootOptions;
using boot::BootParts;

constexpr std::uint32_t kKanjiFont = qel_core::memory::kKanjiFontBase;

std::vector<std::uint8_t> memory_at(boot::GameRuntime& runtime, std::uint32_t address,
                                    std::size_t size) {
  std::vector<std::uint8_t> out(size);
  // EXPECT rather than ASSERT, as the function returns a value; a failed read marks the test and
  // lets it go on.
  EXPECT_TRUE(runtime.memory().read(address, out).has_value());
  return out;
}

using qel_testkit::lines_of;

// The drive the booted runtime holds the game's discs in.
const qel_core::devices::cd::Cd& drive_of(boot::Booted& booted) {
  // The cast is to a reference, so a drive of another type throws std::bad_cast instead of giving
  // a null pointer.
  return dynamic_cast<const qel_core::devices::cd::Cd&>(
      *booted.game.runtime().services().devices.cd);
}

class Boot : public ::testing::Test {
 protected:
  // Boots and returns the standard-error lines it printed.
  std::expected<boot::Booted, std::string> run(const fs::path& path,
                                               const BootOptions& options = {},
                                               const BootParts& parts = {}) {
    ::testing::internal::CaptureStderr();
    auto booted = boot(path, options, parts);
    // Each run replaces the lines, so after two boots a test sees those of the second alone.
    printed = lines_of(::testing::internal::GetCapturedStderr());
    return booted;
  }

  Discs discs;
  TempDir images;
  TempDir data;
  // Built from data's path, so data has to be declared above it.
  DataDirectory env{data.path()};
  std::vector<std::string> printed;
};

TEST_F(Boot, UnknownDiscIsRefused) {
  // The number picks the image: in these tests 1 and 2 are the game's discs, 3 and 4 the Japanese
  // discs 1 and 2, and 5 a disc the boot does not know.
  const auto path = discs.put(images.path(), "other.bin", 5);
  const auto booted = run(path);
  ASSERT_FALSE(booted.has_value());
  EXPECT_EQ(booted.error(), "not a known Tessalune disc");
  auto source = qel_disc::source::open_path(path);
  ASSERT_TRUE(source.has_value());
  // boot_source takes an image that is already open; the refusal has to read the same by either
  // way in.
  const auto from_source = boot_source(std::move(*source), {});
  ASSERT_FALSE(from_source.has_value());
  EXPECT_EQ(from_source.error(), "not a known Tessalune disc");
  EXPECT_EQ(run(images / "missing.bin").has_value(), false);
}

TEST_F(Boot, DiscTwoBootsWithDiscOneBesideIt) {
  const auto two = discs.put(images.path(), "Tessalune (Disc 2).bin", 2);
  const auto one = discs.put(images.path(), "Tessalune (Disc 1).bin", 1);
  // This image is neither of the game's discs; the exact list of printed lines below shows that it
  // is passed over without a word.
  discs.put(images.path(), "Other game.bin", 5);
  auto booted = run(two);
  ASSERT_TRUE(booted.has_value()) << booted.error();
  EXPECT_EQ(printed, (std::vector<std::string>{
                         "kanji font: substitute glyphs for save titles (no BIOS image)",
                         "disc 1 beside it: " + one.string()}));
  boot::Game& game = booted->game;
  ASSERT_NE(game.session, nullptr);  // the session owns the runtime from here on
  boot::GameRuntime& runtime = game.runtime();
  EXPECT_EQ(booted->identification.disc->number(), 2u);
  EXPECT_EQ(runtime.services().disc_number, 2u);
  // Both discs are named in disc order, though disc 2 was booted.
  EXPECT_EQ(runtime.identity.disc, "SLUS-27301+SLUS-27302");
  const auto& drive =
      dynamic_cast<const qel_core::devices::cd::Cd&>(*runtime.services().devices.cd);
  EXPECT_EQ(drive.disc_number, 2u);
  EXPECT_TRUE(drive.holds(2));
  EXPECT_TRUE(drive.holds(1));
  EXPECT_EQ(game.paths, (boot::DiscPaths{one, two}));
  // The boot executable's text is in RAM at its load address and kept for resets.
  const auto text = kit::pattern(6000, 2);
  EXPECT_EQ(memory_at(runtime, 0x80010000, text.size()), text);
  ASSERT_TRUE(runtime.boot_executable.has_value());
  EXPECT_EQ(runtime.boot_executable->load_address, 0x80010000u);
  // 1 tells that the substitute glyphs are in use; the BiosImages test sees 0 once the font came
  // from a BIOS image.
  EXPECT_EQ(runtime.services().kanji_font, 1u);
  // The substitute draws the full-width A (glyph 157) and leaves a kanji (glyph 524) blank.
  const auto letter = memory_at(runtime, kKanjiFont + 30 * 157, 30);
  EXPECT_NE(letter, std::vector<std::uint8_t>(30, 0));
  EXPECT_EQ(memory_at(runtime, kKanjiFont + 30 * 524, 30), std::vector<std::uint8_t>(30, 0));
  // With no Japanese image in the folder there is no package to wait for and no reader thread.
  EXPECT_FALSE(runtime.japanese());
  EXPECT_EQ(game.japanese_reader, nullptr);
  EXPECT_GE(game.elapsed().count(), 0);
}

// The other disc's path goes to its own entry, whichever disc boots.
TEST_F(Boot, DiscOneBootsWithDiscTwoBesideIt) {
  const auto one = discs.put(images.path(), "Tessalune (Disc 1).bin", 1);
  const auto two = discs.put(images.path(), "Tessalune (Disc 2).bin", 2);
  auto booted = run(one);
  ASSERT_TRUE(booted.has_value()) << booted.error();
  EXPECT_EQ(printed.back(), "disc 2 beside it: " + two.string());
  EXPECT_TRUE(drive_of(*booted).holds(2));
  EXPECT_EQ(booted->game.paths, (boot::DiscPaths{one, two}));
}

TEST_F(Boot, OneImageAloneAddsNothing) {
  const auto one = discs.put(images.path(), "disc1.bin", 1);
  auto booted = run(one);
  ASSERT_TRUE(booted.has_value()) << booted.error();
  // The single line is the one about the substitute font; a missing disc 2 is not reported.
  EXPECT_EQ(printed.size(), 1u);
  EXPECT_FALSE(drive_of(*booted).holds(2));
  EXPECT_EQ(booted->game.paths, (boot::DiscPaths{one, std::nullopt}));
}

TEST_F(Boot, TheSessionKeepsTheBuiltInSchemaAndABrokenOneStopsTheBoot) {
  const auto one = discs.put(images.path(), "disc1.bin", 1);
  auto booted = run(one);
  ASSERT_TRUE(booted.has_value()) << booted.error();
  const auto schema = booted->game.session->schema();
  ASSERT_TRUE(schema.has_value()) << schema.error();
  EXPECT_EQ((*schema)->globals.at("game_data").address, 0x8006D634u);
  // The array has three elements, so 2 is the last valid index and 3 the first to be refused.
  EXPECT_EQ(booted->game.session->inspect("game_data.entry[3]", 0).error(),
            "bad path: index 3 >= 3");
  BootParts parts;
  // Kind names are case-sensitive, so "Base" is not "base". Column 41 in the message is the
  // closing quote of "Base" in this text.
  parts.schema_text = R"({"globals": {}, "types": [{"kind": "Base"}]})";
  const auto refused = run(one, {}, parts);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "unknown variant `Base`, expected one of `base`, `typedef`, `pointer`, `array`, "
            "`struct`, `union`, `enum`, `function`, `opaque` at line 1 column 41");
}

// A rewind step's catch-up ends on picture changes, which it reads from the GPU's display.
TEST_F(Boot, TheSessionReadsTheDisplayStartFromTheGpu) {
  const auto one = discs.put(images.path(), "disc1.bin", 1);
  auto booted = run(one);
  ASSERT_TRUE(booted.has_value()) << booted.error();
  auto& session = *booted->game.session;
  ASSERT_TRUE(session.display_start);
  auto& gpu =
      dynamic_cast<qel_core::devices::gpu::Gpu&>(*booted->game.runtime().services().devices.gpu);
  using Start = std::pair<std::uint32_t, std::uint32_t>;
  for (const Start& start : {Start{0, 0}, Start{64, 256}, Start{1023, 511}}) {
    // Command 0x05 sets the display start, with x in bits 0 to 9 and y from bit 10 on: 64 and 256
    // give 0x05040040, and 1023 and 511, the largest values of both fields, give 0x0507FFFF.
    gpu.core().write_gp1(0x05000000 | start.second << 10 | start.first);
    EXPECT_EQ(session.display_start(), start);
  }
}

TEST_F(Boot, FullSizeSpritesAreUnpackedByTheHostUnlessThePartsBringAnUnpacker) {
  const auto one = discs.put(images.path(), "disc1.bin", 1);
  auto booted = run(one);
  ASSERT_TRUE(booted.has_value()) << booted.error();
  EXPECT_EQ(booted->game.runtime().services().readers.unpack_lzss,
            &qel_core::presentation::unpack_lzss);
  BootParts parts;
  // The comparison below is by address, so this unpacker need not run or give a result.
  parts.readers.unpack_lzss = [](std::span<const std::uint8_t>,
                                 std::size_t) -> std::optional<std::vector<std::uint8_t>> {
    return std::nullopt;
  };
  auto own = run(one, {}, parts);
  ASSERT_TRUE(own.has_value()) << own.error();
  EXPECT_EQ(own->game.runtime().services().readers.unpack_lzss, parts.readers.unpack_lzss);
}

TEST_F(Boot, DamagedDiscsAreReported) {
  auto damaged = discs.images.at(2);
  // Turns over one byte at offset 117,700, which is byte 100 of sector 50 at 2,352 bytes a sector.
  // damaged is a copy, so the fixture's own image keeps its bytes.
  damaged[2352 * 50 + 100] ^= 0xFF;
  kit::write_file(images / "disc2.bin", damaged);
  const auto one = discs.put(images.path(), "disc1.bin", 1);
  auto booted = run(one);
  ASSERT_TRUE(booted.has_value()) << booted.error();
  // Beside a good disc the damaged image costs one line and is left out of the drive; booted
  // itself, as further down, it stops the boot.
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_TRUE(
      printed[1].starts_with("disc 2 beside it not used: " + (images / "disc2.bin").string() +
                             ": not Redump's dump of Tessalune (USA) disc 2: "))
      << printed[1];
  EXPECT_FALSE(drive_of(*booted).holds(2));

  const auto refused = run(images / "disc2.bin");
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with((images / "disc2.bin").string() +
                                          ": not Redump's dump of Tessalune (USA) disc 2"))
      << refused.error();
}

TEST_F(Boot, BiosImages) {
  const auto one = discs.put(images.path(), "disc1.bin", 1);
  // bios_image and imported_bios treat the same missing file differently: the first stops the
  // boot, the second prints a line and falls back to the substitute glyphs.
  const fs::path missing = images / "bios-missing.bin";
  const auto named = run(one, {.bios_image = missing});
  ASSERT_FALSE(named.has_value());
  EXPECT_TRUE(named.error().starts_with("BIOS image " + missing.string() + ": ")) << named.error();

  auto imported = run(one, {.imported_bios = missing});
  ASSERT_TRUE(imported.has_value()) << imported.error();
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_TRUE(printed[0].starts_with("Imported BIOS image " + missing.string() + " not used: "));
  EXPECT_TRUE(printed[0].ends_with("; save titles use the substitute glyphs."));
  EXPECT_EQ(imported->game.runtime().services().kanji_font_notice, printed[0]);
  EXPECT_EQ(imported->game.runtime().services().kanji_font, 1u);

  // An image without a usable font is refused and the boot says why.
  kit::write_file(images / "unchecked.bin", kit::pattern(524'288, 7));
  // 524,288 bytes is the usual 512 KiB of a PS1 BIOS, so the size gives no reason to refuse and
  // the message has to be about the font.
  const auto unchecked = run(one, {.bios_image = images / "unchecked.bin"});
  ASSERT_FALSE(unchecked.has_value());
  EXPECT_TRUE(unchecked.error().starts_with("BIOS image " + (images / "unchecked.bin").string() +
                                            ": this file has no Kanji font where a PS1 BIOS "
                                            "keeps it (offset 0x66000): "))
      << unchecked.error();

  const auto bios = qel_testkit::good_bios_image();
  kit::write_file(images / "bios.bin", bios);
  auto with_bios = run(one, {.bios_image = images / "bios.bin"});
  ASSERT_TRUE(with_bios.has_value()) << with_bios.error();
  // The line about substitute glyphs is gone as well: a boot with a usable BIOS image prints
  // nothing.
  EXPECT_TRUE(printed.empty());
  EXPECT_EQ(with_bios->game.runtime().services().kanji_font, 0u);
  // 104,670 bytes are 3,489 glyphs of 30 bytes, taken from offset 0x66000 of the image without
  // change.
  EXPECT_EQ(memory_at(with_bios->game.runtime(), kKanjiFont, 104'670),
            std::vector<std::uint8_t>(bios.begin() + 0x66000, bios.begin() + 0x66000 + 104'670));
}

// A list names codes, not places: lines in any order, with gaps, and what is not "<code> <name>"
// passed over.
TEST(StubNames, EachLineNamesItsCode) {
  struct Case {
    const char* text;
    std::vector<std::string> names;
  };
  // A code without a line keeps an empty name, as code 1 does in the first case, and of two lines
  // for one code the first counts. In the third case five lines fail to match, a leading space or
  // a missing name being enough, while "2 e f" keeps the space inside its name.
  for (const Case& c :
       std::initializer_list<Case>{{"2 c\n0 a\n", {"a", "", "c"}},
                                   {"1 first\n1 again\n", {"", "first"}},
                                   {"x1 a\n-1 b\n1x c\n 1 d\n1\n2 e f\n", {"", "", "e f"}},
                                   {"", {}}}) {
    EXPECT_EQ(qel_game::boot::stub_names(c.text), c.names) << c.text;
  }
}

// Codes from 0x10000 on are inline assembly's: a list cannot make the table grow past them.
TEST(StubNames, CodesStopBelowTheInlineAssemblyRange) {
  // 65536 is the first code past the limit and the 20-digit number does not fit in 64 bits; both
  // are passed over. Code 65535 is still taken and makes the table as long as it can be.
  const auto names =
      qel_game::boot::stub_names("65536 past\n99999999999999999999 huge\n65535 last\n");
  ASSERT_EQ(names.size(), qel_game::boot::kStubCodeLimit);
  EXPECT_EQ(names.back(), "last");
}

TEST_F(Boot, StubListsAndCards) {
  const auto one = discs.put(images.path(), "disc1.bin", 1);
  // Holds a line without a code, an empty line and a carriage return at the end; the names below
  // show the first two passed over and the last removed.
  kit::write_text(images / "stubs.txt", "0 first stub\nnospace\n\n3 second\r\n");
  auto listed = run(one, {.stub_list = images / "stubs.txt"});
  ASSERT_TRUE(listed.has_value());
  EXPECT_EQ(listed->game.runtime().services().stub_names,
            (std::vector<std::string>{"first stub", "", "", "second"}));
  // A list without a single valid line gives no names, and a list that cannot be found does not
  // stop the boot either.
  kit::write_text(images / "plain.txt", "a\nb\n");
  auto plain = run(one, {.stub_list = images / "plain.txt"});
  EXPECT_TRUE(plain->game.runtime().services().stub_names.empty());
  auto missing = run(one, {.stub_list = images / "none.txt"});
  ASSERT_TRUE(missing.has_value());

  fs::create_directories(data / "cards");
  // Five bytes where a card image has 131,072; the boot goes on with the slot empty and says so in
  // the first line printed.
  kit::write_text(data / "cards" / "card1.mcd", "short");
  auto carded = run(one, {.card_folder = data / "cards"});
  ASSERT_TRUE(carded.has_value()) << carded.error();
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(printed[0], (data / "cards" / "card1.mcd").string() +
                            " holds 5 bytes, not a raw 128 KiB image; slot left empty, file "
                            "unchanged");
}

// A disc 1 whose boot executable is the given file.
class BootExecutable : public ::testing::Test {
 protected:
  std::string boot_with(kit::Bytes exe) {
    // The table gets this executable's hash, so the disc counts as known and the boot comes as far
    // as the header; an altered executable would otherwise be turned away as an unknown disc.
    auto table = identify::known_table();
    table.discs[0].executable_sha256 = identify::hex(identify::sha256(exe));
    identify::set_known_table(table);
    kit::write_file(images / "odd.bin", disc_image(1, exe));
    auto source = qel_disc::source::open_path(images / "odd.bin");
    EXPECT_TRUE(source.has_value());
    ::testing::internal::CaptureStderr();
    auto booted = boot_source(std::move(*source), {});
    ::testing::internal::GetCapturedStderr();
    return booted ? "booted" : booted.error();
  }

  Discs discs;
  TempDir images;
};

TEST_F(BootExecutable, HeaderIsChecked) {
  auto exe = executable(1, 4096);
  // The text size lies at 0x1C, low byte first: 00 F0 01 reads as 0x1F000.
  exe[0x1C] = 0x00;
  exe[0x1D] = 0xF0;
  exe[0x1E] = 0x01;  // 126,976 bytes of text named, 4,096 present
  EXPECT_EQ(boot_with(exe), "text size 0x1f000 exceeds the file");
  auto not_exe = executable(1, 4096);
  not_exe[0] = 'X';
  EXPECT_EQ(boot_with(not_exe), "not a PS-X EXE");
  auto high = executable(1, 4096);
  // The load address at 0x18 is written the same way. Main RAM ends at 0x80200000, so 8 of the
  // 4,096 bytes would fit.
  high[0x18] = 0xF8;  // text from 0x801FFFF8 runs past the end of game memory
  high[0x19] = 0xFF;
  high[0x1A] = 0x1F;
  high[0x1B] = 0x80;
  EXPECT_EQ(boot_with(high), (qel_core::memory::OutOfBounds{0x801FFFF8, 4096}.message()));
}

class BootJapanese : public Boot {
 protected:
  BootParts parts() {
    BootParts p;
    p.japanese.read = [](japanese::Hooks::Sources game,
                         japanese::Hooks::Sources jp) -> japanese::Result {
      // Accepts just a set-up with the game's disc 1 and Japanese disc 2: the slot of Japanese
      // disc 1 must be empty. Anything else fails the reading, and the test with it.
      if (!game[0] || !jp[1] || jp[0]) return std::unexpected("unexpected sources");
      japanese::Japanese package;
      package.font = {1, 2, 3};
      return package;
    };
    // Writes through this, so the parts must not be used after the fixture is gone. The returned
    // text is the entry for the runtime's list of packages.
    p.japanese.install = [this](qel_core::memory::GameMemory&, const japanese::Japanese& package)
        -> std::expected<std::optional<std::string>, std::string> {
      installed = package.font.size();
      return std::optional<std::string>("japanese ja-font-3");
    };
    return p;
  }
  std::size_t installed = 0;
};

TEST_F(BootJapanese, ReaderDeliversThePackageWhenFirstNeeded) {
  const auto one = discs.put(images.path(), "disc1.bin", 1);
  const auto jp = discs.put(images.path(), "jp2.bin", 4);
  auto booted = run(one, {}, parts());
  ASSERT_TRUE(booted.has_value()) << booted.error();
  EXPECT_EQ(printed.back(), "Japanese disc 2 beside it: " + jp.string());
  boot::GameRuntime& runtime = booted->game.runtime();
  ASSERT_NE(booted->game.japanese_reader, nullptr);
  // japanese() is already true while the package may still be on its way; require_japanese is what
  // brings it in.
  EXPECT_TRUE(runtime.japanese());
  runtime.require_japanese();
  EXPECT_EQ(installed, 3u);
  EXPECT_EQ(runtime.identity.packages.back(), "japanese ja-font-3");
  EXPECT_EQ(runtime.services().locale_notice.value_or("").find("Japanese discs not used"),
            std::string::npos);
  // The package is sent before its cache file is written, so the thread has to end before the
  // folder is looked at.
  booted->game.japanese_reader->join();
  // The package went into the cache of this data directory.
  EXPECT_TRUE(fs::exists(data / "cache" / "japanese"));
}

TEST_F(BootJapanese, ThePackageThatDidNotFitStillHandsTheDriveItsDiscs) {
  const auto one = discs.put(images.path(), "disc1.bin", 1);
  discs.put(images.path(), "jp2.bin", 4);
  BootParts refused = parts();
  // Giving neither a text nor an error says that the package did not go in; the runtime then lists
  // no package.
  refused.japanese.install = [](qel_core::memory::GameMemory&, const japanese::Japanese&)
      -> std::expected<std::optional<std::string>, std::string> { return std::nullopt; };
  auto booted = run(one, {}, refused);
  ASSERT_TRUE(booted.has_value()) << booted.error();
  EXPECT_FALSE(drive_of(*booted).has_japanese_media());
  booted->game.runtime().require_japanese();
  EXPECT_TRUE(drive_of(*booted).has_japanese_media());
  EXPECT_EQ(std::ranges::count_if(booted->game.runtime().identity.packages,
                                  [](const std::string& p) { return p.starts_with("japanese "); }),
            0);
}

TEST_F(BootJapanese, FailedReadingBecomesTheRuntimesNotice) {
  const auto one = discs.put(images.path(), "disc1.bin", 1);
  discs.put(images.path(), "jp1.bin", 3);
  auto booted = run(one);  // the system's own reading: the disc holds no font
  ASSERT_TRUE(booted.has_value()) << booted.error();
  // The reading error travels from the reader thread to here and becomes the notice, while the
  // boot itself has succeeded.
  booted->game.runtime().require_japanese();
  EXPECT_EQ(booted->game.runtime().services().locale_notice,
            "Japanese discs not used: no Japanese disc gives the Japanese release's font");
}

TEST_F(BootJapanese, ReaderIsJoinedWhenTheGameGoes) {
  const auto one = discs.put(images.path(), "disc1.bin", 1);
  discs.put(images.path(), "jp2.bin", 4);
  // Written by the reader thread and read by the test, hence atomic; it stands outside the inner
  // block so that it outlives the thread.
  std::atomic<bool> finished = false;
  BootParts slow = parts();
  slow.japanese.read = [&finished](auto, auto) -> japanese::Result {
    // The delay is there so that the game goes away while the reading is likely still under way;
    // finished is then sure to be true only if the destruction waited for the thread.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    finished = true;
    return std::unexpected("late");
  };
  {
    auto booted = run(one, {}, slow);
    ASSERT_TRUE(booted.has_value());
  }
  EXPECT_TRUE(finished);
}

// The game's disc 1 and the Japanese release's disc 1 beside it, both of the test kit's making:
// a battle menu text each and a movie with the same pictures, the Japanese one longer.
class JapaneseEndToEnd : public ::testing::Test {
 protected:
  static constexpr std::uint8_t kEnglishText[] = {0x41, 0x42, 0x00};
  static constexpr std::uint8_t kJapaneseText[] = {0x20, 0xF8, 0x03, 0x00};

  JapaneseEndToEnd() {
    namespace release = kit::release;
    kit::TessaluneDisc english = kit::TessaluneDisc::standard();
    release::Release en;
    en.battle_menus[0] = release::text_table(
        std::vector<kit::Bytes>{kit::Bytes(std::begin(kEnglishText), std::end(kEnglishText))});
    en.movies = {{.sectors = 200, .seed = 1}};
    release::add(english, en);
    kit::TessaluneDisc japanese = kit::TessaluneDisc::standard();
    // One changed word gives the Japanese disc an executable with a hash of its own; with the same
    // hash the two discs could not be told apart by it.
    japanese.word(0x80011000, 0x4A415031);  // its own boot executable
    release::Release jp;
    jp.font = release::font(2, 2, 1);
    jp.battle_menus[0] = release::text_table(
        std::vector<kit::Bytes>{kit::Bytes(std::begin(kJapaneseText), std::end(kJapaneseText))});
    jp.movies = {{.sectors = 203, .seed = 1}};
    release::add(japanese, jp);
    english_image = english.build();
    japanese_image = japanese.build();
    identify::KnownTable table;
    table.discs[0] = qel_testkit::known_disc(english.executable(), english_image);
    table.japanese_executable_sha256[0] = identify::hex(identify::sha256(japanese.executable()));
    identify::set_known_table(table);
    kit::write_file(images / "Tessalune (Disc 1).bin", english_image);
    kit::write_file(images / "Tessalune (Japanese).bin", japanese_image);
    movie_lba = english.sector_of(25, 1);
    japanese_movie_lba = japanese.sector_of(25, 1);
  }
  // Clears the shared table, so a later test does not meet this one's discs.
  ~JapaneseEndToEnd() override { identify::set_known_table({}); }

  std::expected<boot::Booted, std::string> start(const BootParts& parts = {}) {
    ::testing::internal::CaptureStderr();
    auto booted = boot(images / "Tessalune (Disc 1).bin", {}, parts);
    ::testing::internal::GetCapturedStderr();
    return booted;
  }

  // The game program's plain lookup: a binary search of the block's text table by key.
  static std::optional<kit::Bytes> plain_lookup(boot::GameRuntime& runtime, std::uint64_t key) {
    qel_core::memory::GameMemory& m = runtime.memory();
    // The word holds the block's address, 0 while there is none. In the block, offset 8 gives the
    // table and offset 12 the number of entries.
    const std::uint32_t block = m.read_u32(0x20000014).value_or(0);
    if (block == 0) return std::nullopt;
    const std::uint32_t table = *m.read_u32(block + 8);
    std::uint32_t low = 0, high = *m.read_u32(block + 12);
    // Searches the half-open range from low to high, which needs keys in ascending order. An entry
    // is 16 bytes: the key as two words, low one first, then the text's address at offset 8.
    while (low < high) {
      const std::uint32_t mid = (low + high) / 2;
      const std::uint32_t at = table + 16 * mid;
      const std::uint64_t k = *m.read_u32(at) | std::uint64_t{*m.read_u32(at + 4)} << 32;
      if (k == key) {
        kit::Bytes text;
        for (std::uint32_t p = *m.read_u32(at + 8);; ++p) {
          text.push_back(*m.read_u8(p));
          if (text.back() == 0) return text;
        }
      }
      if (k < key) {
        low = mid + 1;
      } else {
        high = mid;
      }
    }
    return std::nullopt;
  }

  // A raw sector as the drive delivers it, read with a Setloc and ReadN.
  static kit::Bytes drive_sector(qel_core::devices::cd::Cd& cd, std::uint32_t sector) {
    cd.mode = 0x20;  // whole sectors after the sync
    cd.setloc = sector;
    cd.command(0x06, {}, 0);
    std::vector<qel_core::devices::Interrupt> pending;
    // The bound ends the wait for a drive that has no data to give; the empty result then fails
    // the size check in the test.
    for (int step = 0; step < 64; ++step) {
      auto next = cd.take_next_event();
      if (!next) break;
      cd.run_event(next->time, next->seq, std::move(next->event), pending);
      while (auto irq = cd.take_interrupt()) {
        if (irq->first == 1) return cd.buffer;  // data ready
      }
    }
    return {};
  }

  TempDir images;
  TempDir data;
  DataDirectory env{data.path()};
  kit::Bytes english_image;
  kit::Bytes japanese_image;
  std::uint32_t movie_lba = 0;
  std::uint32_t japanese_movie_lba = 0;
};

TEST_F(JapaneseEndToEnd, ReadCachedInstalledAndServed) {
  auto booted = start();
  ASSERT_TRUE(booted.has_value()) << booted.error();
  boot::GameRuntime& runtime = booted->game.runtime();
  ASSERT_TRUE(runtime.japanese());
  // A finished reading alone changes nothing in memory: the package goes in when the language is
  // switched.
  EXPECT_FALSE(qel_core::locale::japanese_installed(runtime.memory()));
  booted->game.session->apply_language(qel_core::locale::Language::Japanese);
  EXPECT_EQ(runtime.services().locale_notice.value_or("").find("Japanese"), std::string::npos)
      << *runtime.services().locale_notice;
  ASSERT_TRUE(qel_core::locale::japanese_installed(runtime.memory()));
  EXPECT_EQ(std::ranges::count_if(runtime.identity.packages,
                                  [](const std::string& p) { return p.starts_with("japanese "); }),
            1);
  // The paired text, in the installed font's codes.
  EXPECT_EQ(plain_lookup(runtime, qel_core::fnv1a64(kEnglishText)),
            (kit::Bytes{0xF0, 0x20, 0xF1, 0x03, 0x00}));

  // The Japanese movie is longer, so the game finds it past the English image's end; the drive
  // serves it from the Japanese image with the English disc's position in its header.
  auto& cd = const_cast<qel_core::devices::cd::Cd&>(drive_of(*booted));
  ASSERT_EQ(cd.japanese_media(1).size(), 1u);
  const qel_core::runtime::Substitution& movie = cd.japanese_media(1)[0];
  // Rounds the English image's length up to a whole second of 75 sectors: 1,000 sectors would give
  // 1,074 / 75 = 14 and so 1,050.
  const std::uint32_t past =
      (static_cast<std::uint32_t>(english_image.size() / 2352) + 74) / 75 * 75;
  EXPECT_EQ(movie.first, past);
  // 200 sectors at 2,336 bytes, the part after sync and header, make 467,200 bytes.
  EXPECT_EQ(movie.english, (qel_core::runtime::FileEntry{movie_lba, 200 * 2336}));
  EXPECT_EQ(movie.lba, japanese_movie_lba);
  cd.set_japanese_active(true);
  const kit::Bytes got = drive_sector(cd, past + 5);
  ASSERT_EQ(got.size(), 2340u);
  // Positions in minutes, seconds and frames run 150 sectors, two seconds, ahead of sector
  // numbers.
  const auto bcd = qel_core::devices::cd::bcd_position(past + 5 + 150);
  EXPECT_EQ(kit::Bytes(got.begin(), got.begin() + 3), kit::Bytes(bcd.begin(), bcd.end()));
  const std::size_t raw = std::size_t{japanese_movie_lba + 5} * 2352;
  // Skips the 4 header bytes in the answer and 16 in the raw image, 12 of sync and 4 of header, so
  // the remaining 2,336 bytes are compared with the Japanese sector.
  EXPECT_TRUE(std::equal(got.begin() + 4, got.end(), japanese_image.begin() + raw + 16));
  // The cache file must be complete before the second start looks for it.
  booted->game.japanese_reader->join();

  // The next start takes the package from the cache: a reading would fail.
  booted = std::unexpected("gone");
  BootParts no_reading;
  no_reading.japanese.read = [](auto, auto) -> japanese::Result {
    return std::unexpected("read again");
  };
  auto again = start(no_reading);
  ASSERT_TRUE(again.has_value()) << again.error();
  again->game.session->apply_language(qel_core::locale::Language::Japanese);
  EXPECT_EQ(again->game.runtime().services().locale_notice.value_or("").find("Japanese"),
            std::string::npos);
  EXPECT_EQ(plain_lookup(again->game.runtime(), qel_core::fnv1a64(kEnglishText)),
            (kit::Bytes{0xF0, 0x20, 0xF1, 0x03, 0x00}));
}

}  // namespace
}  // namespace qel_game::testing

namespace qel_game::testing {
namespace {

// The standard synthetic disc, the one the build writes and the headless test build runs on.
class StandardDisc : public ::testing::Test {
 protected:
  static constexpr std::uint32_t kFatalErrorCount = 0x8004F2BC;
  static constexpr std::uint32_t kSoundFlags = 0x8005957C;
  static constexpr std::uint32_t kWaveBankList = 0x80059558;
  // Byte offsets within one wave bank: 44 holds the next bank's address, 0 at the end of the list,
  // and 32 a 16-bit key.
  static constexpr std::uint32_t kWaveBankNext = 44;
  static constexpr std::uint32_t kWaveBankKey = 32;
  static constexpr std::uint32_t kTextSystemData = 0x80059368;
  static constexpr std::uint16_t kSoundErrorSignalled = 0x0008;

  // The members below are built before the constructor's body runs, so rewrite finds disc and
  // folder ready.
  StandardDisc() { rewrite(); }
  // Writes the disc's image and makes it the known disc 1.
  void rewrite() {
    // Image and table are made from the same state of disc, so a test that changes disc has to
    // call rewrite again before it boots.
    const kit::Bytes image = disc.build();
    identify::KnownTable table;
    table.discs[0] = qel_testkit::known_disc(disc.executable(), image);
    identify::set_known_table(table);
    kit::write_file(folder / "tessalune.bin", image);
  }
  ~StandardDisc() override { identify::set_known_table({}); }

  boot::Booted start() {
    ::testing::internal::CaptureStderr();
    auto booted = boot(folder / "tessalune.bin", {});
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(booted.has_value()) << booted.error();
    return std::move(*booted);
  }

  // Runs frames until the game reports `mode`; the frames run, or none when a frame stopped the
  // game or the mode never came.
  static std::optional<std::uint32_t> frames_until_mode(boot::Booted& booted, std::uint32_t mode,
                                                        std::uint32_t most) {
    for (std::uint32_t k = 0; k < most; ++k) {
      const auto ran = booted.game.session->frame();
      EXPECT_TRUE(ran.ok()) << "frame " << k << ": " << ran.display();
      if (!ran.ok()) return std::nullopt;
      // The count includes the frame that reached the mode: a match after the first gives 1.
      if (booted.game.runtime().services().game_mode() == mode) return k + 1;
    }
    return std::nullopt;
  }

  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  TempDir folder;
};

// Its wave banks, font and system text are taken in as the game takes them, so the boot runs
// through the logo to the movie mode with no fatal error and no sound error.
TEST_F(StandardDisc, TheBootTakesInTheResidentFilesAndReachesTheMovieMode) {
  boot::Booted booted = start();
  const auto frames = frames_until_mode(booted, 6, 400);
  ASSERT_TRUE(frames.has_value()) << "the movie mode never came";
  // The logo alone holds the boot for 143 frames.
  EXPECT_GT(*frames, 143u);
  qel_core::memory::GameMemory& m = booted.game.runtime().memory();
  // value_or supplies a wrong answer for a failed read, 1 here and all bits set on the next line,
  // so that an unreadable address fails the test.
  EXPECT_EQ(m.read_u32(kFatalErrorCount).value_or(1), 0u);
  EXPECT_EQ(m.read_u16(kSoundFlags).value_or(0xFFFF) & kSoundErrorSignalled, 0u);
  std::vector<std::uint32_t> keys;
  // Follows the links from bank to bank; the limit of 8 ends the loop if they run in a circle.
  for (std::uint32_t bank = m.read_u32(kWaveBankList).value_or(0); bank != 0 && keys.size() < 8;
       bank = m.read_u32(bank + kWaveBankNext).value_or(0)) {
    keys.push_back(m.read_u16(bank + kWaveBankKey).value_or(0));
  }
  EXPECT_EQ(keys, (std::vector<std::uint32_t>{1, 2, 3, 4}));
  EXPECT_NE(m.read_u32(kTextSystemData).value_or(0), 0u);
}

// What the boot leaves at the globals' own addresses, read back as the movie mode starts. Every
// one of them that lies in the executable's data starts out as other bytes there, which the boot
// must replace; the rest lie in the data the boot clears, so only values other than 0 tell.
TEST_F(StandardDisc, TheBootsWritesStandAtTheirAddresses) {
  // A value the boot finds (a block it took) to which the case's value is added.
  enum Found { kNothing, kFont, kSystemText, kSharedBank, kBank5 };
  struct Case {
    const char* global;
    std::uint32_t address;
    std::uint32_t value;
    std::uint32_t width = 4;
    Found base = kNothing;
    bool read_first = false;  // the boot acts on the executable's value before it writes
  };
  // Words are little-endian, so 0x02030001 for pad_button_assignment 0 to 3 means the bytes 1, 0,
  // 3 and 2 in turn. Entries without a width are 4 bytes, and entries without a base are compared
  // as they stand.
  std::vector<Case> cases = {
      {"video_mode", 0x80058990, 0},
      {"pad_button_assignment 0 to 3", 0x80050238, 0x02030001},
      {"pad_button_assignment 4 to 7", 0x8005023C, 0x07060504},
      {"cd_file_index", 0x8004FDF0, 0x80010004},
      {"cd_directory_table", 0x8004FDF4, 0x80018004},
      {"cd_read_bytes_left", 0x8004FDF8, 0},
      {"cd_pending_read_count", 0x8004FDFC, 0},
      {"cd_command_state", 0x8004FE1C, 0},
      {"cd_pc_file_names", 0x8004FE48, 0},
      {"cd_pc_file_descriptor", 0x8004FE4C, 0xFFFFFFFF},
      {"cd_movie_request_kind", 0x8004FE44, 1, 1},
      {"cd_movie_request_index", 0x8004FE45, 16, 1},
      {"cd_movie_request_next_mode", 0x8004FE46, 1, 1},
      {"cd_movie_request_unskippable", 0x8004FE47, 0, 1},
      {"mode_shared_wave_bank (file 3's)", 0x80059560, 0, 4, kSharedBank},
      {"mode_wave_bank_5", 0x800595AC, 0, 4, kBank5},
      {"text_font_glyphs", 0x8005935C, 16, 4, kFont},
      {"text_font_two_byte_threshold", 0x8005934C, 0xFF},
      {"text_font_two_byte_glyph_offset", 0x80059350, 0},
      {"text_font_narrow_one_byte_count", 0x80059354, 0x60},
      {"text_font_narrow_two_byte_limit", 0x80059358, 0},
      {"text_font_first_one_byte_code", 0x80059364, 0x20},
      {"text_system_resources", 0x80059360, 4, 4, kSystemText},
      {"mode_shared_wave_bank_state", 0x8004F364, 1},
      {"mode_play_clock_flags", 0x8004F328, 255},
      {"mode_music_selected_track", 0x8004F324, 255},
      {"mode_read_ahead_slot", 0x8004F334, 0xFFFFFFFF},
      {"mode_field_map_id", 0x8004F34C, 0xFFFFFFFF},
      {"mode_music_loaded_wave", 0x8004F33C, 0xFFFFFFFF},
      {"mode_music_loaded_track", 0x8004F338, 0xFFFFFFFF},
      {"mode_read_ahead_map", 0x8004F330, 0xFFFFFFFF},
      {"mode_effect_bank_not_preloaded", 0x8004F32C, 0xFFFFFFFF},
      {"mode_music_start_full_volume", 0x8004F340, 0xFFFFFFFF},
      {"mode_music_load_pending", 0x8004F308, 0xFFFFFFFF},
      {"mode_music_cached_seq", 0x8004F2FC, 0},
      {"mode_music_started", 0x8004F36C, 0},
      {"mode_field_entered_once", 0x8004F2F8, 0},
      {"mode_party_file_kind", 0x8004F31C, 0},
      {"mode_party_uses_gear_files", 0x8004F320, 0},
      {"mode_field_return_pending", 0x8004F30C, 0},
      {"mode_field_standalone", 0x8004F370, 0},
      {"mode_music_seq_active", 0x8004F35C, 0},
      {"mode_music_wave_bank_loaded", 0x8004F360, 0},
      {"mode_party_files_pending", 0x8004F374, 0},
      {"mode_music_seq_read_pending", 0x8004F358, 0},
      {"mode_music_wave_streaming", 0x8004F354, 0},
      {"mode_menu_request_count", 0x8004F350, 0},
      {"mode_text_images_preloaded", 0x8004F344, 0},
      {"mode_music_reuse_seq", 0x8004F348, 0},
      {"mode_worldmap_area_load_count", 0x8004F304, 0},
      {"mode_shared_wave_bank_released", 0x8004F368, 0},
      {"mode_staff_roll_enabled", 0x8004F300, 0},
      {"mode_debug_hide_layer", 0x8004F380, 0},
      {"mode_debug_hide_sprites", 0x8004F37C, 0},
      {"mode_debug_hide_compass", 0x8004F378, 0},
      {"mode_play_clock_frame_count", 0x8004F318, 0},
      {"mode_shared_wave_bank_needs_reload", 0x8004F384, 0, 2},
      {"sprite_default_scale", 0x800591A8, 0x2000},
      // The sound library's start.
      {"sound library started flag", 0x80058E04, 1, 4, kNothing, true},
      {"sound library transfer mode", 0x80058E24, 0},
      {"sound library transfer word", 0x80058E28, 0},
      {"sound library alignment mode", 0x80058E2C, 2},
      {"sound library address shift", 0x80058E30, 3},
      {"sound library address unit", 0x80058E34, 8},
      {"sound library address unit mask", 0x80058E38, 7},
      {"sound library on flag", 0x80058E3C, 1},
      {"sound library word 0x80058E00", 0x80058E00, 0},
      {"reverb state 0x800589A0", 0x800589A0, 0},
      {"reverb state 0x800589A4", 0x800589A4, 0},
      {"reverb switched on", 0x800589A8, 1},
      {"reverb not locked", 0x800589AC, 0},
      {"reverb state 0x800589C8", 0x800589C8, 0},
      {"reverb state 0x800589CC", 0x800589CC, 0},
      // The sound driver's start.
      {"allocator limit", 0x80058E64, 4},
      {"allocator count", 0x80058E68, 0},
      {"allocator table", 0x80058E6C, 0x8006FAC8},
      {"sound_spu_malloc_table word 0", 0x8006FAC8, 0x40001010},
      {"sound_spu_malloc_table word 1", 0x8006FACC, 0x7EFF0},
      {"sound_memory_pool_end", 0x800595E4, 0x8006BE00},
      {"sound_memory_pool_head", 0x80059410, 0x80065B10},
      {"the pool's head block kind", 0x80065B10, 0x8000, 2},
      {"sound_spu_memory_map[0].flags", 0x8006F9FC, 0x81, 1},
      {"sound_spu_memory_map[0].unk1", 0x8006F9FD, 5, 1},
      {"sound_spu_memory_map[0].size", 0x8006FA04, 0x1010},
      {"sound_random_state", 0x800594E4, 0x12345678},
      {"sound_effect_channel_count", 0x80059478, 16},
      {"sound_effect_voice_count", 0x80059544, 8},
  };
  // One 16-bit value for each of the 24 voices, from 0x800589D0 to 0x800589FE.
  for (std::uint32_t v = 0; v < 24; v++) {
    cases.push_back({"sound library voice attribute", 0x800589D0 + 2 * v, 0xC000, 2});
  }
  // Other bytes in every byte of the executable's data the cases read.
  constexpr std::uint32_t kClearedData = 0x800592BC;
  std::map<std::uint32_t, std::uint32_t> poison;
  for (const Case& c : cases) {
    // The read_first cases keep the disc's own value, since changing what the boot acts on could
    // change the boot.
    if (c.address >= kClearedData || c.read_first) continue;
    for (std::uint32_t k = 0; k < c.width; k++) {
      const std::uint32_t at = c.address + k;
      // Puts 0xA5 in the lane of one byte: 0x8004FE45 adds 0x0000A500 to the word at 0x8004FE44,
      // and the four cases there together make 0xA5A5A5A5.
      poison[at & ~3u] |= 0xA5u << (8 * (at & 3));
    }
  }
  for (const auto& [address, word] : poison) disc.word(address, word);
  // The constructor has already written an image without these bytes, so image and table are made
  // again.
  rewrite();

  boot::Booted booted = start();
  ASSERT_TRUE(frames_until_mode(booted, 6, 400).has_value());
  qel_core::memory::GameMemory& m = booted.game.runtime().memory();
  auto read = [&](std::uint32_t address, std::uint32_t width) -> std::uint32_t {
    // The fallback for a failed read, 0xAD or 0xDEAD, is a value that none of the cases lists.
    if (width == 1) return m.read_u8(address).value_or(0xAD);
    if (width == 2) return m.read_u16(address).value_or(0xDEAD);
    return m.read_u32(address).value_or(0xDEAD);
  };
  std::vector<std::uint32_t> banks;
  for (std::uint32_t bank = read(kWaveBankList, 4); bank != 0 && banks.size() < 8;
       bank = read(bank + kWaveBankNext, 4)) {
    banks.push_back(bank);
  }
  // ASSERT, as banks[1] and banks[3] are used below and would otherwise lie past the end.
  ASSERT_EQ(banks.size(), 4u);
  const std::uint32_t font = read(0x8005936C, 4);
  const std::uint32_t system_text = read(kTextSystemData, 4);
  ASSERT_NE(font, 0u);
  ASSERT_NE(system_text, 0u);
  const std::map<Found, std::uint32_t> found = {{kNothing, 0},
                                                {kFont, font},
                                                {kSystemText, system_text},
                                                {kSharedBank, banks[1]},
                                                {kBank5, banks[3]}};
  for (const Case& c : cases) {
    // With kNothing the base is 0 and the value stands alone; text_font_glyphs expects the font's
    // address plus 16.
    const std::uint32_t expected = found.at(c.base) + c.value;
    EXPECT_EQ(read(c.address, c.width), expected) << c.global << " at " << std::hex << c.address;
  }
}

}  // namespace
}  // namespace qel_game::testing
