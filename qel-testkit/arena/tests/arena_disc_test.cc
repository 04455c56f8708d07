// The arena on a synthetic disc as boot and the game read it: the overlay image holds the kit's
// tables and the map's code at every arena row, boot derives the arena's digests from the packed
// image that mode 4's entries name, directories (48, 0) and (48, 1) hold the kit's files, and
// adding the arena moves no file already placed.
#include "qel_testkit/arena/arena_disc.h"

#include <gtest/gtest.h>

#include "dispatch_map_reader.h"
#include "qel_disc/source.h"
#include "qel_game/digests.h"
#include "qel_testkit/arena/fighter_files.h"
#include "qel_testkit/arena/fighter_moves.h"
#include "qel_testkit/arena/menu_tables.h"
#include "qel_testkit/disc/overlay_code.h"
#include "qel_testkit/files.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/temp_dir.h"

namespace qel_testkit::arena {
namespace {

namespace digests = qel_game::digests;
using qel_dispatch_test::Candidate;

constexpr std::uint32_t kText = 0x80010000;
constexpr std::uint32_t kOverlayFile = 12;

// Reads width bytes, at most four, low byte first. It checks no bounds, so the caller must keep at
// + width inside the buffer.
std::uint32_t le(const Bytes& b, std::size_t at, int width = 4) {
  std::uint32_t v = 0;
  for (int i = 0; i < width; ++i) v |= std::uint32_t{b[at + i]} << (8 * i);
  return v;
}

// The map is read once, on the first call, and lives until the program ends, so references and
// pointers into it stay valid across tests.
const qel_dispatch_test::DispatchMap& map() {
  static const auto m = qel_dispatch_test::read_dispatch_map(
      QEL_TEST_DISPATCH_MAP, QEL_TEST_STUB_NAMES, QEL_TEST_DIGEST_GROUPS);
  return m.value();
}

// The check pointer borrows a candidate inside map() and owns nothing.
struct ArenaRow {
  std::uint32_t address;
  const Candidate* check;
};
// Candidates of length zero are dropped because they give no bytes to compare. An address with
// several arena candidates yields one row for each.
std::vector<ArenaRow> arena_rows() {
  std::vector<ArenaRow> rows;
  for (const auto& row : map().rows) {
    for (const Candidate& c : row.candidates) {
      if (c.overlay == "arena" && c.length != 0) rows.push_back({row.address, &c});
    }
  }
  return rows;
}

TEST(ArenaDisc, TheImageHoldsTheKitsTablesAndEveryArenaRowsCode) {
  const Bytes table = {1, 2, 3, 4};
  // The four-byte table ends exactly at the image's end, the last position where it still fits.
  const auto made = arena_overlay(map(), {{kArenaImageEnd - 4, table}});
  ASSERT_TRUE(made) << made.error();
  const Bytes& image = made->image;
  ASSERT_EQ(image.size(), kArenaImageEnd - kOverlayArea);
  // Byte 0 of the image stands for address kOverlayArea, so every address is rebased before it is
  // read.
  const auto at = [&](std::uint32_t address, int width = 4) {
    return le(image, address - kOverlayArea, width);
  };
  EXPECT_EQ(at(kModeTasks), made->task_entry);
  EXPECT_EQ(made->task_entry, 0x800852C4u);
  EXPECT_EQ(made->mode_entry, 0x80088E90u);
  // The loop indexes this list up to kFileRequests, so it has to grow if that count does.
  const std::uint32_t files[] = {1, 2, 3, 4, 5, 0};
  for (std::uint32_t k = 0; k < kFileRequests; ++k) {
    EXPECT_EQ(at(kModeFiles + kFileRequestBytes * k, 2), files[k]) << k;
    EXPECT_EQ(at(kModeFiles + kFileRequestBytes * k + 4), 0u) << "no destination yet";
  }
  EXPECT_NE(at(kOwnSeq), 0u);
  for (std::uint32_t k = 0; k < 9; ++k) {
    // Entries 0, 4 and 8 are the diagonal of the three by three matrix, where 4096 stands for one.
    EXPECT_EQ(at(kIdentityMatrix + 2 * k, 2), k % 4 == 0 ? 4096u : 0u) << k;
  }
  EXPECT_EQ(at(kArenaImageEnd - 4), 0x04030201u) << "the caller's table";
  // The menu pages with their items and texts; the gear list by model id.
  const auto pages = menus::pages();
  for (std::uint32_t n = 0; n < pages.size(); ++n) {
    const std::uint32_t page = kMenuPages + kMenuPageBytes * n;
    EXPECT_EQ(at(page + 4), pages[n].items) << n;
    EXPECT_EQ(at(page + 8, 2), pages[n].item_list.size()) << n;
    // Two pointers are followed here: the page's word at 4 leads to its items, and the first
    // item's word at 4 leads to its text, read up to the zero byte. Only the first item's text is
    // compared, so each page needs at least one item.
    const std::uint32_t text = at(pages[n].items + 4);
    std::string shown;
    for (std::uint32_t c = text; at(c, 1) != 0; ++c) shown.push_back(static_cast<char>(at(c, 1)));
    EXPECT_EQ(shown, pages[n].item_list[0].text) << n;
  }
  // Gear records are 12 bytes long, with the id in the first word and the name's address at byte
  // 8.
  for (std::uint32_t k = 0; k < kModelIds; ++k) {
    EXPECT_EQ(at(kSelectGearList + 12 * k), k);
    std::string name;
    for (std::uint32_t c = at(kSelectGearList + 12 * k + 8); at(c, 1) != 0; ++c)
      name.push_back(static_cast<char>(at(c, 1)));
    EXPECT_EQ(name, gear_name(k));
  }

  const auto rows = arena_rows();
  // Without this floor the loop below would pass on an empty list, for instance if the map's
  // overlay name changed.
  ASSERT_GT(rows.size(), 40u);
  for (const ArenaRow& r : rows) {
    // The expected bytes are generated again from the row's group and length, so the image is not
    // compared with itself.
    const Bytes code = disc::group_code(map().groups.at(r.check->group), r.check->length);
    EXPECT_TRUE(std::equal(code.begin(), code.end(), image.begin() + (r.address - kOverlayArea)))
        << std::hex << r.address;
  }
  // Each table breaks one bound: the first lies 8 bytes into the mode's entry code, the second
  // runs two bytes past the end, and the third stops just where the area begins.
  EXPECT_FALSE(arena_overlay(map(), {{made->mode_entry + 8, table}})) << "a table over code";
  EXPECT_FALSE(arena_overlay(map(), {{kArenaImageEnd - 2, table}})) << "past the image";
  EXPECT_FALSE(arena_overlay(map(), {{kOverlayArea - 4, table}})) << "before the image";
}

// The disc as boot reads it, through the game's file tables.
struct BootedDisc {
  // The executable's text span points into the exe member, so that buffer must not be resized or
  // replaced while the readers are in use.
  explicit BootedDisc(const disc::TessaluneDisc& d) : exe(d.executable()) {
    write_file(dir / "disc.bin", d.build());
    auto opened = qel_disc::source::open_path(dir / "disc.bin");
    // A constructor cannot use the ASSERT macros, which return from the function, so a failed open
    // is reported with EXPECT.
    EXPECT_TRUE(opened.has_value());
    source = std::move(*opened);
    // The text begins 2048 bytes into the executable's file, after its header, and that byte
    // answers to address kText.
    executable = {kText, std::span(exe).subspan(2048), exe};
    read = digests::disc_files(*source, executable);
    find = digests::disc_records(*source, executable);
  }
  // A failed read is recorded and gives an empty buffer, so the caller's comparison still runs and
  // the test goes on.
  Bytes file(std::uint32_t directory, std::uint32_t number) {
    auto bytes = read(directory, number);
    EXPECT_TRUE(bytes) << directory << " " << number;
    return bytes.value_or(Bytes{});
  }
  // Members are destroyed in reverse order, so the source goes before the directory that holds its
  // disc image.
  TempDir dir;
  Bytes exe;
  std::unique_ptr<qel_disc::source::SectorSource> source;
  digests::Executable executable;
  digests::ReadFile read;
  digests::FindFile find;
};

TEST(ArenaDisc, BootDerivesTheArenasDigestsFromThePackedImageModeFourNames) {
  const auto overlay = arena_overlay(map());
  ASSERT_TRUE(overlay) << overlay.error();
  disc::TessaluneDisc d = disc::TessaluneDisc::standard();
  ASSERT_TRUE(add_arena(d, *overlay, kOverlayFile));
  BootedDisc booted(d);
  const Bytes& exe = booted.exe;
  const auto word = [&](std::uint32_t address) { return le(exe, 2048 + (address - kText)); };
  // A mode's record is 16 bytes: the entry, the address of the image's last word, the end of the
  // area, and the flag for loading from a file.
  EXPECT_EQ(word(kModeTable + 16 * kArenaMode), overlay->mode_entry);
  EXPECT_EQ(word(kModeTable + 16 * kArenaMode + 4), kArenaImageEnd - 4);
  EXPECT_EQ(word(kModeTable + 16 * kArenaMode + 8), kArenaAreaEnd);
  EXPECT_EQ(word(kModeTable + 16 * kArenaMode + 12), 1u) << "loaded from its file";
  EXPECT_EQ(word(kModeOverlayFiles + 4 * kArenaMode), kOverlayFile);
  EXPECT_EQ(booted.file(1, kOverlayFile), lzss::pack(overlay->image));

  const auto derived = digests::derive(booted.executable, booted.read, booted.find);
  // Only notices that mention the arena fail the test; those about other overlays are let through.
  for (const std::string& n : derived.notices) {
    EXPECT_EQ(n.find("arena"), std::string::npos) << n;
  }
  std::size_t rows = 0;
  for (const auto& c : digests::map_checks()) {
    // Groups already marked as known are skipped along with other overlays' rows. The count after
    // the loop proves that enough rows were really compared.
    if (c.overlay != "arena" || digests::map_groups()[c.group].known) continue;
    const Bytes code = disc::group_code(c.group, c.length);
    // A digest is the 64-bit FNV-1a hash of the row's code, computed here from freshly generated
    // bytes rather than from the disc.
    EXPECT_EQ(derived.table.digests[c.group], qel_dispatch_test::fnv1a64(code.data(), code.size()))
        << std::hex << c.address;
    ++rows;
  }
  EXPECT_GT(rows, 40u);
}

TEST(ArenaDisc, TheArenaDirectoriesHoldTheListsFilesAndTheKitsFighters) {
  const auto overlay = arena_overlay(map());
  ASSERT_TRUE(overlay) << overlay.error();
  disc::TessaluneDisc d = disc::TessaluneDisc::standard();
  ASSERT_TRUE(add_arena(d, *overlay, kOverlayFile));
  BootedDisc booted(d);
  const std::vector<Bytes> own = arena_directory();
  // File numbers start at 1, so file n is element n - 1, and this size makes the select screen the
  // directory's last listed file.
  ASSERT_EQ(own.size(), kSelectScreenFile);
  for (std::uint32_t n = 1; n <= own.size(); ++n) {
    EXPECT_EQ(booted.file(kArenaDirectory, n), own[n - 1]) << n;
  }
  EXPECT_EQ(booted.file(kArenaDirectory, kStageHeightsFile),
            pack_stage_height_file(disc_stage_floor()));
  EXPECT_EQ(booted.file(kArenaDirectory, kSelectDataFile), lzss::pack(select_data()));
  // A sector of 0 means that no file is placed under that number.
  EXPECT_EQ(d.sector_of(kArenaDirectory, kPackedOverlayFile + 1), 0u) << "nothing after the image";
  // The first id, one from the middle and the last are sampled; the check after the loop shows
  // that nothing follows the last fighter.
  for (const std::uint32_t m : {0u, 22u, kModelIds - 1}) {
    const Bytes expected = pack_fighter_file(build_fighter_file(disc_fighter(m), kFighterFileBase));
    EXPECT_EQ(booted.file(kFighterDirectoryEntry, fighter_file_number(m)), expected) << m;
  }
  EXPECT_EQ(d.sector_of(kFighterDirectoryEntry, fighter_file_number(kModelIds)), 0u);

  // The select-screen file: portrait n's palette from n, its image units from n * 64.
  const Bytes screen = booted.file(kArenaDirectory, kSelectScreenFile);
  constexpr std::uint32_t kPortrait = kPortraitPaletteBytes + kPortraitImageBytes;
  ASSERT_EQ(screen.size(), kPortraits * kPortrait);
  // Portrait 5's palette entry 3 is 5 + 3 = 8, and its image unit 7 is 5 * 64 + 7 = 327, so a
  // portrait stored out of place would show.
  EXPECT_EQ(le(screen, 5 * kPortrait + 2 * 3, 2), 8u);
  EXPECT_EQ(le(screen, 5 * kPortrait + kPortraitPaletteBytes + 2 * 7, 2), 5u * 64 + 7);
  // The select data: three offsets inside it, the roster rules the last 49 records.
  const Bytes select = select_data();
  // Word 0 is the count and the offsets follow at bytes 4, 8 and 12. The third leads to the roster
  // rules, which must run exactly to the end; the second leads to a table that opens with a 16-bit
  // count.
  ASSERT_EQ(le(select, 0), 3u);
  EXPECT_EQ(le(select, 12) + kModelIds * kRosterRuleBytes, select.size());
  EXPECT_EQ(le(select, le(select, 8), 2), scene_texts().size()) << "the scene text table's count";
  // The texture bank: 37 images, each a TIM with its palette.
  const Bytes bank = texture_bank();
  ASSERT_EQ(le(bank, 0), kBankImages);
  for (std::uint32_t k = 0; k < kBankImages; ++k) {
    // A TIM opens with 0x10, then a flag word: 8 is a 4-bit image with a palette, 9 an 8-bit one.
    // The wall and ground images are the 8-bit ones.
    EXPECT_EQ(le(bank, le(bank, 4 + 4 * k)), 0x10u) << k;
    const bool eight_bit =
        k == kWallImage || (k >= kFirstGroundImage && k < kFirstGroundImage + kGroundImages);
    EXPECT_EQ(le(bank, le(bank, 4 + 4 * k) + 4), eight_bit ? 9u : 8u) << k;
  }
}

TEST(ArenaDisc, AddingTheArenaMovesNoFileAlreadyPlacedAndARefusalChangesNothing) {
  const auto overlay = arena_overlay(map());
  ASSERT_TRUE(overlay) << overlay.error();
  disc::TessaluneDisc d = disc::TessaluneDisc::standard();
  // These two extra files give the test something placed beforehand, in directories the arena does
  // not fill.
  d.file(4, Bytes(5000, 4)).file(44, Bytes(3000, 44));
  const std::uint32_t before[] = {d.sector_of(1, 7), d.sector_of(4, 1), d.sector_of(44, 1)};
  ASSERT_TRUE(add_arena(d, *overlay, kOverlayFile));
  EXPECT_EQ(d.sector_of(1, 7), before[0]);
  EXPECT_EQ(d.sector_of(4, 1), before[1]);
  EXPECT_EQ(d.sector_of(44, 1), before[2]);
  // Both directories name the same sector, so the packed overlay is stored once and reached by two
  // entries.
  EXPECT_EQ(d.sector_of(1, kOverlayFile), d.sector_of(kArenaDirectory, kPackedOverlayFile));

  for (const std::uint32_t taken : {kArenaDirectory, kFighterDirectoryEntry}) {
    disc::TessaluneDisc used = disc::TessaluneDisc::standard();
    used.file(taken, Bytes(16, 7));
    // The index is copied before the call, so a refusal that had already added some entries would
    // show as a difference.
    const Bytes index = used.file_index();
    const auto refused = add_arena(used, *overlay, kOverlayFile);
    ASSERT_FALSE(refused) << taken;
    EXPECT_NE(refused.error().find(std::to_string(taken)), std::string::npos) << refused.error();
    EXPECT_EQ(used.file_index(), index);
  }
  disc::TessaluneDisc full = disc::TessaluneDisc::standard();
  // Both arena directories are still free on this disc, so the refusal can only come from the
  // overlay's number in directory 1.
  full.pad_to(1, kOverlayFile);
  const Bytes index = full.file_index();
  EXPECT_FALSE(add_arena(full, *overlay, kOverlayFile)) << "directory 1's file taken";
  EXPECT_EQ(full.file_index(), index);
}

}  // namespace
}  // namespace qel_testkit::arena
