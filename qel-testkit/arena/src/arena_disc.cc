/*
 * Builds a synthetic image of the arena overlay and the disc files around it, then puts both on a
 * test disc. The tables start as (console address, bytes) pairs in little-endian order.
 * arena_overlay copies them into a zeroed image, then lays in the bytes for the code rows the
 * dispatch map lists, and returns an error if a table and such a row overlap. add_arena packs that
 * image, files it behind the arena's own files and points the resident directory and the mode
 * tables at it. File order matters throughout, because files are found by their number in a
 * directory. Strings sit in shared pools, so a string's address is the pool's base plus the pool's
 * size just before the string is appended.
 */
#include "qel_testkit/arena/arena_disc.h"

#include <algorithm>

#include "dispatch_map_reader.h"
#include "qel_testkit/arena/effect_tables.h"
#include "qel_testkit/arena/fighter_files.h"
#include "qel_testkit/arena/fighter_moves.h"
#include "qel_testkit/arena/menu_tables.h"
#include "qel_testkit/arena/scene_scripts.h"
#include "qel_testkit/arena/stage_files.h"
#include "qel_testkit/disc/overlay_code.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/effect_bank.h"
#include "qel_testkit/sound/music.h"

namespace qel_testkit::arena {
namespace {

using qel_dispatch_test::Candidate;
using qel_dispatch_test::DispatchMap;

constexpr std::string_view kOverlay = "arena";
constexpr std::uint16_t kSharedWaveBank = disc::TessaluneDisc::kSharedWaveBank;
constexpr std::uint32_t kResidentDirectory = 1;

// Appends the low `width` bytes of v, lowest first, and drops the rest: put_le(out, 0x1234, 2)
// adds 34 12. Width must not pass 4, since a 32-bit value cannot be shifted by 32 or more.
void put_le(Bytes& out, std::uint32_t v, int width) {
  for (int i = 0; i < width; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes words(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (const std::uint32_t v : values) put_le(out, v, 4);
  return out;
}

// The code address the map's arena row of `routine` holds.
std::expected<std::uint32_t, std::string> entry_of(const DispatchMap& map,
                                                   std::string_view routine) {
  // The first matching row wins. Candidates of other overlays can share the row, so the overlay
  // name and the Call action are tested along with the routine.
  for (const auto& row : map.rows) {
    for (const Candidate& c : row.candidates) {
      if (c.overlay == kOverlay && c.action == Candidate::Action::Call && c.routine == routine)
        return row.address;
    }
  }
  return std::unexpected("the dispatch map has no arena row of " + std::string(routine));
}

// Gives the bytes to place for one candidate: the group's known bytes if the map has them, else
// bytes that disc::group_code makes from the group's digest entry. The digest entry is required in
// both cases, so a group with known bytes but no entry still fails.
std::expected<Bytes, std::string> checked_code(const DispatchMap& map, const Candidate& c) {
  const auto group = map.groups.find(c.group);
  if (group == map.groups.end())
    return std::unexpected("no digest entry for code group " + c.group);
  const auto known = map.known.find(c.group);
  Bytes bytes =
      known != map.known.end() ? known->second : disc::group_code(group->second, c.length);
  // Known bytes may be longer or shorter than this candidate. Cutting or zero-filling them to
  // c.length keeps the copy within the range that arena_overlay has already tested for bounds and
  // overlap.
  bytes.resize(c.length);
  return bytes;
}

// The kit's file list: requests 0 to 4 name files 1 to 5, request 5 (file 0) ends it.
Bytes file_list() {
  Bytes out;
  const std::uint32_t files[kFileRequests] = {kMusicFile,        kEffectBankFile,  kSelectDataFile,
                                              kStageHeightsFile, kTextureBankFile, 0};
  // Each request is an 8-byte record: the file number in two bytes, then six zero bytes.
  for (const std::uint32_t f : files) {
    put_le(out, f, 2);
    put_le(out, 0, 2);
    put_le(out, 0, 4);
  }
  return out;
}

// Rotation 1.0 on the diagonal, no translation.
Bytes identity_matrix() {
  Bytes out;
  for (int r = 0; r < 3; ++r) {
    // 4096 is 1.0 in the 12-bit fraction format of the console's rotation matrices.
    for (int c = 0; c < 3; ++c) put_le(out, r == c ? 4096 : 0, 2);
  }
  // The nine 2-byte elements take 18 bytes. This pad brings the three translation words to offset
  // 20 and the whole matrix to 32 bytes.
  put_le(out, 0, 2);
  for (int k = 0; k < 3; ++k) put_le(out, 0, 4);
  return out;
}

// An offset table (u32 count, then each entry's offset from the table's start) over word-aligned
// entries.
Bytes offset_table(const std::vector<Bytes>& entries) {
  Bytes out;
  put_le(out, static_cast<std::uint32_t>(entries.size()), 4);
  // The first entry starts behind the count and the offsets. Two entries of 5 and 4 bytes get
  // offsets 12 and 20, and the table ends at 24.
  std::uint32_t at = 4 + 4 * static_cast<std::uint32_t>(entries.size());
  for (const Bytes& e : entries) {
    put_le(out, at, 4);
    // This rounding must match the padding in the loop below, or the offsets after an odd-sized
    // entry would point to the wrong place.
    at += static_cast<std::uint32_t>((e.size() + 3) & ~std::size_t{3});
  }
  for (const Bytes& e : entries) {
    out.insert(out.end(), e.begin(), e.end());
    // Rounding the size of the whole output works per entry because the header is a multiple of 4
    // and each earlier entry was padded the same way.
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
  }
  return out;
}

// Writes each portrait as its palette followed at once by its image, both as 16-bit values. The
// values shift with the portrait number n, so neighbouring portraits hold different data; palette
// values keep bit 15 clear.
Bytes select_screen() {
  Bytes out;
  for (std::uint32_t n = 0; n < kPortraits; ++n) {
    for (std::uint32_t k = 0; k < kPortraitPaletteBytes / 2; ++k) put_le(out, (n + k) & 0x7FFF, 2);
    for (std::uint32_t i = 0; i < kPortraitImageBytes / 2; ++i) put_le(out, n * 64 + i, 2);
  }
  return out;
}

// The shared wave bank's instrument holds its sound at no level of its own (its attack never
// rises): the arena's channels give it a quick attack and a held sustain.
Bytes audible() {
  namespace op = sound::op;
  return {op::kAttackRate, 0, op::kSustainLevel, 15, op::kSustainRate, 127};
}

// The arena's own song: short notes two octaves above the effects' and the fields' songs, each
// followed by a rest, looped, on a voice of its own (the field's song keeps the first).
Bytes music() {
  namespace op = sound::op;
  using sound::operator+;
  // The voice, instrument, rate and attack settings stand before the loop point, so they lie
  // outside the part that repeats.
  Bytes notes = Bytes{op::kVoice, kMusicVoice, op::kInstrument, 0,    op::kRate,   64,
                      op::kGate,  8,           op::kPan,        0x40, op::kOctave, kMusicOctave} +
                audible() + Bytes{op::kLoopPoint};
  for (const std::uint8_t semitone : kMusicSemitones)
    notes = notes + sound::note(semitone, 24) + Bytes{op::kRest, 24};
  notes.push_back(op::kEnd);
  // The first channel is left empty and the notes go to the second.
  return sound::write_music(
             {.wave_bank = static_cast<std::int16_t>(kSharedWaveBank), .channels = {{}, notes}})
      .bytes;
}

// Effect k a short note of its own, semitone k mod 12 an octave above the channel's start.
Bytes effect_bank() {
  namespace op = sound::op;
  using sound::operator+;
  std::vector<sound::Effect> effects;
  for (std::uint32_t k = 0; k < kArenaEffects; ++k) {
    const Bytes note = audible() + Bytes{op::kOctaveUp} +
                       sound::note(effect_semitone(k), kEffectTicks) + Bytes{op::kEnd};
    // Only the first of the effect's two channels has a note; the other stays empty.
    effects.push_back({.channels = {note, {}}});
  }
  return sound::write_effect_bank(
             {.id = kEffectBankId, .wave_bank = kSharedWaveBank, .effects = effects})
      .bytes;
}

// The eight menu pages (60-byte records), their item arrays (20-byte items) and the items'
// texts in the kit's string area.
std::vector<std::pair<std::uint32_t, Bytes>> menu_tables() {
  std::vector<std::pair<std::uint32_t, Bytes>> out;
  Bytes strings, pages;
  const auto pages_of = menus::pages();
  for (const auto& p : pages_of) {
    // The record starts as zeros and only the known fields are set: title width at 0, item address
    // at 4, item count at 8, parent at 10 and draw routine at 12. The other bytes stay 0.
    Bytes page(kMenuPageBytes, 0);
    page[0] = p.title_width;
    for (int k = 0; k < 4; ++k) page[4 + k] = static_cast<std::uint8_t>(p.items >> 8 * k);
    page[8] = static_cast<std::uint8_t>(p.item_list.size());
    // The parent is a signed 16-bit value written low byte first, so a parent of -1 becomes FF FF.
    page[10] = static_cast<std::uint8_t>(p.parent);
    page[11] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(p.parent) >> 8);
    for (int k = 0; k < 4; ++k) page[12 + k] = static_cast<std::uint8_t>(p.draw >> 8 * k);
    pages.insert(pages.end(), page.begin(), page.end());
    Bytes items;
    for (const auto& it : p.item_list) {
      // Take the address before appending the text: the pool's current size is where the new
      // string will start.
      const std::uint32_t text = kMenuStrings + static_cast<std::uint32_t>(strings.size());
      strings.insert(strings.end(), it.text.begin(), it.text.end());
      strings.push_back(0);
      // One word carries both bytes, flags in bits 0-7 and the caption number in bits 8-15. Flags
      // 1 with caption 3 gives 0x0301.
      put_le(items, it.flags | static_cast<std::uint32_t>(it.caption) << 8, 4);
      put_le(items, text, 4);
      put_le(items, it.handler, 4);
      put_le(items, static_cast<std::uint32_t>(it.arg), 4);
      // A zero fifth word completes the 20-byte item.
      put_le(items, 0, 4);
    }
    // The array goes to the same address that was written into the page record, so the pointer and
    // the data cannot drift apart.
    out.push_back({p.items, items});
  }
  out.push_back({kMenuPages, pages});
  // The string pool is added only after the page loop, because every item of every page appends to
  // it.
  out.push_back({kMenuStrings, strings});

  Bytes glyphs, names, levels, commands, rates, speeds;
  for (const auto& g : menus::glyphs()) glyphs.insert(glyphs.end(), {g.u, g.v, g.width, g.height});
  // Appends a zero-terminated string to the names pool and returns its console address. Level and
  // command names share this pool, so it may be stored only after both loops have run.
  const auto name = [&](const std::string& text) {
    const std::uint32_t at = kMenuNames + static_cast<std::uint32_t>(names.size());
    names.insert(names.end(), text.begin(), text.end());
    names.push_back(0);
    return at;
  };
  for (const auto& n : menus::level_names()) put_le(levels, name(n), 4);
  for (const auto& n : menus::command_names()) put_le(commands, name(n), 4);
  for (const std::uint8_t r : menus::frame_rates()) rates.push_back(r);
  for (const std::int32_t v : menus::motion_speeds())
    put_le(speeds, static_cast<std::uint32_t>(v), 4);
  out.insert(out.end(), {{kTextGlyphs, glyphs},
                         {kTextWidthScale, words({256})},
                         {kLevelNames, levels},
                         {kFrameRates, rates},
                         {kMotionSpeeds, speeds},
                         {kCommandNames, commands},
                         {kMenuNames, names}});
  return out;
}

// Keeps the low 16 bits of each value, so negative numbers come out in two's complement: -72
// becomes B8 FF.
Bytes halves(const std::vector<std::int32_t>& values) {
  Bytes out;
  for (const std::int32_t v : values) put_le(out, static_cast<std::uint32_t>(v), 2);
  return out;
}

// The text's bytes with a closing zero.
Bytes text_bytes(const std::string& text) {
  Bytes out(text.begin(), text.end());
  out.push_back(0);
  return out;
}

Bytes frame_bytes(const std::vector<std::uint8_t>& v) { return Bytes(v.begin(), v.end()); }

// The mode task's tables: the gear list (ids 0 to 48), the sparkle kinds' frame tables, the HUD
// gauge frame's points and palette, the select wheel's neighbours.
std::vector<std::pair<std::uint32_t, Bytes>> task_tables() {
  Bytes gears, names;
  for (std::uint32_t k = 0; k < kModelIds; ++k) {
    // A gear record is three words: the model id, a zero and the address of the gear's name. The
    // address is taken before the name joins the pool.
    put_le(gears, k, 4);
    put_le(gears, 0, 4);
    put_le(gears, kGearNames + static_cast<std::uint32_t>(names.size()), 4);
    const std::string name = gear_name(k);
    names.insert(names.end(), name.begin(), name.end());
    names.push_back(0);
  }
  std::vector<std::int32_t> layout;
  for (const auto& p : menus::gauge_layout()) {
    layout.push_back(p[0]);
    layout.push_back(p[1]);
  }
  std::vector<std::int32_t> palette;
  // Entry 0 is zero; the others put 2k in the low five bits and 31 - k in bits 10-14. Entry 1 is
  // 0x7802 and entry 15 is 0x401E, so neither part spills into its neighbour.
  for (std::int32_t k = 0; k < 16; ++k) palette.push_back(k == 0 ? 0 : (k * 2) | (31 - k) << 10);
  const auto pairs = effects::command_effect_pairs();
  const auto sounds = effects::default_command_sounds();
  std::vector<std::pair<std::uint32_t, Bytes>> tables = menu_tables();
  tables.insert(tables.end(), {{kSelectGearList, gears},
                               {kGearNames, names},
                               {kSecondComputerBanner, text_bytes(second_computer_banner())},
                               {kSparkle1FrameU, frame_bytes(effects::sparkle_frames(1).u)},
                               {kSparkle1FrameV, frame_bytes(effects::sparkle_frames(1).v)},
                               {kSparkle2FrameU, frame_bytes(effects::sparkle_frames(2).u)},
                               {kSparkle2FrameV, frame_bytes(effects::sparkle_frames(2).v)},
                               {kSparkle4FrameV, frame_bytes(effects::sparkle_frames(4).v)},
                               {kGaugeLayout, halves(layout)},
                               {kWheelNeighbors, halves({2, -1, 1, 72, -2, -1, 1, -72})},
                               {kGaugePalette, halves(palette)},
                               {kCommandEffectPairs, Bytes(pairs.begin(), pairs.end())},
                               {kDefaultCommandSounds, Bytes(sounds.begin(), sounds.end())}});
  Bytes names_text, name_words;
  // Works like the helper in menu_tables, but over the move-name pool at kMoveNames.
  const auto name = [&](const std::string& text) {
    const std::uint32_t at = kMoveNames + static_cast<std::uint32_t>(names_text.size());
    names_text.insert(names_text.end(), text.begin(), text.end());
    names_text.push_back(0);
    return at;
  };
  for (const std::string& n : combo_names()) put_le(name_words, name(n), 4);
  // The ether attack's name shares the pool with the combo names. It must be added before the
  // insert below, which copies the pool as it stands.
  const std::uint32_t ether = name(ether_attack_name());
  tables.insert(tables.end(), {{kShotKinds, shot_kinds()},
                               {kEtherAttackName, words({ether})},
                               {kAnimRules, anim_rules()},
                               {kComboTransitions, combo_transitions()},
                               {kComboNames, name_words},
                               {kMoveNames, names_text}});
  std::vector<StageColour> stages;
  for (std::uint8_t k = 0; k < kStages; ++k) {
    // Top red, bottom green and back blue change with k, so the stages can be told apart: stage 0
    // has 20, 20 and 64, stage 1 has 60, 40 and 96. The casts keep only the low byte, so back blue
    // would wrap to 0 at k = 6.
    stages.push_back({.top = {static_cast<std::uint8_t>(20 + 40 * k), 40, 120},
                      .ambient = {64, 64, 64},
                      .bottom = {10, static_cast<std::uint8_t>(20 + 20 * k), 40},
                      .back = {96, 80, static_cast<std::uint8_t>(64 + 32 * k)},
                      .dim = 0});
  }
  const RowLimits limits = round_row_limits(kStageRadius);
  tables.insert(tables.end(), {{kStageColours, stage_colour_table(stages)},
                               {kRowLeftLimits, Bytes(limits.left.begin(), limits.left.end())},
                               {kRowRightLimits, Bytes(limits.right.begin(), limits.right.end())},
                               {kGroundDrawTable, ground_draw_table()}});
  Bytes shapes, rules;
  for (const std::uint32_t w : effects::spark_shapes()) put_le(shapes, w, 4);
  for (const std::uint32_t w : effects::placement_rules()) put_le(rules, w, 4);
  tables.insert(tables.end(), {{kSparkShapes, shapes},
                               {kSparkPlacementRules, rules},
                               {kSparkUpdateCallbacks, words({effects::update_callback()})}});
  for (auto& table : scene_tables()) tables.push_back(std::move(table));
  return tables;
}

}  // namespace

// Builds the image from an already read map. It returns a message, and no image, when an entry
// routine is absent from the map, a table or code row leaves the overlay, a table overlaps code, a
// group has no digest entry or the map has no arena code at all.
std::expected<ArenaOverlay, std::string> arena_overlay(
    const DispatchMap& map, const std::vector<std::pair<std::uint32_t, Bytes>>& tables) {
  ArenaOverlay o;
  auto main = entry_of(map, "arena_mode_main");
  if (!main) return std::unexpected(main.error());
  auto task = entry_of(map, "arena_mode_task");
  if (!task) return std::unexpected(task.error());
  o.mode_entry = *main;
  o.task_entry = *task;

  std::vector<std::pair<std::uint32_t, Bytes>> placed = {{kModeTasks, words({o.task_entry})},
                                                         {kModeFiles, file_list()},
                                                         {kOwnSeq, words({1})},
                                                         {kIdentityMatrix, identity_matrix()}};
  for (auto& table : task_tables()) placed.push_back(std::move(table));
  // The caller's tables come last and are copied last, so where one covers a kit table, the
  // caller's bytes win.
  placed.insert(placed.end(), tables.begin(), tables.end());

  // Addresses that no table or code row covers stay zero.
  o.image.assign(kArenaImageEnd - kOverlayArea, 0);
  // The start is tested first so that the subtraction cannot wrap below zero. A range may end
  // exactly at kArenaImageEnd.
  const auto inside = [](std::uint32_t address, std::size_t size) {
    return address >= kOverlayArea &&
           address - kOverlayArea + size <= kArenaImageEnd - kOverlayArea;
  };
  for (const auto& [address, bytes] : placed) {
    if (!inside(address, bytes.size())) return std::unexpected("a table lies outside the overlay");
    std::copy(bytes.begin(), bytes.end(), o.image.begin() + (address - kOverlayArea));
  }
  std::size_t rows = 0;
  for (const auto& row : map.rows) {
    for (const Candidate& c : row.candidates) {
      // A candidate of length 0 has no code bytes to place and is not counted.
      if (c.overlay != kOverlay || c.length == 0) continue;
      if (!inside(row.address, c.length)) {
        return std::unexpected("the arena's row " + std::to_string(row.address) +
                               " lies outside its image");
      }
      for (const auto& [address, bytes] : placed) {
        // Both ranges exclude their end, so a table that stops at the very address where the code
        // starts is accepted. Without this test the code copied below would silently overwrite the
        // table.
        if (row.address < address + bytes.size() && address < row.address + c.length)
          return std::unexpected("a table covers checked code");
      }
      auto code = checked_code(map, c);
      if (!code) return std::unexpected(code.error());
      std::copy(code->begin(), code->end(), o.image.begin() + (row.address - kOverlayArea));
      ++rows;
    }
  }
  // The entry lookups ignore length, so a map whose arena rows all have length 0 gets this far; it
  // would yield an image of tables alone.
  if (rows == 0) return std::unexpected("the map checks no row of the arena");
  return o;
}

// Reads the map named by the QEL_ARENA_ macros and passes it on; a read error is returned
// unchanged.
std::expected<ArenaOverlay, std::string> arena_overlay(
    const std::vector<std::pair<std::uint32_t, Bytes>>& tables) {
  auto map = qel_dispatch_test::read_dispatch_map(QEL_ARENA_DISPATCH_MAP, QEL_ARENA_STUB_NAMES,
                                                  QEL_ARENA_DIGEST_GROUPS);
  if (!map) return std::unexpected(map.error());
  return arena_overlay(*map, tables);
}

std::string gear_name(std::uint32_t model_id) { return "G" + std::to_string(model_id); }

std::string second_computer_banner() { return "COM2 VICTORY"; }

constexpr std::uint32_t kChargeLessonText = 48;

// The captions come first, so a caption's index is also its text number. Filler texts carry their
// own index, as in "SCENE TEXT 60", so a shown text reveals which number was asked for.
// kSceneTexts must be above kChargeLessonText, because that element is changed in place.
std::vector<std::string> scene_texts() {
  std::vector<std::string> t = menus::caption_texts();
  while (t.size() < kSceneTexts) t.push_back("SCENE TEXT " + std::to_string(t.size()));
  // The charge lesson's message has two pages: its script confirms the first page (a wait for a
  // new page, byte 2) and then the message's end.
  t[kChargeLessonText] +=
      "\x02"
      "SCENE TEXT " +
      std::to_string(kChargeLessonText) + " PAGE 2";
  return t;
}

// Makes the select data file: an offset table over four zero bytes, the scene texts and the
// models' rules. `thresholds` replaces one 16-bit field in the rules of the first models, in model
// order.
Bytes select_data(const std::vector<std::int16_t>& thresholds) {
  const auto texts = scene_texts();
  Bytes table;
  put_le(table, static_cast<std::uint32_t>(texts.size()), 2);
  put_le(table, 0, 2);
  // Text offsets count from the start of this table, behind the 4-byte head and the offsets
  // themselves. With three texts, the first being "AB", the offsets begin 10, 13. They are 16 bits
  // wide, so the table has to stay below 64 KiB.
  std::uint32_t at = 4 + 2 * static_cast<std::uint32_t>(texts.size());
  for (const auto& t : texts) {
    put_le(table, at, 2);
    at += static_cast<std::uint32_t>(t.size()) + 1;
  }
  for (const auto& t : texts) {
    table.insert(table.end(), t.begin(), t.end());
    table.push_back(0);
  }
  Bytes rules;
  // The rules are joined without an index. The patch below finds model k at kRosterRuleBytes * k,
  // which holds only while every move list has exactly that length.
  for (std::uint32_t k = 0; k < kModelIds; ++k) {
    const Bytes moves = move_list(k);
    rules.insert(rules.end(), moves.begin(), moves.end());
  }
  // Models beyond the end of `thresholds` keep the value from their move list, and thresholds
  // beyond kModelIds are ignored.
  for (std::uint32_t k = 0; k < thresholds.size() && k < kModelIds; ++k) {
    const auto v = static_cast<std::uint16_t>(thresholds[k]);
    rules[kRosterRuleBytes * k + kRosterThresholdOffset] = static_cast<std::uint8_t>(v);
    rules[kRosterRuleBytes * k + kRosterThresholdOffset + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  return offset_table({Bytes(4, 0), table, rules});
}

namespace {

// The kit's font as the bank carries it: 4-bit texels four a word, palette entries the font
// leaves unused non-zero.
BankTim font_image() {
  // Widths in a BankTim count 16-bit words, so 256 texels of 4 bits become 64.
  BankTim t{0,
            static_cast<std::uint16_t>(menus::kFontX),
            static_cast<std::uint16_t>(menus::kFontY),
            static_cast<std::uint16_t>(menus::kFontWidth / 4),
            static_cast<std::uint16_t>(menus::kFontHeight),
            static_cast<std::uint16_t>(menus::kFontClutX),
            static_cast<std::uint16_t>(menus::kFontClutY),
            16,
            {},
            {}};
  const auto palette = menus::font_palette();
  // A zero entry is replaced by a value made from its index: entry 5 would become 0x14A6.
  for (std::uint32_t c = 0; c < t.colors; ++c)
    t.palette.push_back(palette[c] != 0 ? palette[c] : static_cast<std::uint16_t>(0x0421 * c + 1));
  for (std::uint32_t v = 0; v < t.height; ++v) {
    for (std::uint32_t x = 0; x < t.width; ++x) {
      std::uint16_t word = 0;
      // The leftmost texel goes into the lowest four bits. Texels 1, 2, 0, 1 pack to 0x1021.
      for (std::uint32_t k = 0; k < 4; ++k)
        word |= static_cast<std::uint16_t>(menus::font_texel(4 * x + k, v) << 4 * k);
      t.pixels.push_back(word);
    }
  }
  return t;
}

// Ground image g: two by two 16 x 16 tiles of 8-bit texels, two a word, at row 128 of page
// 512 + 64 g; its palette of 256 on row 480 + g.
BankTim ground_image(std::uint32_t g) {
  constexpr std::uint32_t kSide = 32;
  BankTim t{1,
            static_cast<std::uint16_t>(kGroundPageX + 64 * g),
            static_cast<std::uint16_t>(16 * kGroundTileRow),
            kSide / 2,
            kSide,
            0,
            static_cast<std::uint16_t>(kGroundClutY + g),
            256,
            {},
            {}};
  for (std::uint32_t c = 0; c < t.colors; ++c) t.palette.push_back(ground_colour(g, c));
  // Texel rows are read from 0, while the image is placed further down its page. The tile pattern
  // is therefore sampled from its top left corner.
  for (std::uint32_t v = 0; v < kSide; ++v) {
    for (std::uint32_t x = 0; x < t.width; ++x) {
      // The left texel of each pair is the low byte.
      t.pixels.push_back(static_cast<std::uint16_t>(ground_texel(g, 2 * x, v) |
                                                    ground_texel(g, 2 * x + 1, v) << 8));
    }
  }
  return t;
}

}  // namespace

// A flat floor of kind 0, since height and kind keep their defaults; only the ground's look
// varies.
StageFloor disc_stage_floor() {
  StageFloor f;
  f.look = [](std::uint32_t c, std::uint32_t r) {
    // The turn changes from cell to cell and the texture every four cells. Cell (5, 6) gets UV
    // group 17 % 4 = 1, texture 2 % kGroundImages, tile column 1 and row kGroundTileRow. Columns
    // and rows stay within the two by two tiles that ground_image supplies; any other tile would
    // have no ground texels behind it.
    return GroundLook{static_cast<std::uint8_t>((c + 2 * r) % 4),
                      static_cast<std::uint8_t>((c / 4 + r / 4) % kGroundImages),
                      static_cast<std::uint8_t>(c % 2),
                      static_cast<std::uint8_t>(kGroundTileRow + r % 2)};
  };
  return f;
}

// Lists the bank's images in index order. The font, ground and wall have fixed indices, and every
// other index gets a small filler image with a place and palette of its own.
std::vector<BankTim> texture_bank_images() {
  std::vector<BankTim> out;
  for (std::uint32_t k = 0; k < kBankImages; ++k) {
    BankTim t{};
    if (k == kFontImage) {
      out.push_back(font_image());
      continue;
    }
    if (k >= kFirstGroundImage && k < kFirstGroundImage + kGroundImages) {
      out.push_back(ground_image(k - kFirstGroundImage));
      continue;
    }
    if (k == kWallImage) {
      t = {1, 640, 0, 64, 64, 256, 490, 256, {}, {}};
    } else {
      // Indices after the wall move down by one, so the wall leaves no gap in the filler grid.
      const std::uint32_t i = k < kWallImage ? k : k - 1;
      // Fillers are 4 words by 16 rows, 16 to a line at steps of 8 words, with palettes 8 to a
      // line. For i = 18 the image is at (656, 272) and its palette at (672, 498).
      t = {0,
           static_cast<std::uint16_t>(640 + 8 * (i % 16)),
           static_cast<std::uint16_t>(256 + 16 * (i / 16)),
           4,
           16,
           static_cast<std::uint16_t>(640 + 16 * (i % 8)),
           static_cast<std::uint16_t>(496 + i / 8),
           16,
           {},
           {}};
    }
    for (std::uint32_t c = 0; c < t.colors; ++c) {
      // Each channel is masked to five bits, and the image number k shifts the colours from one
      // image to the next. Colour 0 has its lowest bit set, because for k = 0 it would otherwise
      // be 0, which the console draws as transparent.
      const std::uint32_t r = (3 * c + k) & 31, g = (5 * c + 2 * k) & 31, b = (7 * c + k) & 31;
      t.palette.push_back(static_cast<std::uint16_t>((r | g << 5 | b << 10) | (c == 0 ? 1 : 0)));
    }
    for (std::uint32_t y = 0; y < t.height; ++y)
      for (std::uint32_t x = 0; x < t.width; ++x)
        t.pixels.push_back(
            static_cast<std::uint16_t>((x * 0x1357 + y * 0x0F1D + k * 0x2B) & 0xFFFF));
    out.push_back(std::move(t));
  }
  return out;
}

// Writes every image as a standard TIM file and joins them behind an offset table, in the order of
// texture_bank_images.
Bytes texture_bank() {
  std::vector<Bytes> tims;
  for (const BankTim& t : texture_bank_images()) {
    Bytes b;
    put_le(b, 0x10, 4);
    // The low bits give the texel depth, 0 for 4-bit and 1 for 8-bit; bit 3 says that a palette
    // block follows.
    put_le(b, t.mode | 8, 4);
    const auto block = [&](std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h,
                           const std::vector<std::uint16_t>& data) {
      // A block's length includes its own 12-byte head, so a 16-colour palette block states 44.
      put_le(b, 12 + 2 * static_cast<std::uint32_t>(data.size()), 4);
      put_le(b, x, 2);
      put_le(b, y, 2);
      put_le(b, w, 2);
      put_le(b, h, 2);
      for (const std::uint16_t v : data) put_le(b, v, 2);
    };
    // In a TIM the palette block comes before the pixel block. The palette is written as an image
    // one row high and `colors` words wide.
    block(t.clut_x, t.clut_y, t.colors, 1, t.palette);
    block(t.x, t.y, t.width, t.height, t.pixels);
    tims.push_back(std::move(b));
  }
  return offset_table(tims);
}

// The order fixes the file numbers, which start at 1 and must agree with those in file_list.
// Select data, stage heights and the texture bank are packed; the sound files and the select
// screen are stored as they are.
std::vector<Bytes> arena_directory() {
  return {music(),
          effect_bank(),
          lzss::pack(select_data()),
          pack_stage_height_file(disc_stage_floor()),
          lzss::pack(texture_bank()),
          select_screen()};
}

std::vector<Bytes> fighter_directory() {
  // The four-byte first file takes number 1, so the fighter of model m is file m + 2.
  std::vector<Bytes> files{Bytes(4, 0)};
  for (std::uint32_t m = 0; m < kModelIds; ++m) {
    files.push_back(pack_fighter_file(build_fighter_file(disc_fighter(m), kFighterFileBase)));
  }
  return files;
}

// Builds a 16-entry table from the pad's direction bits to a stick position on one axis: 0, 128
// for the centre, or 255. Bits 3, up and right, give 0 in the y table and 255 in the x table. When
// opposite directions are both set, the low end wins.
Bytes pad_stick_table(bool y) {
  // Direction bits: 1 up, 2 right, 4 down, 8 left.
  const std::uint32_t low = y ? 1 : 8, high = y ? 4 : 2;
  Bytes out;
  for (std::uint32_t bits = 0; bits < 16; ++bits)
    out.push_back(bits & low ? 0 : bits & high ? 255 : 128);
  return out;
}

// Adds the arena to a disc whose arena and fighter directories are still empty, with
// `overlay_file` as a free number in directory 1. All checks come before the first write, so a
// refused call leaves the disc's files as they were. A second call on the same disc fails for that
// reason.
std::expected<void, std::string> add_arena(disc::TessaluneDisc& disc, const ArenaOverlay& overlay,
                                           std::uint32_t overlay_file) {
  for (const std::uint32_t d : {kArenaDirectory, kFighterDirectoryEntry}) {
    if (disc.sector_of(d, 1) != 0)
      return std::unexpected("directory " + std::to_string(d) + " already has files");
  }
  // File numbers start at 1, so 0 is never a valid place for the overlay.
  if (overlay_file == 0 || disc.sector_of(kResidentDirectory, overlay_file) != 0) {
    return std::unexpected("directory 1 already holds file " + std::to_string(overlay_file));
  }
  const Bytes packed = lzss::pack(overlay.image);
  for (Bytes& f : arena_directory()) disc.file(kArenaDirectory, std::move(f));
  // The packed image must directly follow the files of arena_directory, because kPackedOverlayFile
  // is used below to look up its sector.
  disc.file(kArenaDirectory, packed);
  for (Bytes& f : fighter_directory()) disc.file(kFighterDirectoryEntry, std::move(f));
  // Directory 1 names the packed image where (48, 0) keeps it: an entry that holds no sectors of
  // its own moves no file after it.
  disc.pad_to(kResidentDirectory, overlay_file - 1);
  disc.entry(kResidentDirectory, disc.sector_of(kArenaDirectory, kPackedOverlayFile),
             static_cast<std::int32_t>(packed.size()));
  // Mode records are 16 bytes, hence the four words. The second is the address of the image's last
  // word.
  disc.text(kModeTable + 16 * kArenaMode,
            words({overlay.mode_entry, kArenaImageEnd - 4, kArenaAreaEnd, 1}));
  disc.word(kModeOverlayFiles + 4 * kArenaMode, overlay_file);
  disc.text(kPadStickX, pad_stick_table(false));
  disc.text(kPadStickY, pad_stick_table(true));
  return {};
}

}  // namespace qel_testkit::arena
