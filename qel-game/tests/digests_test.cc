// The code digests derived from a disc: overlays read from their places and unpacked, one digest
// per same-code group (or none where its rows differ), the module's table written, and the cache
// in the data directory trusted only when whole and this disc's.
#include "qel_game/digests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <set>

#include "battle/global_addresses.h"
#include "menu/global_addresses.h"
#include "mode/global_addresses.h"
#include "qel_core/memory/hash.h"
#include "qel_core/memory/memory.h"
#include "qel_disc/identify.h"
#include "qel_disc/index.h"
#include "qel_disc/source.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/disc/cue_writer.h"
#include "qel_testkit/disc/overlay_code.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/files.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/temp_dir.h"

namespace {

namespace digests = qel_game::digests;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using u32 = std::uint32_t;
using qel_core::fnv1a64;

constexpr u32 kText = 0x80010000;
constexpr u32 kModeTable = game_globals::mode_table;
constexpr u32 kOverlayFiles = game_globals::mode_overlay_files;
constexpr u32 kOverlayArea = game_globals::mode_overlay_area;
constexpr u32 kTextBytes = 0x40000;  // reaches past the overlay file numbers

void put_u32(Bytes& bytes, u32 offset, u32 value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// An overlay of made-up code: each byte from its offset and a seed.
Bytes overlay_code(u32 size, u32 seed) {
  Bytes out(size);
  for (u32 i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>((i * 7 + seed * 31) ^ (i >> 8));
  return out;
}

// A boot executable's text whose mode table marks the given modes loaded, their overlays in the
// given files of directory 1.
Bytes executable_text(const std::map<u32, u32>& files_of_modes) {
  Bytes text(kTextBytes, 0);
  for (const auto& [mode, file] : files_of_modes) {
    put_u32(text, kModeTable - kText + 16 * mode + 12, 1);
    put_u32(text, kOverlayFiles - kText + 4 * mode, file);
  }
  return text;
}

// Files of directory 1 by number, and of other directories by both; everything else is not
// there. A file's record follows it: at a sector of its own, of its size.
struct Files {
  std::map<u32, Bytes> by_number;
  std::map<std::pair<u32, u32>, Bytes> elsewhere;
  mutable u32 reads = 0;
  const Bytes* file(u32 directory, u32 number) const {
    if (directory == 1) {
      const auto found = by_number.find(number);
      return found == by_number.end() ? nullptr : &found->second;
    }
    const auto found = elsewhere.find({directory, number});
    return found == elsewhere.end() ? nullptr : &found->second;
  }
  digests::ReadFile reader() const {
    return [this](u32 directory, u32 number) -> std::expected<Bytes, std::string> {
      reads += 1;
      const Bytes* found = file(directory, number);
      if (!found) return std::unexpected("no such file");
      return *found;
    };
  }
  digests::FindFile finder() const {
    return [this](u32 directory, u32 number) -> std::optional<qel_disc::index::Record> {
      const Bytes* found = file(directory, number);
      if (!found) return std::nullopt;
      return qel_disc::index::Record{1000 * directory + number,
                                     static_cast<std::int32_t>(found->size())};
    };
  }
};

// The address of the map's first row of an overlay.
u32 first_row_of(std::string_view overlay) {
  for (const auto& c : digests::map_checks()) {
    if (c.overlay == overlay) return c.address;
  }
  ADD_FAILURE() << "the map checks no row of " << overlay;
  return 0;
}

// The movie player's image: file 1 of the movie directory (24, 0), read as it stands.
constexpr u32 kMovieDirectory = 24;
constexpr u32 kPlayerImage = 0x801D3000;

std::uint64_t digest_at(const Bytes& image, u32 base, u32 address, u32 length) {
  return fnv1a64(std::span(image).subspan(address - base, length));
}

// Two mode overlays on a disc, and a table of six groups.
struct Disc {
  Disc() {
    files.by_number = {{8, qel_testkit::lzss::pack(field)}, {9, qel_testkit::lzss::pack(battle)}};
  }
  digests::Derived derive(std::span<const digests::Check> checks) {
    return digests::derive({kText, text, {}}, files.reader(), files.finder(), checks, groups);
  }

  Bytes field = overlay_code(0x800, 1);
  Bytes battle = overlay_code(0x600, 2);
  Bytes text = executable_text({{1, 8}, {2, 9}});
  Files files;
  std::vector<digests::Group> groups = {{"empty", true}, {"a", false}, {"b", false},
                                        {"c", false},    {"d", false}, {"e", false}};
};

class Derivation : public ::testing::Test, public Disc {};

TEST_F(Derivation, EachRowGetsTheDigestOfItsOwnOverlaysCode) {
  const u32 shared = kOverlayArea + 0x100;
  const digests::Check checks[] = {
      {shared, 32, "field", 1},  // one address, two overlays
      {shared, 32, "battle", 2},
      {0x8003F190, 20, "sounddriver", 3},  // the executable as loaded
      {kOverlayArea + 0x7F8, 8, "field", 4},
  };
  put_u32(text, 0x8003F190 - kText, 0x12345678);
  const auto derived = derive(checks);
  EXPECT_TRUE(derived.notices.empty()) << derived.notices.front();
  EXPECT_TRUE(derived.complete);
  EXPECT_EQ(derived.files_read, 2u);
  const std::vector<std::optional<std::uint64_t>> expected = {
      std::nullopt,
      digest_at(field, kOverlayArea, shared, 32),
      digest_at(battle, kOverlayArea, shared, 32),
      digest_at(text, kText, 0x8003F190, 20),
      digest_at(field, kOverlayArea, kOverlayArea + 0x7F8, 8),
      std::nullopt};
  EXPECT_EQ(derived.table.digests, expected);
  EXPECT_NE(expected[1], expected[2]);
}

// Rows of one length are digested together; each still gets its own bytes' digest.
TEST_F(Derivation, RowsOfOneLengthInARowEachGetTheirOwnDigest) {
  std::vector<digests::Check> checks;
  std::vector<u32> lengths = {32, 32, 32, 32, 32, 8, 32, 32, 32, 32, 20, 32};
  groups.resize(lengths.size() + 1, {"x", false});
  for (u32 k = 0; k < lengths.size(); ++k) {
    checks.push_back({kOverlayArea + 0x40 * k + 4, lengths[k], "field", k + 1});
  }
  const auto derived = derive(checks);
  for (u32 k = 0; k < lengths.size(); ++k) {
    EXPECT_EQ(derived.table.digests[k + 1],
              digest_at(field, kOverlayArea, checks[k].address, lengths[k]))
        << "row " << k;
  }
}

TEST_F(Derivation, ASameCodeGroupGetsOneDigestOrStaysUnmappedWithItsRowsNamed) {
  // Group a: the same bytes at two rows of two overlays; group b: rows that differ.
  const Bytes same = overlay_code(32, 9);
  std::copy(same.begin(), same.end(), field.begin() + 0x40);
  std::copy(same.begin(), same.end(), battle.begin() + 0x200);
  files.by_number = {{8, qel_testkit::lzss::pack(field)}, {9, qel_testkit::lzss::pack(battle)}};
  const digests::Check checks[] = {
      {kOverlayArea + 0x40, 32, "field", 1},
      {kOverlayArea + 0x200, 32, "battle", 1},
      {kOverlayArea + 0x80, 32, "field", 2},
      {kOverlayArea + 0xC0, 32, "battle", 2},
  };
  const auto derived = derive(checks);
  EXPECT_EQ(derived.table.digests[1], fnv1a64(same));
  EXPECT_FALSE(derived.table.digests[2].has_value());
  EXPECT_EQ(derived.notices,
            std::vector<std::string>{"code digests: group b left unmapped: the code of its rows "
                                     "differs (0x8006fb70 in field, 0x8006fbb0 in battle)"});
}

// What stays unmapped, and what boot says of it: nothing where the executable has no such place.
TEST_F(Derivation, WhatCannotBeDerivedStaysUnmapped) {
  struct Case {
    const char* what;
    digests::Check check;
    std::function<void(Disc&)> change;
    std::vector<std::string> notices;
    bool complete = true;
  };
  const Case cases[] = {
      {"an overlay with no known place", {kOverlayArea, 32, "nowhere", 1}, nullptr, {}},
      {"a group the module knows itself", {kOverlayArea, 8, "field", 0}, nullptr, {}},
      {"a row past the overlay's end",
       {kOverlayArea + 0x7F0, 32, "field", 1},
       nullptr,
       {"code digests: row 0x800702e0 lies outside the field overlay"}},
      {"a resident mode",
       {kOverlayArea, 32, "field", 1},
       [](Disc& d) { put_u32(d.text, kModeTable - kText + 16 + 12, 0); },
       {}},
      {"a file that is not there",
       {kOverlayArea, 32, "field", 1},
       [](Disc& d) { d.files.by_number.erase(8); },
       {"code digests: the field overlay not read: file 8 of directory 1: no such file"},
       false},
      {"a file number that names nothing",
       {kOverlayArea, 32, "field", 1},
       [](Disc& d) { put_u32(d.text, kOverlayFiles - kText + 4, 0xFFFFFFFF); },
       {"code digests: the field overlay not read: its file number -1 names no file"}},
      {"a file not packed as the game packs",
       {kOverlayArea, 32, "field", 1},
       [](Disc& d) { d.files.by_number[8] = {0x10, 0, 0, 0, 0x01, 0x05, 0x00}; },
       {"code digests: the field overlay not read: file 8 of directory 1 is not packed as the "
        "game packs overlays, or larger than RAM"}},
      {"a mode table beyond the executable",
       {kOverlayArea, 32, "field", 1},
       [](Disc& d) { d.text.resize(0x8000); },
       {}},
      {"a resident row beyond the executable",
       {0x8003F190, 20, "sounddriver", 1},
       [](Disc& d) { d.text.resize(0x20000); },
       {}},
  };
  for (const Case& c : cases) {
    Disc d;
    if (c.change) c.change(d);
    const auto derived = d.derive(std::span(&c.check, 1));
    EXPECT_EQ(derived.table.digests, std::vector<std::optional<std::uint64_t>>(6)) << c.what;
    EXPECT_EQ(derived.notices, c.notices) << c.what;
    EXPECT_EQ(derived.complete, c.complete) << c.what;
  }
}

// The player's image is no packed overlay: its bytes land at 0x801D3000 as the file holds them.
TEST_F(Derivation, TheMoviePlayersImageIsReadAsItStandsAtItsPlace) {
  text = executable_text({{1, 8}, {2, 9}, {6, 10}});
  const Bytes image = overlay_code(0x3000, 5);
  const digests::Check inside[] = {
      {kPlayerImage + 0xC4, 32, "moviedecoder", 1},
      {kPlayerImage + 0x2A04, 32, "moviedecoder", 2},
  };
  files.elsewhere[{kMovieDirectory, 1}] = image;
  const auto derived = derive(inside);
  EXPECT_TRUE(derived.notices.empty()) << derived.notices.front();
  EXPECT_TRUE(derived.complete);
  EXPECT_EQ(derived.files_read, 1u);
  EXPECT_EQ(derived.table.digests[1], digest_at(image, kPlayerImage, kPlayerImage + 0xC4, 32));
  EXPECT_EQ(derived.table.digests[2], digest_at(image, kPlayerImage, kPlayerImage + 0x2A04, 32));

  struct Case {
    const char* what;
    std::function<void(Disc&)> change;
    std::string notice;
    bool complete = true;
  };
  const Case cases[] = {
      {"a movie directory without the file", [](Disc& d) { d.files.elsewhere.clear(); },
       "code digests: the moviedecoder overlay not read: file 1 of directory 24: no such file",
       false},
      {"an image that ends before the row",
       [](Disc& d) {
         d.files.elsewhere[{kMovieDirectory, 1}] = overlay_code(0xD0, 5);
       },
       "code digests: row 0x801d30c4 lies outside the moviedecoder overlay"},
      {"a movie mode that is resident reads no image",
       [](Disc& d) {
         d.text = executable_text({{1, 8}, {2, 9}});
       },
       ""},
      {"an image larger than the RAM above its place",
       [](Disc& d) {
         d.files.elsewhere[{kMovieDirectory, 1}] = Bytes(0x2D001, 0);
       },
       "code digests: the moviedecoder overlay not read: file 1 of directory 24 reaches past "
       "the end of RAM"},
  };
  for (const Case& c : cases) {
    Disc d;
    d.text = text;
    d.files.elsewhere[{kMovieDirectory, 1}] = image;
    c.change(d);
    const auto spoiled = d.derive(std::span(inside, 1));
    EXPECT_EQ(spoiled.table.digests, std::vector<std::optional<std::uint64_t>>(6)) << c.what;
    EXPECT_EQ(spoiled.notices,
              c.notice.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.notice})
        << c.what;
    EXPECT_EQ(spoiled.complete, c.complete) << c.what;
  }
}

// The name entry's program is menu screen 3's, file 8 of the menu directory (16, 0), which every
// mode that opens the menu reads as it stands to 0x801C5000; a disc without that directory has
// no menu to read it for.
TEST_F(Derivation, TheNameEntrysProgramIsReadFromTheMenusScreenFile) {
  constexpr u32 kScreenProgram = game_globals::menu_screen_program;
  const u32 kRow = first_row_of("nameentry");
  const digests::Check row[] = {{kRow, 32, "nameentry", 1}};
  const Bytes program = overlay_code(kRow + 0x100 - kScreenProgram, 6);
  struct Case {
    const char* what;
    std::map<std::pair<u32, u32>, Bytes> menu;
    std::optional<std::uint64_t> digest;
    std::vector<std::string> notices;
    bool complete = true;
  };
  const Case cases[] = {
      {"the screen file",
       {{{16, 1}, Bytes(64, 1)}, {{16, 8}, program}},
       digest_at(program, kScreenProgram, kRow, 32),
       {}},
      {"no menu directory", {}, std::nullopt, {}},
      {"a menu directory without it",
       {{{16, 1}, Bytes(64, 1)}},
       std::nullopt,
       {"code digests: the nameentry overlay not read: file 8 of directory 16: no such file"},
       false},
      {"another screen's file in its place",
       {{{16, 1}, Bytes(64, 1)}, {{16, 8}, Bytes(0x40, 2)}},
       std::nullopt,
       {"code digests: row 0x801cb1c4 lies outside the nameentry overlay"}},
  };
  for (const Case& c : cases) {
    Disc d;
    d.files.elsewhere = c.menu;
    const auto derived = d.derive(row);
    EXPECT_EQ(derived.table.digests[1], c.digest) << c.what;
    EXPECT_EQ(derived.notices, c.notices) << c.what;
    EXPECT_EQ(derived.complete, c.complete) << c.what;
  }
}

// The battle's high overlays lie where no record says: a file in such a place answers its rows
// only where it can hold their code, in the span the battle reads it into; else it is not read,
// and boot says why.
TEST_F(Derivation, AFileInAnAssumedPlaceIsReadOnlyWhereItCanHoldItsRowsCode) {
  constexpr u32 kBase = game_globals::battle_high_overlay5;
  constexpr u32 kEnd = game_globals::battle_high_overlay6;
  const digests::Check rows[] = {{0x801E6C80, 32, "battlesetup", 1},
                                 {0x801E6D34, 32, "battlesetup", 2}};
  const Bytes code = overlay_code(kEnd - kBase, 7);
  const auto with = [&](u32 at, const Bytes& bytes) {
    Bytes out = code;
    std::copy(bytes.begin(), bytes.end(), out.begin() + (at - kBase));
    return out;
  };
  Bytes fill_words;
  for (int k = 0; k < 8; ++k) fill_words.insert(fill_words.end(), {0xEF, 0xBE, 0xAD, 0xDE});
  struct Case {
    const char* what;
    Bytes file;
    std::string why_not;  // empty: read
  };
  const Case cases[] = {
      {"code at its rows", code, ""},
      {"one byte past its span",
       [&] {
         Bytes b = code;
         b.push_back(0);
         return b;
       }(),
       "its 12289 bytes do not fit below 0x801e9000"},
      {"ending inside its first row", Bytes(code.begin(), code.begin() + 0xC90),
       "its 3216 bytes end before its row 0x801e6c80"},
      {"zero at its first row", with(0x801E6C80, Bytes(32, 0)),
       "its bytes at its row 0x801e6c80 are not code"},
      {"a fill word at its second row", with(0x801E6D34, fill_words),
       "its bytes at its row 0x801e6d34 are not code"},
  };
  for (const Case& c : cases) {
    Disc d;
    d.text = executable_text({{2, 9}});
    d.files.elsewhere[{12, 5}] = c.file;
    const auto derived = d.derive(rows);
    EXPECT_TRUE(derived.complete) << c.what;
    if (c.why_not.empty()) {
      EXPECT_TRUE(derived.notices.empty()) << c.what;
      EXPECT_EQ(derived.table.digests[1], digest_at(c.file, kBase, 0x801E6C80, 32)) << c.what;
      EXPECT_EQ(derived.table.digests[2], digest_at(c.file, kBase, 0x801E6D34, 32)) << c.what;
      continue;
    }
    EXPECT_EQ(derived.notices,
              std::vector<std::string>{"code digests: the battlesetup overlay not read: file 5 of "
                                       "directory 12 cannot hold its code: " +
                                       c.why_not})
        << c.what;
    EXPECT_EQ(derived.table.digests, std::vector<std::optional<std::uint64_t>>(6)) << c.what;
  }
}

// A group's rows in overlays whose places are given decide its digest; its rows in an assumed
// place that differ from them stay unanswered, and the group still answers the given ones. Rows
// that differ among the given places, or among the assumed ones alone, leave it unmapped.
TEST_F(Derivation, TheGivenPlacesDecideAGroupWhoseRowsDiffer) {
  constexpr u32 kSetup = 0x801E6000, kSetupRow = 0x801E6C80, kOwnRow = 0x801E6D34;
  constexpr u32 kScriptRow = 0x801E93E8, kBattleRow = kOverlayArea + 0x200;
  const Bytes setup = overlay_code(0x3000, 8);
  struct Case {
    const char* what;
    std::vector<digests::Check> checks;
    std::optional<std::uint64_t> shared;  // group 1's digest
    std::vector<std::string> notices;
  };
  const std::uint64_t battles = digest_at(battle, kOverlayArea, kBattleRow, 32);
  const std::uint64_t setups = digest_at(setup, kSetup, kSetupRow, 32);
  const Case cases[] = {
      {"a given row and an assumed one",
       {{kBattleRow, 32, "battle", 1},
        {kSetupRow, 32, "battlesetup", 1},
        {kOwnRow, 32, "battlesetup", 2}},
       battles,
       {"code digests: group a takes the code of its rows in overlays whose places are given; its "
        "rows that differ stay unanswered (0x801e6c80 in battlesetup)"}},
      {"two assumed rows that differ",
       {{kSetupRow, 32, "battlesetup", 1},
        {kScriptRow, 32, "battlescript", 1},
        {kOwnRow, 32, "battlesetup", 2}},
       std::nullopt,
       {"code digests: group a left unmapped: the code of its rows differs (0x801e6c80 in "
        "battlesetup, 0x801e93e8 in battlescript)"}},
      {"an assumed row alone",
       {{kSetupRow, 32, "battlesetup", 1}, {kOwnRow, 32, "battlesetup", 2}},
       setups,
       {}},
  };
  for (const Case& c : cases) {
    Disc d;
    d.text = executable_text({{2, 9}});
    d.files.elsewhere[{12, 5}] = setup;
    d.files.elsewhere[{12, 6}] = overlay_code(0x1000, 9);
    const auto derived = d.derive(c.checks);
    EXPECT_EQ(derived.table.digests[1], c.shared) << c.what;
    EXPECT_EQ(derived.table.digests[2], digest_at(setup, kSetup, kOwnRow, 32)) << c.what;
    EXPECT_EQ(derived.notices, c.notices) << c.what;
  }
}

// The battle's high-memory overlays and effect modules, files of the battle kit's images read
// as they stand: each of their groups takes the digest the kit gives its code, while the battle
// mode's overlay is loaded; the modules' kinds are found from their code, whichever files hold
// them.
class BattleOverlays : public ::testing::Test {
 protected:
  using Kit = qel_testkit::battle::BattleOverlay;
  using Digests = std::map<u32, std::uint64_t>;  // by group

  void SetUp() override {
    files.by_number[9] = qel_testkit::lzss::pack(map_overlay("battle", 0x52000, 2));
    for (const Kit::Placed& p : Kit::kPlaced) {
      auto image = Kit::placed(p.overlay);
      ASSERT_TRUE(image) << image.error();
      files.elsewhere[{p.directory, p.file}] = image->bytes;
      if (p.directory == kModules) module_file[std::string(p.overlay)] = p.file;
      for (const Kit::Digest& d : image->digests) {
        // Entries of 16 bytes from the module's table at 0x60000000.
        const u32 group = (d.entry - 0x60000000) / 16;
        expected[group] = d.value;
        of_overlay[std::string(p.overlay)].push_back(group);
      }
    }
  }
  static Bytes map_overlay(std::string_view overlay, u32 size, u32 seed) {
    std::vector<qel_testkit::disc::CodeRow> rows;
    for (const auto& c : digests::map_checks()) {
      if (c.overlay == overlay) rows.push_back({c.address, c.length, c.group});
    }
    return qel_testkit::disc::overlay_code(kOverlayArea, size, rows, seed);
  }
  digests::Derived derive() const {
    return digests::derive({kText, text, {}}, files.reader(), files.finder());
  }
  // Whether every group of the overlay has the kit's digest.
  bool placed(const digests::Derived& derived, const std::string& overlay) const {
    return std::all_of(of_overlay.at(overlay).begin(), of_overlay.at(overlay).end(),
                       [&](u32 g) { return derived.table.digests.at(g) == expected.at(g); });
  }

  static constexpr u32 kModules = 14;
  Bytes text = executable_text({{2, 9}});
  Files files;
  Digests expected;
  std::map<std::string, std::vector<u32>> of_overlay;
  std::map<std::string, u32> module_file;
};

TEST_F(BattleOverlays, EachIsReadAsItStandsAtItsPlace) {
  ASSERT_EQ(of_overlay.size(), std::size(Kit::kPlaced)) << "every placed overlay has rows";
  const auto derived = derive();
  EXPECT_TRUE(derived.notices.empty()) << derived.notices.front();
  EXPECT_TRUE(derived.complete);
  EXPECT_EQ(derived.files_read, 1 + std::size(Kit::kPlaced));
  for (const auto& [group, value] : expected) {
    EXPECT_EQ(derived.table.digests.at(group), value) << digests::map_groups()[group].name;
  }
  // The file's own bytes decide: other code at a module's row gives that code's digest.
  const digests::Check* row = nullptr;
  for (const auto& c : digests::map_checks()) {
    if (c.overlay == "module_hold" && !row) row = &c;
  }
  ASSERT_NE(row, nullptr);
  Bytes& file = files.elsewhere[{kModules, module_file.at("module_hold")}];
  for (u32 k = 0; k < row->length; ++k) file[row->address - Kit::kModuleArea + k] ^= k + 1;
  const auto changed = derive();
  EXPECT_EQ(changed.table.digests.at(row->group),
            fnv1a64(std::span(file).subspan(row->address - Kit::kModuleArea, row->length)));
  EXPECT_NE(changed.table.digests.at(row->group), expected.at(row->group));
}

// Which file holds which kind is found from the code: the modules shuffled among the files of
// their directory, on several seeds, each kind still gets its own code's digests.
TEST_F(BattleOverlays, EachModulesKindIsFoundWhateverFileHoldsIt) {
  std::vector<std::string> kinds;
  std::vector<u32> numbers;
  for (const auto& [kind, number] : module_file) {
    kinds.push_back(kind);
    numbers.push_back(number);
  }
  for (const std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    std::mt19937 random(seed);
    std::vector<u32> shuffled = numbers;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    Files moved = files;
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      moved.elsewhere[{kModules, shuffled[k]}] = files.elsewhere.at({kModules, numbers[k]});
    }
    const auto derived = digests::derive({kText, text, {}}, moved.reader(), moved.finder());
    EXPECT_TRUE(derived.notices.empty()) << "seed " << seed << ": " << derived.notices.front();
    for (const std::string& kind : kinds) EXPECT_TRUE(placed(derived, kind)) << kind << " " << seed;
  }
}

// A kind that no file answers, or that more than one file could hold, is not placed: its groups
// stay unmapped and boot names the files; the other kinds are placed as before.
TEST_F(BattleOverlays, AKindThatNoOneFileAnswersIsNotPlaced) {
  const u32 spare = 9;  // the file after the kit's modules
  struct Case {
    const char* what;
    std::function<void(Files&, const std::map<std::string, u32>&)> change;
    std::set<std::string> unplaced;
    std::vector<std::string> notices;
  };
  const Case cases[] = {
      {"code everywhere in a further file",
       [&](Files& f, const auto&) {
         f.elsewhere[{kModules, spare}] =
             qel_testkit::disc::overlay_code(Kit::kModuleArea, Kit::kModuleBytes, {}, 11);
       },
       {"module_spin", "module_burst", "module_debris", "module_hold", "module_scroll"},
       {"code digests: the module_spin overlay not placed: files 3 and 9 of directory 14 could "
        "each hold its code",
        "code digests: the module_burst overlay not placed: files 3, 5 and 9 of directory 14 "
        "could each hold its code",
        "code digests: the module_debris overlay not placed: files 6 and 9 of directory 14 could "
        "each hold its code",
        "code digests: the module_hold overlay not placed: files 7 and 9 of directory 14 could "
        "each hold its code",
        "code digests: the module_scroll overlay not placed: files 8 and 9 of directory 14 could "
        "each hold its code"}},
      {"the scroll's file the only one with code at the hold's rows as well",
       [&](Files& f, const auto& at) {
         f.elsewhere[{kModules, at.at("module_hold")}] = Bytes(Kit::kModuleBytes, 0);
         const Bytes& hold = files.elsewhere.at({kModules, at.at("module_hold")});
         Bytes& scroll = f.elsewhere[{kModules, at.at("module_scroll")}];
         std::copy(hold.begin() + 0x508, hold.begin() + 0x528, scroll.begin() + 0x508);
       },
       {"module_hold", "module_scroll"},
       {"code digests: the module_hold overlay not placed: file 8 of directory 14 answers it and "
        "another kind alike",
        "code digests: the module_scroll overlay not placed: file 8 of directory 14 answers it and "
        "another kind alike"}},
      {"the debris file empty",
       [&](Files& f, const auto& at) {
         f.elsewhere[{kModules, at.at("module_debris")}] = Bytes(Kit::kModuleBytes, 0);
       },
       {"module_debris"},
       {"code digests: the module_debris overlay not placed: no file of directory 14 holds its "
        "code"}},
      {"the tiles' shared routine unlike the battle's",
       [&](Files& f, const auto& at) {
         f.elsewhere[{kModules, at.at("module_tiles")}][0x278] ^= 1;
       },
       // Then the burst's one row is answered by its own file and the tiles' alike.
       {"module_tiles", "module_burst"},
       {"code digests: the module_tiles overlay not placed: no file of directory 14 holds its "
        "code",
        "code digests: the module_burst overlay not placed: files 4 and 5 of directory 14 could "
        "each hold its code"}},
  };
  for (const Case& c : cases) {
    Files changed = files;
    c.change(changed, module_file);
    const auto derived = digests::derive({kText, text, {}}, changed.reader(), changed.finder());
    EXPECT_EQ(derived.notices, c.notices) << c.what;
    for (const auto& [kind, number] : module_file) {
      if (c.unplaced.contains(kind)) {
        for (const u32 g : of_overlay.at(kind)) {
          const bool shared = digests::map_groups()[g].name == std::string_view("0x800B383C");
          EXPECT_EQ(derived.table.digests.at(g).has_value(), shared) << c.what << ": " << kind;
        }
      } else {
        EXPECT_TRUE(placed(derived, kind)) << c.what << ": " << kind;
      }
    }
  }
}

TEST_F(BattleOverlays, WhatIsNotThereStaysUnmapped) {
  // A high overlay's file missing: its groups unmapped, the others placed, and no cache kept.
  files.elsewhere.erase({12, 6});
  const auto derived = derive();
  EXPECT_EQ(derived.notices,
            std::vector<std::string>{"code digests: the battlescript overlay not read: file 6 of "
                                     "directory 12: no such file"});
  EXPECT_FALSE(derived.complete);
  for (const auto& [overlay, groups] : of_overlay) {
    if (overlay != "battlescript") {
      EXPECT_TRUE(placed(derived, overlay)) << overlay;
    }
  }
  for (const u32 g : of_overlay.at("battlescript")) {
    EXPECT_FALSE(derived.table.digests.at(g).has_value());
  }
  // A resident battle mode reads none of its files.
  text = executable_text({});
  const u32 reads = files.reads;
  const auto resident = derive();
  EXPECT_EQ(files.reads, reads);
  EXPECT_TRUE(resident.notices.empty()) << resident.notices.front();
  for (const auto& [overlay, groups] : of_overlay) {
    for (const u32 g : groups) EXPECT_FALSE(resident.table.digests.at(g).has_value()) << overlay;
  }
}

// The cache is keyed by the records of every file the table is derived from: another dump
// behind the same executable whose battle files lie otherwise is derived again. Each file's
// record changed alone (one byte more) changes the key, and so does a further module file.
TEST_F(BattleOverlays, TheCacheKeyNamesTheRecordOfEveryFileTheTableIsDerivedFrom) {
  files.elsewhere[{16, 1}] = Bytes(64, 1);
  files.elsewhere[{16, 8}] = Bytes(0x7000, 2);
  const digests::Executable exe{kText, text, {}};
  const std::string key = digests::overlay_records(exe, files.finder());
  std::vector<std::pair<u32, u32>> each = {{1, 9}, {16, 8}, {12, 4}, {12, 5}, {12, 6}};
  for (u32 n = 3; n <= 8; ++n) each.push_back({kModules, n});
  for (const auto& [directory, number] : each) {
    Files changed = files;
    if (directory == 1) {
      changed.by_number.at(number).push_back(0);
    } else {
      changed.elsewhere.at({directory, number}).push_back(0);
    }
    EXPECT_NE(digests::overlay_records(exe, changed.finder()), key) << directory << "/" << number;
  }
  Files more = files;
  more.elsewhere[{kModules, 9}] = Bytes(16, 3);
  EXPECT_NE(digests::overlay_records(exe, more.finder()), key) << "a further module file";
  EXPECT_EQ(digests::overlay_records(exe, files.finder()), key) << "the same records";
}

TEST(DigestTable, IsWrittenIntoTheModuleWithUnmappedGroupsUnknown) {
  qel_testkit::game_memory::ModuleMemory module;
  auto& memory = module.memory();
  const std::vector<digests::Group> groups = {{"empty", true}, {"a", false}, {"b", false}};
  // Old entries: the module's own, and stale ones that must not survive.
  for (u32 word = 0; word < 12; ++word) ASSERT_TRUE(memory.write_u32(0x60000000 + 4 * word, 0xEE));
  const digests::Table table{{0x1111, 0x0123456789ABCDEFull, std::nullopt}};
  ASSERT_TRUE(digests::install(memory, table, groups));
  const std::vector<u32> expected = {0xEE,       0xEE,       0xEE, 0xEE,  // left to the module
                                     0x89ABCDEF, 0x01234567, 1,    0,     // a: known
                                     0,          0,          0,    0};    // b: never matches
  for (u32 word = 0; word < 12; ++word) {
    EXPECT_EQ(memory.read_u32(0x60000000 + 4 * word).value(), expected[word]) << word;
  }
}

// What a call that found no code was looking for: the running mode's overlay at that mode's
// table entry (0 when the entry is empty), else the overlays the checks name at the address,
// the running mode's alone when it is among them.
TEST(OverlayLookedFor, TheModesEntryOrTheOverlaysCheckedAtTheAddress) {
  qel_testkit::game_memory::ModuleMemory module;
  auto& memory = module.memory();
  ASSERT_TRUE(memory.write_u32(kModeTable + 16 * 1, 0x80070CFC));  // the field's entry
  const std::vector<digests::Check> checks = {
      {0x80070CFC, 32, "field", 0},       {0x80071000, 32, "battle", 1},
      {0x80071000, 32, "field", 2},       {0x80071000, 32, "worldmap", 3},
      {0x801E6C80, 32, "battlesetup", 4}, {0x801E6C80, 32, "battlesetup", 5}};
  struct Case {
    const char* what;
    u32 address;
    std::optional<u32> mode;
    std::optional<std::string> overlay;
  };
  const Case cases[] = {
      {"an empty entry of the world map", 0, 3, "worldmap"},
      {"the field's entry", 0x80070CFC, 1, "field"},
      {"the running mode's among others", 0x80071000, 1, "field"},
      {"another mode's among others", 0x80071000, 4, "battle, field or worldmap"},
      {"no mode reported", 0x80071000, std::nullopt, "battle, field or worldmap"},
      {"one overlay checked twice", 0x801E6C80, 2, "battlesetup"},
      {"a mode without a known place", 0, 5, std::nullopt},
      {"nothing checked there", 0x80072000, 1, std::nullopt},
      {"a null call with no mode", 0, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(digests::overlay_looked_for(c.address, c.mode, memory, checks), c.overlay) << c.what;
  }
  // The map's own checks name the overlays looked for, whichever mode runs: the battle set-up
  // overlay, the effect modules that share an address, the name entry's program.
  EXPECT_EQ(digests::overlay_looked_for(0x801E6C80, 2, memory), "battlesetup");
  EXPECT_EQ(digests::overlay_looked_for(0x801FC000, 2, memory),
            "module_burst, module_spin or module_tiles");
  EXPECT_EQ(digests::overlay_looked_for(first_row_of("nameentry"), 1, memory), "nameentry");
}

const std::string kIdentity(64, 'a');
constexpr std::uint64_t kFingerprint = 0x0F1E2D3C4B5A6978ull;
const std::string kOverlays = "1/8@100+5000";

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(DigestCache, ReadsBackWhatItWroteAndNothingElse) {
  const digests::Table table{{std::nullopt, 0xFEDCBA9876543210ull, 7}};
  const std::string text = digests::encode_cache(table, kIdentity, kOverlays, kFingerprint);
  EXPECT_EQ(digests::decode_cache(bytes_of(text), kIdentity, kOverlays, kFingerprint, 3), table);

  const auto changed = [&](std::size_t at, char c) {
    std::string t = text;
    t[at] = c;
    return t;
  };
  const std::size_t digest = text.find("fedcba");
  const struct {
    const char* what;
    std::string text;
    std::string identity;
    std::string overlays;
    std::uint64_t fingerprint;
    std::size_t groups;
  } refused[] = {
      {"a changed digit", changed(digest, '0'), kIdentity, kOverlays, kFingerprint, 3},
      {"cut short", text.substr(0, text.size() - 5), kIdentity, kOverlays, kFingerprint, 3},
      {"empty", "", kIdentity, kOverlays, kFingerprint, 3},
      {"another disc's", text, std::string(64, 'b'), kOverlays, kFingerprint, 3},
      {"other overlay files", text, kIdentity, "1/8@100+5001", kFingerprint, 3},
      {"another map's", text, kIdentity, kOverlays, kFingerprint + 1, 3},
      {"other groups", text, kIdentity, kOverlays, kFingerprint, 4},
      {"more after its check", text + "x\n", kIdentity, kOverlays, kFingerprint, 3},
  };
  for (const auto& r : refused) {
    EXPECT_FALSE(
        digests::decode_cache(bytes_of(r.text), r.identity, r.overlays, r.fingerprint, r.groups))
        << r.what;
  }
}

// An overlay with code at every row the map's checks give it.
Bytes map_overlay(std::string_view overlay, u32 size, u32 seed, u32 base = kOverlayArea) {
  std::vector<qel_testkit::disc::CodeRow> rows;
  for (const auto& c : digests::map_checks()) {
    if (c.overlay == overlay) rows.push_back({c.address, c.length, c.group});
  }
  return qel_testkit::disc::overlay_code(base, size, rows, seed);
}

// A boot executable and overlay files for the map's own movie and world-map checks.
class CachedLoad : public ::testing::Test {
 protected:
  CachedLoad() {
    std::string pattern = (fs::temp_directory_path() / "qel-digests-XXXXXX").string();
    folder = ::mkdtemp(pattern.data());
    // Long enough for every row of the two.
    files.by_number = {{8, qel_testkit::lzss::pack(map_overlay("movie", 0x28000, 3))},
                       {9, qel_testkit::lzss::pack(map_overlay("worldmap", 0x28000, 4))}};
    files.elsewhere[{kMovieDirectory, 1}] = map_overlay("moviedecoder", 0x15910, 5, kPlayerImage);
  }
  ~CachedLoad() override {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  digests::Loaded load(const std::string& identity = kIdentity) {
    return digests::load(folder, identity, {kText, text, {}}, files.reader(), files.finder());
  }
  fs::path cache() const { return digests::cache_path(folder, kIdentity); }

  fs::path folder;
  Bytes text = executable_text({{6, 8}, {3, 9}});
  Files files;
};

TEST_F(CachedLoad, ASecondStartReadsNoOverlay) {
  const auto first = load();
  EXPECT_EQ(first.from, digests::Loaded::From::kDisc);
  EXPECT_EQ(first.files_read, 3u);
  ASSERT_TRUE(fs::exists(cache()));
  const u32 reads = files.reads;
  const auto second = load();
  EXPECT_EQ(second.from, digests::Loaded::From::kCache);
  EXPECT_EQ(files.reads, reads) << "no overlay read";
  EXPECT_EQ(second.table, first.table);
  EXPECT_TRUE(second.notices.empty());
  // Every group of the movie's, the world map's, the movie player's and the sound driver's rows,
  // and no other.
  std::vector<bool> placed(digests::map_groups().size(), false);
  for (const auto& c : digests::map_checks()) {
    if (c.overlay == "movie" || c.overlay == "worldmap" || c.overlay == "moviedecoder" ||
        c.overlay == "sounddriver") {
      placed[c.group] = !digests::map_groups()[c.group].known;
    }
  }
  for (std::size_t g = 0; g < placed.size(); ++g) {
    EXPECT_EQ(first.table.digests[g].has_value(), placed[g]) << digests::map_groups()[g].name;
  }
  EXPECT_TRUE(first.notices.empty()) << first.notices.front();
}

TEST_F(CachedLoad, ADamagedOrForeignCacheIsRebuilt) {
  const auto derived = load();
  struct Case {
    const char* what;
    std::function<void()> spoil;
  };
  const Case cases[] = {
      {"damaged",
       [&] {
         auto bytes = qel_testkit::read_file(cache());
         bytes[bytes.size() / 2] ^= 1;
         qel_testkit::disc::write_file(cache(), bytes);
       }},
      {"another disc's",
       [&] {
         load(std::string(64, 'c'));
         fs::copy_file(digests::cache_path(folder, std::string(64, 'c')), cache(),
                       fs::copy_options::overwrite_existing);
       }},
  };
  for (const Case& c : cases) {
    c.spoil();
    const u32 reads = files.reads;
    const auto rebuilt = load();
    EXPECT_EQ(rebuilt.from, digests::Loaded::From::kDisc) << c.what;
    EXPECT_GT(files.reads, reads) << c.what;
    EXPECT_EQ(rebuilt.table, derived.table) << c.what;
    ASSERT_EQ(rebuilt.notices.size(), 1u) << c.what;
    EXPECT_EQ(rebuilt.notices[0],
              "code digests: " + cache().string() +
                  " is damaged, another disc's or another build's, or made from other "
                  "overlay files; derived again");
    EXPECT_EQ(load().from, digests::Loaded::From::kCache) << c.what << ": rewritten";
  }
}

// Another dump with the same executable: the world map's file is another, so the cache made
// from the first is not trusted, and the table is the other file's.
TEST_F(CachedLoad, OtherOverlayFilesBehindTheSameExecutableRebuildIt) {
  const auto first = load();
  // Other code at one world-map row, in a file of another size.
  const digests::Check* row = nullptr;
  for (const auto& c : digests::map_checks()) {
    if (c.overlay == "worldmap" && !digests::map_groups()[c.group].known) row = &c;
    if (row) break;
  }
  ASSERT_NE(row, nullptr);
  Bytes other = map_overlay("worldmap", 0x28100, 4);
  other[row->address - kOverlayArea] ^= 0x40;
  files.by_number[9] = qel_testkit::lzss::pack(other);
  const auto changed = digests::derive({kText, text, {}}, files.reader(), files.finder());
  ASSERT_NE(changed.table.digests[row->group], first.table.digests[row->group]);
  const u32 reads = files.reads;
  const auto rebuilt = load();
  EXPECT_EQ(rebuilt.from, digests::Loaded::From::kDisc);
  EXPECT_EQ(files.reads - reads, 3u);
  EXPECT_EQ(rebuilt.table, changed.table);
  ASSERT_EQ(rebuilt.notices.size(), 1u);
  EXPECT_EQ(rebuilt.notices[0], "code digests: " + cache().string() +
                                    " is damaged, another disc's or another build's, or made "
                                    "from other overlay files; derived again");
  const u32 again = files.reads;
  EXPECT_EQ(load().from, digests::Loaded::From::kCache) << "rewritten for the other files";
  EXPECT_EQ(files.reads, again);
}

TEST_F(CachedLoad, AnIncompleteDerivationIsNotKept) {
  files.by_number.erase(9);
  const auto derived = load();
  EXPECT_EQ(derived.from, digests::Loaded::From::kDisc);
  EXPECT_FALSE(fs::exists(cache()));
}

// A full-size synthetic disc: the five mode overlays packed in directory 1, the movie player's
// image in the movie directory and the sound driver's row in the executable, each with its
// groups' code at every row the map gives it. Every row of a placed overlay gets its group's
// code's digest; the rows of overlays without a place stay unmapped.
TEST(WholeMap, EveryRowOfAPlacedOverlayGetsItsGroupsCodesDigest) {
  namespace kit = qel_testkit::disc;
  struct Mode {
    const char* overlay;
    u32 mode;
    u32 size;
  };
  const Mode modes[] = {{"field", 1, 0x40000},
                        {"battle", 2, 0x52000},
                        {"worldmap", 3, 0x28000},
                        {"arena", 4, 0x20000},
                        {"movie", 6, 0x10000}};
  kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
  u32 file = 8;
  for (const Mode& m : modes) {
    disc.file(1, qel_testkit::lzss::pack(map_overlay(m.overlay, m.size, m.mode)));
    disc.text(kModeTable + 16 * m.mode, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
    disc.text(kOverlayFiles + 4 * m.mode, {static_cast<std::uint8_t>(file++), 0, 0, 0});
  }
  disc.file(kMovieDirectory, map_overlay("moviedecoder", 0x15910, 7, kPlayerImage));
  // The battle's high overlays and effect modules as the battle kit keeps them.
  std::map<u32, std::map<u32, Bytes>> battle_files;
  for (const auto& p : qel_testkit::battle::BattleOverlay::kPlaced) {
    auto image = qel_testkit::battle::BattleOverlay::placed(p.overlay);
    ASSERT_TRUE(image) << image.error();
    battle_files[p.directory][p.file] = std::move(image->bytes);
  }
  for (auto& [directory, files] : battle_files) {
    for (u32 n = 1; n <= files.rbegin()->first; ++n) {
      disc.file(directory, files.contains(n) ? files[n] : Bytes(4, 0));
    }
  }
  std::vector<std::uint32_t> driver_groups;
  for (const auto& c : digests::map_checks()) {
    if (c.overlay != "sounddriver") continue;
    disc.text(c.address, qel_testkit::disc::group_code(c.group, c.length));
    driver_groups.push_back(c.group);
  }
  ASSERT_FALSE(driver_groups.empty());
  qel_testkit::TempDir dir;
  kit::write_file(dir / "disc.bin", disc.build());
  auto source = qel_disc::source::open_path(dir / "disc.bin");
  ASSERT_TRUE(source.has_value());
  const Bytes executable = disc.executable();
  const digests::Executable exe{kText, std::span(executable).subspan(2048), executable};
  const auto derived = digests::derive(exe, digests::disc_files(**source, exe),
                                       digests::disc_records(**source, exe));
  EXPECT_TRUE(derived.notices.empty()) << derived.notices.front();
  EXPECT_EQ(derived.files_read, 6u + std::size(qel_testkit::battle::BattleOverlay::kPlaced));

  std::set<std::string_view> placed = {"field", "battle",       "worldmap",   "arena",
                                       "movie", "moviedecoder", "sounddriver"};
  for (const auto& p : qel_testkit::battle::BattleOverlay::kPlaced) placed.insert(p.overlay);
  std::size_t rows = 0;
  for (const auto& c : digests::map_checks()) {
    if (digests::map_groups()[c.group].known) continue;
    if (!placed.contains(c.overlay)) {
      bool shared = false;  // a group some placed row also holds
      for (const auto& d : digests::map_checks()) {
        shared = shared || (d.group == c.group && placed.contains(d.overlay));
      }
      if (!shared) {
        EXPECT_FALSE(derived.table.digests[c.group].has_value()) << c.overlay;
      }
      continue;
    }
    rows += 1;
    EXPECT_EQ(derived.table.digests[c.group],
              fnv1a64(qel_testkit::disc::group_code(c.group, c.length)))
        << c.overlay << " row " << c.address;
  }
  EXPECT_GT(rows, 780u) << "every placed overlay's rows";
}

// The disc's files as the game finds them: through the tables the executable carries when its
// first word is not 0, else through those of sectors 24 and 40. Each disc here has the other
// copy give the file another file's sector, so only the right copy finds it. A number past its
// directory's last file names no file, though the table holds another directory's there.
TEST(DiscFiles, ReadsAFileOfADirectoryThroughTheTablesTheExecutableChooses) {
  namespace kit = qel_testkit::disc;
  using Copy = kit::TessaluneDisc::TableCopy;
  const struct {
    kit::TessaluneDisc::Tables tables;
    Copy other;
  } cases[] = {{kit::TessaluneDisc::Tables::kOnDisc, Copy::kExecutable},
               {kit::TessaluneDisc::Tables::kInExecutable, Copy::kSectors}};
  for (const auto& c : cases) {
    kit::TessaluneDisc disc = kit::TessaluneDisc::standard(c.tables);
    const Bytes file = overlay_code(5000, 7);
    const Bytes decoy = overlay_code(5000, 8);
    disc.file(1, file).file(1, decoy).file(2, overlay_code(100, 9));
    const u32 number = 8;  // the first after the resident files
    disc.misplace(c.other, 1, number, disc.sector_of(1, number + 1));
    qel_testkit::TempDir dir;
    kit::write_file(dir / "disc.bin", disc.build());
    auto source = qel_disc::source::open_path(dir / "disc.bin");
    ASSERT_TRUE(source.has_value());
    const Bytes executable = disc.executable();
    // The two copies do differ.
    const auto on_disc = qel_disc::index::Index::from_disc(**source);
    const auto carried = qel_disc::index::game_index(executable);
    ASSERT_TRUE(on_disc && carried);
    ASSERT_NE(on_disc->file(1, number), carried->file(1, number));

    const digests::Executable exe{kText, std::span(executable).subspan(2048), executable};
    const auto read = digests::disc_files(**source, exe);
    const auto got = read(1, number);
    ASSERT_TRUE(got.has_value()) << got.error();
    EXPECT_EQ(*got, file);
    const auto find = digests::disc_records(**source, exe);
    EXPECT_EQ(find(1, number), (qel_disc::index::Record{disc.sector_of(1, number), 5000}));
    ASSERT_FALSE(read(1, 6000).has_value()) << "past the file table";
    EXPECT_EQ(find(1, 6000), std::nullopt);
    // File 10 of directory 1 would be file 1 of directory 2.
    ASSERT_TRUE(carried->file(1, number + 2).has_value());
    const auto past = read(1, number + 2);
    ASSERT_FALSE(past.has_value()) << "another directory's file";
    EXPECT_EQ(past.error(), "no such file");
    EXPECT_EQ(find(1, number + 2), std::nullopt);
    EXPECT_TRUE(find(2, 1).has_value());
  }
}

}  // namespace

namespace {

namespace kit = qel_testkit::disc;
constexpr u32 kWorldmap = 3;
constexpr u32 kSkyEntry = 0x800737EC;  // a row of the world map's

std::size_t group_of(u32 address, std::string_view overlay) {
  for (const auto& c : digests::map_checks()) {
    if (c.address == address && c.overlay == overlay) return c.group;
  }
  ADD_FAILURE() << "no row " << address << " in " << overlay;
  return 0;
}

// The digests the module's table holds, read back; none where a group is unmapped or the
// module stores it itself.
digests::Table installed(qel_core::memory::GameMemory& memory) {
  digests::Table table;
  const auto groups = digests::map_groups();
  for (u32 g = 0; g < groups.size(); ++g) {
    std::uint8_t entry[16] = {};
    EXPECT_TRUE(memory.read(0x60000000 + 16 * g, entry));
    std::uint64_t digest = 0;
    for (int i = 7; i >= 0; --i) digest = digest << 8 | entry[i];
    table.digests.push_back(!groups[g].known && entry[8] == 1 ? std::optional(digest)
                                                              : std::nullopt);
  }
  return table;
}

// Two discs of one set, each with its own executable and the world map as its one mode overlay;
// disc 2's differs from disc 1's in one byte at the sky routine's row.
class DiscSwap : public ::testing::Test {
 protected:
  DiscSwap() {
    Bytes other = worldmap;
    other[kSkyEntry - kOverlayArea + 5] ^= 0x40;
    for (const auto& [number, code] : {std::pair{1u, worldmap}, std::pair{2u, other}}) {
      kit::TessaluneDisc disc = kit::TessaluneDisc::standard();
      disc.disc_number(static_cast<std::uint16_t>(number));
      disc.text(kModeTable + 16 * kWorldmap, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0});
      disc.text(kOverlayFiles + 4 * kWorldmap, {8, 0, 0, 0});
      disc.file(1, qel_testkit::lzss::pack(code));
      executables.push_back(disc.executable());
      const fs::path image = dir / ("disc" + std::to_string(number) + ".bin");
      kit::write_file(image, disc.build());
      sources.push_back(std::move(*qel_disc::source::open_path(image)));
    }
    running = {kText, std::span(executables[0]).subspan(2048), executables[0]};
    for (auto& source : sources) {
      own.push_back(digests::derive(running, digests::disc_files(*source, running),
                                    digests::disc_records(*source, running))
                        .table);
    }
  }
  std::string identity(std::size_t k) const {
    return qel_disc::identify::hex(qel_disc::identify::sha256(executables[k]));
  }
  digests::DiscTables tables(const std::optional<fs::path>& data = std::nullopt) {
    EXPECT_TRUE(digests::install(module.memory(), own[0], digests::map_groups()));
    return digests::DiscTables(data, running, identity(0), sources[0].get(), own[0]);
  }

  Bytes worldmap = map_overlay("worldmap", 0x28000, 4);
  qel_testkit::TempDir dir;
  std::vector<Bytes> executables;
  std::vector<std::unique_ptr<qel_disc::source::SectorSource>> sources;
  digests::Executable running;
  std::vector<digests::Table> own;  // each disc's table, derived with disc 1's executable
  qel_testkit::game_memory::ModuleMemory module;
};

TEST_F(DiscSwap, TheTableFollowsTheDiscInTheDriveAndASwapBackRestoresTheFirst) {
  ASSERT_NE(own[0], own[1]) << "the discs' code differs at one row";
  ASSERT_TRUE(own[1].digests[group_of(kSkyEntry, "worldmap")].has_value());
  auto followed = tables();
  followed.follow(module.memory(), sources[0].get());
  EXPECT_TRUE(followed.changes().empty()) << "the booted disc is in the drive";

  followed.follow(module.memory(), sources[1].get());
  EXPECT_EQ(installed(module.memory()), own[1]);
  ASSERT_EQ(followed.changes().size(), 1u);
  EXPECT_EQ(followed.changes()[0].identity, identity(0) + "-" + identity(1));
  ASSERT_TRUE(followed.changes()[0].loaded.has_value());
  EXPECT_EQ(followed.changes()[0].loaded->from, digests::Loaded::From::kDisc);
  EXPECT_EQ(followed.changes()[0].loaded->files_read, 1u);

  followed.follow(module.memory(), nullptr);
  EXPECT_EQ(installed(module.memory()), own[1]) << "an empty drive keeps the table";
  followed.follow(module.memory(), sources[0].get());
  EXPECT_EQ(installed(module.memory()), own[0]);
  followed.follow(module.memory(), sources[1].get());
  EXPECT_EQ(installed(module.memory()), own[1]);
  ASSERT_EQ(followed.changes().size(), 3u);
  EXPECT_FALSE(followed.changes()[1].loaded.has_value()) << "kept, not read again";
  EXPECT_FALSE(followed.changes()[2].loaded.has_value()) << "kept, not read again";
}

TEST_F(DiscSwap, TheOtherDiscsTableIsCachedUnderBothIdentities) {
  qel_testkit::TempDir data;
  {
    auto followed = tables(data.path());
    followed.follow(module.memory(), sources[1].get());
  }
  EXPECT_TRUE(fs::exists(digests::cache_path(data.path(), identity(0) + "-" + identity(1))));
  auto again = tables(data.path());
  again.follow(module.memory(), sources[1].get());
  EXPECT_EQ(installed(module.memory()), own[1]);
  ASSERT_EQ(again.changes().size(), 1u);
  ASSERT_TRUE(again.changes()[0].loaded.has_value());
  EXPECT_EQ(again.changes()[0].loaded->from, digests::Loaded::From::kCache);
  EXPECT_EQ(again.changes()[0].loaded->files_read, 0u);
}

// Disc 2's cache holds disc 1's digests under disc 2's records: the first call the map checks
// that finds no code derives disc 2's table again, rewrites its cache and writes it into the
// module; a call the map does not check derives nothing, and a second miss stops.
TEST_F(DiscSwap, AStaleCacheOfTheDiscInTheDriveIsDerivedAgainOnceAtACheckedCall) {
  qel_testkit::TempDir data;
  const std::string both = identity(0) + "-" + identity(1);
  const fs::path cache = digests::cache_path(data.path(), both);
  {
    auto first = tables(data.path());
    first.follow(module.memory(), sources[1].get());
  }
  // The map's fingerprint as the cache written names it.
  const Bytes written = qel_testkit::read_file(cache);
  const std::string whole(written.begin(), written.end());
  const std::size_t at = whole.find("groups ") + 7;
  const std::uint64_t fingerprint = std::stoull(whole.substr(at, 16), nullptr, 16);
  const std::string text = digests::encode_cache(
      own[0], both, digests::overlay_records(running, digests::disc_records(*sources[1], running)),
      fingerprint);
  ASSERT_TRUE(qel_testkit::write_file(cache, Bytes(text.begin(), text.end())));
  auto followed = tables(data.path());
  followed.follow(module.memory(), sources[1].get());
  ASSERT_EQ(followed.changes().size(), 1u);
  ASSERT_EQ(followed.changes()[0].loaded->from, digests::Loaded::From::kCache);
  EXPECT_EQ(installed(module.memory()), own[0]) << "the stale digests";

  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(followed.renew(module.memory(), 0xFFFFFFFF)) << "no row of the map there";
  EXPECT_TRUE(followed.renewals().empty());
  EXPECT_TRUE(followed.renew(module.memory(), kSkyEntry));
  EXPECT_FALSE(followed.renew(module.memory(), kSkyEntry)) << "derived afresh once";
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(installed(module.memory()), own[1]);
  ASSERT_EQ(followed.renewals().size(), 1u);
  EXPECT_EQ(followed.renewals()[0].identity, both);
  EXPECT_EQ(followed.renewals()[0].loaded->files_read, 1u);
  EXPECT_NE(told.find("matches none of the cached digests; derived again from the disc"),
            std::string::npos)
      << told;

  auto again = tables(data.path());
  again.follow(module.memory(), sources[1].get());
  EXPECT_EQ(again.changes()[0].loaded->from, digests::Loaded::From::kCache);
  EXPECT_EQ(installed(module.memory()), own[1]) << "the cache was rewritten";
  // The booted disc's table was derived at boot (the fixture's own): nothing to renew.
  auto booted = tables(data.path());
  EXPECT_FALSE(booted.renew(module.memory(), kSkyEntry));
}

TEST_F(DiscSwap, ADiscThatIsNotIdentifiedLeavesTheTable) {
  const fs::path blank = dir / "blank.bin";
  kit::write_file(blank, Bytes(2352 * 40, 0));
  auto source = qel_disc::source::open_path(blank);
  ASSERT_TRUE(source.has_value());
  auto followed = tables();
  ::testing::internal::CaptureStderr();
  followed.follow(module.memory(), source->get());
  const std::string told = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(installed(module.memory()), own[0]);
  EXPECT_TRUE(followed.changes().empty());
  EXPECT_NE(told.find("code digests: the disc in the drive not identified: "), std::string::npos)
      << told;
}

}  // namespace
