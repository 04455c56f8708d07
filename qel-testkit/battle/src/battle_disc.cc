/*
 * Builds the files of a battle and puts them on a disc. battle_disc gathers the set-up files, the
 * load files and the placed overlays into directories, then assembles the mode overlay in a
 * scratch game memory, reads its window back and packs it. add_battle writes the resulting
 * BattleDisc to a TessaluneDisc together with the executable rows that refer to it.
 * kit_battle_disc does the building with the standard files, after giving the battle its sprites
 * and glyphs.
 */
#include "qel_testkit/battle/battle_disc.h"

#include <cstring>

#include "qel_testkit/battle/command_panel.h"
#include "qel_testkit/battle/hud.h"
#include "qel_testkit/battle/overlay.h"
#include "qel_testkit/battle/sprite_script.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/gear_model/gear_files.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/sprite/animation_resource.h"

namespace qel_testkit::battle {

namespace {

// Writes the low byte first over four bytes that must already exist; b is neither checked nor
// grown.
void put_u32(Bytes& b, std::size_t at, u32 v) {
  for (u32 k = 0; k < 4; ++k) b[at + k] = static_cast<u8>(v >> (8 * k));
}

constexpr u32 kModules = 6;
constexpr u16 kEnemyWaveBank = 7;
constexpr u16 kSharedEffectBank = 3;

}  // namespace

// A 4-byte count comes first, then 16 bytes a record. Record 2 starts at 4 + 32 = 36, with its
// steps at +0 and +4 and its targets at +8 and +13. No records give four zero bytes, not an empty
// file.
Bytes growth_file(const std::vector<GrowthRecord>& records) {
  Bytes out(4 + 16 * records.size(), 0);
  put_u32(out, 0, static_cast<u32>(records.size()));
  for (std::size_t k = 0; k < records.size(); ++k) {
    const GrowthRecord& r = records[k];
    const std::size_t at = 4 + 16 * k;
    put_u32(out, at, r.step_a);
    put_u32(out, at + 4, r.step_b);
    std::copy(r.targets_a.begin(), r.targets_a.end(), out.begin() + at + 8);
    std::copy(r.targets_b.begin(), r.targets_b.end(), out.begin() + at + 13);
  }
  return out;
}

// The set-up overlay's file with its data over the image's filler.
std::expected<void, std::string> put_setup_data(const BattleOverlay::Placed& p, Bytes& file,
                                                const SetupOverlayData& d) {
  // The tables are known by their game addresses, so the file is laid at its load address in a
  // scratch memory, patched there and copied back at its old length. The copy is the last step, so
  // a failure leaves the file as it was.
  game_memory::ModuleMemory m;
  m.put(p.base, file);
  if (auto put = put_transition_triangles(m.memory(), d.triangles); !put) return put;
  for (u32 c = 0; c < kMemberFileCharacters; ++c) {
    m.put_u32(kMemberSpriteFiles + 8 * c, static_cast<u32>(d.member_files[c].file));
    m.put_u32(kMemberSpriteFiles + 8 * c + 4, d.member_files[c].sequence);
  }
  m.put(kMemberImageWidths, d.image_widths);
  m.put_u16(kMemberImageX, d.image_x);
  if (kMemberImageX + 2 > p.base + file.size())
    return std::unexpected("the set-up overlay's file ends before its data");
  std::copy(m.base() + p.base, m.base() + p.base + file.size(), file.begin());
  return {};
}

std::expected<BattleFiles, std::string> standard_battle_files() {
  BattleFiles files;
  gear_model::Image image;
  image.x = 960;
  image.y = 400;
  image.width = 2;
  image.height = 1;
  image.pixels = {0x1234, 0x4321};
  files.image_list = gear_model::image_list({image});
  files.sprite_resource = sprite_resource(0);
  files.effect_bank =
      battle_effect_bank(kSharedEffectBank, disc::TessaluneDisc::kSharedWaveBank, kStandardEffects);
  files.wave_bank_7 =
      sound::write_wave_bank({.key = kEnemyWaveBank, .instruments = {sound::sine_instrument()}})
          .bytes;
  // Files are added in character order, and standard_setup_data numbers them from 1 over the same
  // range, so the two loops have to change together.
  for (u32 c = 0; c < kStandardMembers; ++c) {
    auto member = member_sprite_file(false, kMemberBodies[c]);
    if (!member) return std::unexpected(member.error());
    files.member_files.push_back(member->bytes);
  }
  return files;
}

SetupOverlayData standard_setup_data() {
  SetupOverlayData d;
  for (u32 c = 0; c < kStandardMembers; ++c) d.member_files[c] = {static_cast<s32>(c + 1), c + 1};
  d.image_widths.fill(16);
  d.image_x = 32;
  return d;
}

// Replaces the data of every set entry, even described data, but gives images only to entries that
// are no model and have none. The sprite is built first, so a failure leaves the battle unchanged.
std::expected<void, std::string> give_enemies_the_kit_sprite(SetupBattle& battle) {
  auto sprite = member_sprite_file(true, kEnemyBody);
  if (!sprite) return std::unexpected(sprite.error());
  for (EnemySetEntry& e : battle.enemy_set.entries) {
    e.data = sprite->bytes;
    if (!e.model && e.images.empty()) e.images = figure_image_list();
  }
  return {};
}

// Each pair is an address and the bytes to write there. The length table has one byte for each
// sprite command from 0x80 to 0xFF, so command 0x85 is at index 5.
std::vector<std::pair<u32, Bytes>> executable_rows(const BattleDisc& disc, u32 overlay_file) {
  Bytes entry(16), file(4);
  for (u32 k = 0; k < 4; ++k) put_u32(entry, 4 * k, disc.mode_entry[k]);
  put_u32(file, 0, overlay_file);
  Bytes lengths(128);
  for (u32 k = 0; k < lengths.size(); ++k)
    lengths[k] = sprite_command_length(static_cast<u8>(0x80 + k));
  return {{kModeTable + 16 * kBattleMode, entry},
          {kModeOverlayFiles + 4 * kBattleMode, file},
          {sprite::kCommandLengths, lengths}};
}

std::expected<void, std::string> add_battle(disc::TessaluneDisc& disc, const BattleDisc& battle,
                                            u32 overlay_file) {
  // All checks come before the first write, so a refused battle leaves the disc unchanged.
  if (overlay_file <= kBootFiles) {
    return std::unexpected("the battle's overlay cannot be resident file " +
                           std::to_string(overlay_file) + ": the boot reads files 1 to " +
                           std::to_string(kBootFiles));
  }
  if (disc.sector_of(kResidentDirectory, overlay_file) != 0) {
    return std::unexpected("resident file " + std::to_string(overlay_file) +
                           " is already on the disc");
  }
  for (const auto& [directory, files] : battle.directories) {
    if (disc.sector_of(directory, 1) != 0) {
      return std::unexpected("directory " + std::to_string(directory) +
                             " already has entries: the battle's files would follow them");
    }
  }
  // Padding stops at the number just before the overlay's, so that the overlay takes exactly the
  // number the executable rows are given.
  disc.pad_to(kResidentDirectory, overlay_file - 1);
  disc.replace(kResidentDirectory, overlay_file, battle.mode_overlay);
  for (const auto& [address, bytes] : executable_rows(battle, overlay_file))
    disc.text(address, bytes);
  for (const auto& [directory, files] : battle.directories) {
    for (const Bytes& file : files) disc.file(directory, file);
  }
  return {};
}

std::expected<Bytes, std::string> encounter_set(const BattleFormation& formation, u32 slot) {
  if (slot >= kEncounterSetSlots) {
    return std::unexpected("an encounter set has no slot " + std::to_string(slot));
  }
  // The formation is copied into its own slot, and the other slots stay all zero.
  Bytes set(kEncounterSetSlots * sizeof(BattleFormation), 0);
  std::memcpy(set.data() + slot * sizeof(BattleFormation), &formation, sizeof(BattleFormation));
  return set;
}

std::expected<BattleDisc, std::string> battle_disc(const SetupBattle& battle, const Bytes& growth,
                                                   BattleFiles loads,
                                                   const SetupOverlayData& setup_data) {
  auto setup = battle.files();
  if (!setup) return std::unexpected(setup.error());
  for (const BattleOverlay::Placed& p : BattleOverlay::kPlaced) {
    auto placed = BattleOverlay::placed(p.overlay);
    if (!placed) return std::unexpected(placed.error());
    if (p.overlay == "battlesetup") {
      if (auto put = put_setup_data(p, placed->bytes, setup_data); !put)
        return std::unexpected(put.error());
    }
    if (p.directory == kSetupDirectory) {
      // This sets the length to the file's index plus one, so kPlaced has to list the files of
      // this directory in rising order, or a later, lower number would cut off overlays already
      // stored.
      setup->high_overlays.resize(p.file - kFirstHighOverlayFile + 1);
      setup->high_overlays[p.file - kFirstHighOverlayFile] = std::move(placed->bytes);
    } else if (p.directory == kModuleDirectory && p.file >= 3 && p.file < 3 + kModules) {
      // Files 3 to 8 become effect modules 1 to 6. A module the caller already supplied in loads
      // is kept, because try_emplace does nothing for a number that is present.
      loads.effect_modules.try_emplace(p.file - 2, std::move(placed->bytes));
    }
  }
  setup->growth = growth;
  BattleDisc out;
  // The directories are listed only now, after the growth file, the high overlays and the effect
  // modules have been filled in.
  out.directories = setup->directories();
  for (auto& directory : loads.directories()) out.directories.push_back(std::move(directory));

  // The overlay: the code at every checked row and the data tables, then the set-up's tables,
  // read back from the window.
  game_memory::ModuleMemory memory;
  auto overlay = BattleOverlay::load();
  if (!overlay) return std::unexpected(overlay.error());
  // The overlay goes in first because the tables and single values below are written over it;
  // installed later, it could cover them.
  if (auto put = overlay->install(memory.memory()); !put) return std::unexpected(put.error());
  if (auto put = put_setup_tables(memory.memory(), battle.tables); !put)
    return std::unexpected(put.error());
  if (auto put = put_command_panel(memory.memory(), command_panel_with_attack_buttons()); !put)
    return std::unexpected(put.error());
  memory.put_u8(kAtbEnabled, 1);
  for (u32 k = 0; k < 3; ++k)
    memory.put_u16(kCameraUpVector + 2 * k, static_cast<u16>(kCameraUp[k]));
  for (u32 k = 0; k < kComboSteps; ++k) {
    for (u32 p = 1; p <= kPaidWays; ++p) {
      // Ways count from 1 but the table from 0, hence the - 1. Each step has a row of kPaidWays
      // bytes, so way 1 of step 1 is kPaidWays bytes into the table.
      memory.put_u8(BattleOverlay::kComboNextStepTable + kPaidWays * k + p - 1,
                    disc_next_step(k, p));
    }
  }
  Bytes image(kBattleImageEnd - kBattleOverlayArea);
  if (!memory.memory().read(kBattleOverlayArea, image))
    return std::unexpected("the overlay window lies outside game memory");
  out.mode_overlay = lzss::pack(image);
  return out;
}

// Changes the caller's battle: the sprites and glyphs have to be in it before battle_disc asks it
// for its files. If the glyphs fail, the sprites already given remain.
std::expected<BattleDisc, std::string> kit_battle_disc(SetupBattle& battle) {
  if (auto drawn = give_enemies_the_kit_sprite(battle); !drawn)
    return std::unexpected(drawn.error());
  if (auto glyphs = give_the_hud_its_glyphs(battle); !glyphs)
    return std::unexpected(glyphs.error());
  auto loads = standard_battle_files();
  if (!loads) return std::unexpected(loads.error());
  return battle_disc(battle, growth_file(battle.growth), *loads, standard_setup_data());
}

}  // namespace qel_testkit::battle
