/*
 * Turns plain descriptions of a battle into the files and memory state its set-up reads.
 * SetupBattle::files packs the archive, the enemy data, the enemy set and the scene into a
 * SetupFiles, whose directories method puts each at its file number and whose add_to hands them to
 * the disc. put_state writes the part that lives in memory: the game data, the formation and the
 * set-up tables. The builders compute offsets while appending, so the order in which parts are
 * added is part of each format.
 */
#include "qel_testkit/battle/setup.h"

#include <cstring>
#include <iterator>

#include "little_endian.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/text_tables.h"

namespace qel_testkit::battle {
namespace {

constexpr u32 kMaxEnemySetEntries = 8;
constexpr u32 kEnemySetHeaderBytes = 8, kEnemySetEntryBytes = 12;
// The first value that no longer fits a 16-bit offset.
constexpr u32 kU16Reach = 0x10000;
constexpr u32 kLastBattle = 255;  // the formation's battle byte

using little_endian::put_u16;
using little_endian::put_u32;
// Rounds the size up to a multiple of four with zero bytes: 5 becomes 8, and 8 stays 8.
void align4(Bytes& out) { out.resize((out.size() + 3) & ~std::size_t{3}, 0); }
void append(Bytes& out, const Bytes& part) { out.insert(out.end(), part.begin(), part.end()); }

// A table at its size: zero-padded, refused when given larger.
std::expected<Bytes, std::string> sized(const Bytes& table, u32 bytes, const std::string& what) {
  if (table.size() > bytes) {
    return std::unexpected(what + " holds " + std::to_string(table.size()) +
                           " bytes, more than its " + std::to_string(bytes));
  }
  Bytes out = table;
  out.resize(bytes, 0);
  return out;
}

void put_place(Bytes& out, u32 at, const GroundPlace& p) {
  put_u16(out, at, static_cast<u16>(p.x));
  put_u16(out, at + 2, static_cast<u16>(p.z));
}

}  // namespace

std::expected<std::vector<Bytes>, std::string> SetupArchive::entries() const {
  // Entry numbers count from 1 and this vector from 0, so entry 37 is out[36]. Entries that
  // nothing below fills stay empty, which keeps the later ones at their numbers.
  std::vector<Bytes> out(kSetupEntries);
  out[0] = glyph_sheet;
  out[1] = image_list;
  const std::pair<u32, std::expected<Bytes, std::string>> tables[] = {
      {3, sized(item_effects, kItemEffectsBytes, "the item effect table")},
      {4, sized(enemy_commands, kEnemyCommandsBytes, "the enemy command table")},
      {37, sized(second_table, kSecondTableBytes, "entry 37")}};
  for (const auto& [entry, table] : tables) {
    // The tables were sized while the array was built; errors surface here, in entry order.
    if (!table) return std::unexpected(table.error());
    out[entry - 1] = *table;
  }
  for (u32 c = 0; c < kCharacters; ++c) {
    auto table = sized(party_commands[c], kPartyCommandsBytes,
                       "the command table of character " + std::to_string(c));
    if (!table) return std::unexpected(table.error());
    out[4 + c] = std::move(*table);
  }
  out[15] = item_names;
  for (u32 g = 0; g < kGears; ++g) {
    auto table = sized(gear_commands[g], kGearCommandsBytes,
                       "the command table of gear " + std::to_string(g));
    if (!table) return std::unexpected(table.error());
    out[16 + g] = std::move(*table);
  }
  out[35] = portraits;
  out[37] = messages;
  return out;
}

std::expected<Bytes, std::string> command_table(std::span<const CommandDescriptor> commands,
                                                u32 bytes) {
  if (commands.size() * sizeof(CommandDescriptor) > bytes) {
    return std::unexpected(std::to_string(commands.size()) + " commands do not fit " +
                           std::to_string(bytes) + " bytes");
  }
  Bytes out(bytes, 0);
  // An empty span may have a null pointer, which memcpy must not be given even for zero bytes. The
  // table then stays all zero.
  if (!commands.empty()) std::memcpy(out.data(), commands.data(), commands.size_bytes());
  return out;
}

// Each entry is compressed by itself before the block of offsets is built over the packed sizes.
std::expected<Bytes, std::string> setup_archive(const SetupArchive& archive) {
  const auto entries = archive.entries();
  if (!entries) return std::unexpected(entries.error());
  std::vector<Bytes> packed;
  packed.reserve(entries->size());
  for (const Bytes& e : *entries) packed.push_back(lzss::pack(e));
  return text::offset_block(packed);
}

// Lays the file out as a head of 16-bit words, the combatant records, each enemy's scripts, and
// the name table. The head words are filled in as the later parts find their places, so the space
// for them is reserved first.
std::expected<Bytes, std::string> enemy_data_file(const std::vector<Enemy>& enemies) {
  if (enemies.size() > kEnemyNumbers) {
    return std::unexpected("an enemy data file holds at most " + std::to_string(kEnemyNumbers) +
                           " enemies, not " + std::to_string(enemies.size()));
  }
  Bytes out(kEnemyRecordsFrom + sizeof(Combatant) * enemies.size(), 0);
  for (std::size_t e = 0; e < enemies.size(); ++e) {
    std::memcpy(out.data() + kEnemyRecordsFrom + sizeof(Combatant) * e, &enemies[e].record,
                sizeof(Combatant));
  }
  for (std::size_t e = 0; e < enemies.size(); ++e) {
    const EnemyScripts& ai = enemies[e].ai;
    align4(out);
    const std::size_t header = out.size();
    if (header >= kU16Reach) return std::unexpected("the enemy data file outgrows its offsets");
    // Word e of the file holds the position of enemy e's script header, counted from the start of
    // the file.
    put_u16(out, 2 * e, static_cast<u16>(header));
    out.resize(header + kAiHeaderBytes, 0);
    // The script and its data are required; a reaction or turn script that isn't given becomes a
    // null pointer and is written as kNoScript.
    const Bytes* parts[] = {&ai.script, &ai.data, ai.reaction ? &*ai.reaction : nullptr,
                            ai.turn ? &*ai.turn : nullptr};
    for (std::size_t k = 0; k < 4; ++k) {
      if (!parts[k]) {
        put_u16(out, header + 2 * k, kNoScript);
        continue;
      }
      // Script offsets count from the enemy's own header, so the first part is at kAiHeaderBytes.
      // A value of kNoScript or more is refused, because kNoScript itself would read as a missing
      // script.
      const std::size_t offset = out.size() - header;
      if (offset >= kNoScript) return std::unexpected("an enemy's scripts outgrow their offsets");
      put_u16(out, header + 2 * k, static_cast<u16>(offset));
      append(out, *parts[k]);
    }
  }
  align4(out);
  const std::size_t names = out.size();
  out.resize(names + 2 * enemies.size(), 0);
  for (std::size_t e = 0; e < enemies.size(); ++e) {
    // Name offsets count from the table's start. With two enemies the table takes 4 bytes, so a
    // first name of three letters is at 4 and, after its closing zero, the second is at 8.
    put_u16(out, names + 2 * e, static_cast<u16>(out.size() - names));
    out.insert(out.end(), enemies[e].name.begin(), enemies[e].name.end());
    out.push_back(0);
  }
  // Testing the whole size before the cast covers the table's position and all its name offsets at
  // once, since none can exceed it.
  if (out.size() >= kU16Reach) return std::unexpected("the enemy data file outgrows its offsets");
  put_u16(out, kEnemyNameTableWord, static_cast<u16>(names));
  align4(out);
  return out;
}

std::expected<Bytes, std::string> enemy_set_file(const EnemySet& set) {
  if (set.entries.size() > kMaxEnemySetEntries) {
    return std::unexpected("an enemy set holds at most 8 entries, not " +
                           std::to_string(set.entries.size()));
  }
  const std::size_t count = set.entries.size();
  // The entry table is reserved in full before any data is appended, so entry k stays at 8 + 12 *
  // k: entry 1 is at 20, and the data of a two-entry set starts at 32.
  Bytes out(kEnemySetHeaderBytes + kEnemySetEntryBytes * count, 0);
  out[0] = static_cast<u8>(count);
  out[1] = set.column;
  for (std::size_t k = 0; k < count; ++k) {
    const EnemySetEntry& entry = set.entries[k];
    const std::size_t at = kEnemySetHeaderBytes + kEnemySetEntryBytes * k;
    align4(out);
    put_u32(out, at, static_cast<u32>(out.size()));
    append(out, entry.data);
    // An entry with images of its own points at them inside this file; one without keeps the
    // reference it was given.
    u32 image_ref = entry.image_ref;
    if (!entry.images.empty()) {
      align4(out);
      image_ref = static_cast<u32>(out.size());
      append(out, entry.images);
    }
    put_u32(out, at + 4, image_ref);
    out[at + 8] = entry.model ? 1 : 0;
    out[at + 11] = entry.variant;
  }
  align4(out);
  // The total size can be written only now, after the last part and its padding.
  put_u32(out, 4, static_cast<u32>(out.size()));
  return out;
}

Bytes scene_data(const Scene& scene) {
  Bytes out(kSceneBytes, 0);
  for (u32 g = 0; g < kFormationGroups; ++g) {
    // A group takes 32 bytes: three party places and then four enemy places, 4 bytes each. Group 1
    // therefore has its party at 36 and its enemies at 48; the gear places form a separate table
    // from 256.
    for (u32 m = 0; m < 3; ++m) put_place(out, 4 + 32 * g + 4 * m, scene.party_on_foot[g][m]);
    for (u32 m = 0; m < 4; ++m) put_place(out, 16 + 32 * g + 4 * m, scene.enemies_on_foot[g][m]);
    put_place(out, 256 + 8 * g, scene.party_gears[g]);
    put_place(out, 260 + 8 * g, scene.enemy_gears[g]);
  }
  std::copy(scene.ambient.begin(), scene.ambient.end(), out.begin() + kSceneAmbient);
  return out;
}

Bytes stage_scene_file(const Scene& scene) {
  Bytes out(kSceneInStageFile, 0);
  append(out, scene_data(scene));
  return out;
}

std::expected<void, std::string> put_setup_tables(qel_core::memory::GameMemory& memory,
                                                  const SetupTables& tables) {
  Bytes pointers(4 * kLayoutEntries), layouts;
  for (u32 k = 0; k < kLayoutEntries; ++k) {
    // The table holds absolute addresses, spaced for layouts of 8 bytes each: pointer 2 is
    // kCommandLayoutBytes + 16.
    put_u32(pointers, 4 * k, kCommandLayoutBytes + 8 * k);
    layouts.insert(layouts.end(), tables.layouts[k].begin(), tables.layouts[k].end());
  }
  Bytes seals(2 * tables.seal_bits.size()), columns(2 * tables.panel_x.size());
  for (std::size_t k = 0; k < tables.seal_bits.size(); ++k)
    put_u16(seals, 2 * k, tables.seal_bits[k]);
  for (std::size_t k = 0; k < tables.panel_x.size(); ++k)
    put_u16(columns, 2 * k, tables.panel_x[k]);
  // The writes run in order and stop at the first that fails.
  const bool written =
      memory.write(kCommandLayouts, pointers) && memory.write(kCommandLayoutBytes, layouts) &&
      memory.write(kCommandSealBits, seals) && memory.write(kPanelXByLayout, columns);
  if (!written) return std::unexpected("the set-up tables lie outside game memory");
  return {};
}

std::vector<std::pair<u32, std::vector<Bytes>>> SetupFiles::directories() const {
  std::vector<std::pair<u32, std::vector<Bytes>>> out;
  // A file's number is its place in the list, counted from 1. Four-byte zero files fill the
  // numbers before the archive so that it becomes file kArchiveFile.
  std::vector<Bytes> setup(kArchiveFile - 1, Bytes(4, 0));
  setup.push_back(archive);
  // The growth file follows the high overlays, so their places are filled even when only growth is
  // given.
  if (!high_overlays.empty() || !growth.empty()) {
    for (u32 k = 0; k < kHighOverlayFiles; ++k)
      setup.push_back(k < high_overlays.size() ? high_overlays[k] : Bytes(4, 0));
  }
  if (!growth.empty()) setup.push_back(growth);
  out.emplace_back(kSetupDirectory, std::move(setup));
  // Battles numbered above kLastBattle are left out, since the formation stores the number in one
  // byte. If the last one kept is 3, the list has 9 files and that battle's set is the ninth.
  const auto last = battles.upper_bound(kLastBattle);
  if (last != battles.begin()) {
    std::vector<Bytes> files(2 * std::prev(last)->first + 3, Bytes(4, 0));
    for (auto it = battles.begin(); it != last; ++it) {
      const auto& [n, pair] = *it;
      files[2 * n + 1] = pair.data;  // file 2n + 2
      files[2 * n + 2] = pair.set;   // file 2n + 3
    }
    out.emplace_back(kEnemyDirectory, std::move(files));
  }
  if (!stage_files.empty()) out.emplace_back(kStageDirectory, stage_files);
  return out;
}

void SetupFiles::add_to(disc::TessaluneDisc& disc) const {
  for (const auto& [directory, files] : directories()) {
    // Files go in without a number, so the order from directories() must be kept.
    for (const Bytes& file : files) disc.file(directory, file);
  }
}

std::expected<SetupFiles, std::string> SetupBattle::files() const {
  SetupFiles out;
  auto packed = setup_archive(archive);
  if (!packed) return std::unexpected(packed.error());
  out.archive = std::move(*packed);
  auto data_file = enemy_data_file(enemies);
  if (!data_file) return std::unexpected(data_file.error());
  auto set_file = enemy_set_file(enemy_set);
  if (!set_file) return std::unexpected(set_file.error());
  out.battles[formation.battle] = {std::move(*data_file), std::move(*set_file)};
  // Battle n's stage: its records (none here) as file 2n + 1, its scene as file 2n + 2.
  out.stage_files.assign(2 * formation.battle + 2, Bytes(4, 0));
  out.stage_files.back() = stage_scene_file(scene);
  return out;
}

std::expected<void, std::string> SetupBattle::put_state(
    qel_core::memory::GameMemory& memory) const {
  if (auto done = put(memory, menu::kGameDataAddress, data); !done) return done;
  if (auto done = put(memory, kFormationActive, formation); !done) return done;
  return put_setup_tables(memory, tables);
}

}  // namespace qel_testkit::battle
