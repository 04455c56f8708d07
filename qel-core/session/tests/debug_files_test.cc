// What a disc holds for a debug test: every mode the test enters in its program's mode table;
// and by the file tables the game's boot reads (the program's own when its first word is not 0),
// a field map's bundle with a bundle's header in it, and a movie of its kind within its
// directory's count and not left out.
#include "qel_core/session/debug_files.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "mode/global_addresses.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/field/map_bundle.h"

namespace qel_core::debug_files {
namespace {

namespace kit = qel_testkit::disc;
using kit::Bytes;
using qel_disc::source::Error;

class ImageSource final : public qel_disc::source::SectorSource {
 public:
  explicit ImageSource(Bytes image) : image_(std::move(image)) {}
  std::uint32_t sector_count() const override {
    return static_cast<std::uint32_t>(image_.size() / kit::kSectorSize);
  }
  qel_disc::source::Result read_sector(
      std::uint32_t lba, std::span<std::uint8_t, qel_disc::source::kSectorSize> out) override {
    if (not_ready) return std::unexpected(Error::not_ready());
    if (lba >= sector_count()) return std::unexpected(Error::out_of_range(lba, 1, sector_count()));
    std::copy_n(image_.begin() + std::ptrdiff_t{lba} * kit::kSectorSize, kit::kSectorSize,
                out.begin());
    return {};
  }
  bool not_ready = false;

 private:
  Bytes image_;
};

// Directory 4: map 1 a bundle, map 2 a file smaller than a bundle's header, map 3 a file as
// large whose header points outside it, map 4 a bundle again. Two picture movies are counted,
// the second left out (24 bytes); one with sound is counted, and a second file follows it.
ImageSource disc() {
  const Bytes bundle = *qel_testkit::field::map_bundle({});
  kit::TessaluneDisc d = kit::TessaluneDisc::standard();
  d.pad_to(4, 185);
  for (const Bytes& file : {bundle, Bytes(64, 1), Bytes(56, 2), Bytes(64, 3),
                            Bytes(bundle.size(), 0xFF), Bytes(64, 4), bundle}) {
    d.file(4, file);
  }
  d.file(24, Bytes(64, 5)).entry(24, 0, -2).file(24, Bytes(64, 6)).file(24, Bytes(24, 7));
  d.entry(25, 0, -1).file(25, Bytes(64, 8)).file(25, Bytes(64, 9));
  return ImageSource(d.build());
}

TEST(DebugFiles, AMapOrMovieTheDiscLacksIsNamed) {
  struct Case {
    debug::Request request;
    std::optional<std::string> missing;
  };
  const std::vector<Case> cases = {
      {{debug::Field{1, 7}}, std::nullopt},
      {{debug::Field{4, 0}}, std::nullopt},
      {{debug::Field{0, 0}}, "This disc has no field map 0."},  // an empty entry
      {{debug::Field{2, 0}}, "This disc has no field map 2."},
      {{debug::Field{3, 0}}, "This disc has no field map 3."},
      {{debug::Field{1000, 0}}, "This disc has no field map 1000."},
      {{debug::Movie{0, 0}}, std::nullopt},
      {{debug::Movie{1, 0}}, "This disc has no picture movie 1."},
      {{debug::Movie{2, 0}}, "This disc has no picture movie 2."},
      {{debug::Movie{0, 1}}, std::nullopt},
      {{debug::Movie{1, 1}}, "This disc has no picture and audio movie 1."},
      {{debug::Movie{63, 2}}, std::nullopt},
      {{debug::Battle{15, 255, {0, 11, 11}, {0, 0, 0}}}, std::nullopt},
      {{debug::Worldmap{}}, std::nullopt},
      {{debug::Menu{4, 255}}, std::nullopt},
  };
  ImageSource source = disc();
  for (const Case& c : cases) {
    SCOPED_TRACE(debug::text(c.request));
    EXPECT_EQ(missing(c.request, source, {}), c.missing);
  }
}

TEST(DebugFiles, ADiscNotReadYetIsSaidSoAndNoDiscRefusesNothing) {
  ImageSource source = disc();
  source.not_ready = true;
  for (const debug::Request& request :
       {debug::Request{debug::Field{1, 0}}, debug::Request{debug::Movie{0, 1}}}) {
    EXPECT_EQ(missing(request, source, {}), "The disc is still being read; try again.");
  }
  EXPECT_EQ(missing({debug::Worldmap{}}, source, {}), std::nullopt) << "nothing read";
  EXPECT_EQ(missing_from_drive({debug::Field{1000, 0}}, nullptr, {}), std::nullopt);
}

// The program's text from the executable a disc boots: its header's load address, then its text.
struct Text {
  Bytes bytes;
  Program program() const {
    const std::span<const std::uint8_t> all(bytes);
    return {all[24] | all[25] << 8 | all[26] << 16 | static_cast<std::uint32_t>(all[27]) << 24,
            all.subspan(2048)};
  }
};

// The game reads the tables its program carries when the program's first word is not 0, and
// those of sectors 24 and 40 when it is: where the two differ, the check finds what the game
// finds (map 1's entry in the other copy points at a file that is no bundle).
TEST(DebugFiles, TheMapIsLookedForInTheTablesTheGameReads) {
  using Tables = kit::TessaluneDisc::Tables;
  using Copy = kit::TessaluneDisc::TableCopy;
  const Bytes bundle = *qel_testkit::field::map_bundle({});
  struct Case {
    Tables tables;
    Copy misplaced;
    bool with_program;
    std::optional<std::string> missing;
  };
  const std::string no_map = "This disc has no field map 1.";
  const Case cases[] = {
      {Tables::kInExecutable, Copy::kSectors, true, std::nullopt},
      {Tables::kInExecutable, Copy::kExecutable, true, no_map},
      {Tables::kOnDisc, Copy::kExecutable, true, std::nullopt},
      {Tables::kOnDisc, Copy::kSectors, true, no_map},
      {Tables::kInExecutable, Copy::kSectors, false, no_map},  // no program: the sectors' tables
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(static_cast<std::uint32_t>(c.tables)) + ", " +
                 std::to_string(static_cast<int>(c.misplaced)) + ", " +
                 std::to_string(c.with_program));
    kit::TessaluneDisc d = kit::TessaluneDisc::standard(c.tables);
    d.pad_to(4, 185).file(4, bundle).file(4, Bytes(bundle.size(), 0xFF));
    d.misplace(c.misplaced, 4, 186, d.sector_of(4, 187));
    ImageSource source(d.build());
    const Text text{d.executable()};
    const Program program = c.with_program ? text.program() : Program{};
    EXPECT_EQ(missing({debug::Field{1, 0}}, source, program), c.missing);
  }
}

// A program that says it carries its tables but is too short to hold them is said to be so.
TEST(DebugFiles, AProgramTooShortForTheTablesItCarriesIsNamed) {
  kit::TessaluneDisc d = kit::TessaluneDisc::standard(kit::TessaluneDisc::Tables::kInExecutable);
  ImageSource source(d.build());
  const Text text{d.executable()};
  Program program = text.program();
  program.text = program.text.first(0x1000);
  const auto refused = missing({debug::Field{1, 0}}, source, program);
  ASSERT_TRUE(refused.has_value());
  EXPECT_NE(refused->find("too short for the file index"), std::string::npos) << *refused;
}

// A field map's bundle holds nine section offsets; each must leave a word inside the file.
TEST(DebugFiles, EveryOneOfTheNineSectionOffsetsIsChecked) {
  const Bytes bundle = *qel_testkit::field::map_bundle({});
  const std::uint32_t size = static_cast<std::uint32_t>(bundle.size());
  for (std::uint32_t k = 0; k < 9; ++k) {
    for (const auto& [offset, accepted] : {std::pair{size - 4, true}, std::pair{size - 3, false}}) {
      SCOPED_TRACE("offset " + std::to_string(k) + " at " + std::to_string(offset));
      Bytes file = bundle;
      for (std::uint32_t b = 0; b < 4; ++b) {
        file[0x130 + 4 * k + b] = static_cast<std::uint8_t>(offset >> (8 * b));
      }
      kit::TessaluneDisc d = kit::TessaluneDisc::standard();
      d.pad_to(4, 185).file(4, file);
      ImageSource source(d.build());
      EXPECT_EQ(
          missing({debug::Field{1, 0}}, source, {}),
          accepted ? std::nullopt : std::optional<std::string>("This disc has no field map 1."));
    }
  }
}

// Every mode a test enters needs a main routine in the program's mode table: the field test
// goes through the kernel menu to the field, a movie test's movie returns to the kernel menu.
TEST(DebugFiles, AModeTheProgramLacksIsNamed) {
  constexpr std::uint32_t kTable = game_globals::mode_table;
  const auto entry_address = [](std::uint32_t mode) -> std::expected<std::uint32_t, std::string> {
    return kTable + 16 * mode;
  };
  struct Case {
    std::vector<std::uint32_t> carried;
    debug::Request request;
    std::optional<std::string> missing;
  };
  const std::vector<std::uint32_t> all = {0, 1, 2, 3, 4, 5, 6};
  const std::vector<Case> cases = {
      {all, {debug::Field{1, 0}}, std::nullopt},
      {{1, 2, 3, 4, 6}, {debug::Field{1, 0}}, "This disc's program has no kernel menu (mode 0)."},
      {{0, 2}, {debug::Field{1, 0}}, "This disc's program has no field (mode 1)."},
      {{1, 2, 3, 4, 6}, {debug::Menu{0, 0}}, "This disc's program has no menu (mode 5)."},
      {{1, 2, 3, 4, 6}, {debug::Movie{7, 1}}, "This disc's program has no kernel menu (mode 0)."},
      {{0, 1}, {debug::Movie{7, 1}}, "This disc's program has no movie (mode 6)."},
      {{0, 6}, {debug::Movie{7, 2}}, std::nullopt},
      {{2}, {debug::Battle{0, 0, {0, 11, 11}, {0, 0, 0}}}, std::nullopt},
      {{0, 1},
       {debug::Battle{0, 0, {0, 11, 11}, {0, 0, 0}}},
       "This disc's program has no battle (mode 2)."},
      {{4}, {debug::Worldmap{}}, "This disc's program has no world map (mode 3)."},
      {{3}, {debug::Battling{}}, "This disc's program has no battling (mode 4)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(debug::text(c.request));
    kit::TessaluneDisc d = kit::TessaluneDisc::standard();
    for (const std::uint32_t mode : c.carried) d.word(kTable + 16 * mode, 0x80070000 + mode);
    const Text text{d.executable()};
    EXPECT_EQ(missing_mode(c.request, text.program(), entry_address), c.missing);
  }
  // Without the program, or where its text does not reach the table, no mode is known.
  const Text text{kit::TessaluneDisc::standard().executable()};
  Program short_text = text.program();
  short_text.text = short_text.text.first(kTable - short_text.address);
  for (const Program& p : {Program{}, short_text}) {
    EXPECT_EQ(missing_mode({debug::Field{1, 0}}, p, entry_address), std::nullopt);
  }
  // A table the schema cannot place refuses with its text.
  const auto unplaced = [](std::uint32_t) -> std::expected<std::uint32_t, std::string> {
    return std::unexpected(std::string("no global named mode_table"));
  };
  EXPECT_EQ(missing_mode({debug::Menu{0, 0}}, text.program(), unplaced),
            "no global named mode_table");
}

}  // namespace
}  // namespace qel_core::debug_files
