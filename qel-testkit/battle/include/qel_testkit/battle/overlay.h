#pragma once

// A synthetic battle overlay image for tests: made-up code bytes at every checked row of the
// battle's overlays in this build's dispatch map ("battle", "battlehigh", "battlesetup",
// "battlescript"), the same bytes at every row of one same-code group, with their digests in the
// dispatchers' digest table, so that every battle row reaches its routine as the real overlays'
// code would; and the overlay's data tables at their addresses, with values of the kit's own.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "qel_core/game_globals.h"
#include "qel_core/memory/memory.h"

namespace qel_dispatch_test {
struct DispatchMap;
}

namespace qel_testkit::battle {

class BattleOverlay {
 public:
  static constexpr std::string_view kOverlays[] = {"battle", "battlehigh", "battlesetup",
                                                   "battlescript"};

  // Entry n of the slot and flag bit tables: bit n (entries 11 to 15 are overlay data).
  static constexpr std::uint16_t slot_bit(unsigned n) {
    return static_cast<std::uint16_t>(1u << n);
  }
  static constexpr std::uint16_t flag_bit(unsigned n) {
    return static_cast<std::uint16_t>(1u << n);
  }

  struct Code {
    std::uint32_t address = 0;
    std::string overlay;
    std::string group;
    std::vector<std::uint8_t> bytes;
  };
  struct Digest {
    std::uint32_t entry = 0;  // its address in the digest table
    std::uint64_t value = 0;
  };

  // The overlay for this build's dispatch map.
  static std::expected<BattleOverlay, std::string> load();
  static std::expected<BattleOverlay, std::string> from_map(
      const qel_dispatch_test::DispatchMap& map);

  const std::vector<Code>& code() const { return code_; }
  const std::vector<Digest>& digests() const { return digests_; }

  // The battle formula table: entry k holds the address of the map's row of formula k.
  static constexpr std::uint32_t kFormulaTable = game_globals::battle_formula_table;
  static constexpr unsigned kFormulas = 8;
  const std::vector<std::uint32_t>& formula_table() const { return formula_table_; }
  // The gear formula table: entry k the map's row of gear formula k, entry 9 (no gear formula)
  // 0.
  static constexpr std::uint32_t kGearFormulaTable = game_globals::battle_gear_formula_table;
  static constexpr unsigned kGearFormulas = 11, kMissingGearFormula = 9;
  const std::vector<std::uint32_t>& gear_formula_table() const { return gear_formula_table_; }

  // The combo tables of the overlay's data, with contents of the kit's own: the twelve
  // patterns in their named order (the 1-point button's step code 2, the 2-point's 3, the
  // 3-point's 0, 255 where no step is) and thirteen pointers in search order (the last names the
  // first pattern again, so it never matches); one deathblow list (entry i: i for the patterns,
  // i - 13 for the hints) for every character; seal bit k for command k; next-step entry i = i;
  // gear step i = i.
  static constexpr std::uint32_t kComboPatternArrays = 0x800C3100;
  static constexpr std::uint32_t kComboPatterns = game_globals::battle_combo_patterns;
  static constexpr std::uint32_t kDeathblowList = 0x800C3194;
  static constexpr std::uint32_t kDeathblowsByCharacter =
      game_globals::battle_combo_deathblows_by_character;
  static constexpr std::uint32_t kCommandSealBits = game_globals::battle_command_seal_bits;
  static constexpr std::uint32_t kComboNextStepTable = game_globals::battle_combo_next_step_table;
  static constexpr std::uint32_t kGearComboStepTable = game_globals::battle_gear_combo_step_table;
  static constexpr unsigned kPatternSearchOrder = 13, kPatternBytes = 8;
  static const std::vector<std::vector<std::uint8_t>>& combo_patterns();
  // The AP timer table: a row of eight bytes for each of 3 to 7 action points a turn, by the
  // points left; the kit's entry is 10 + max + 8 x left.
  static constexpr std::uint32_t kApTimerTable = game_globals::battle_ap_timer_reload_table;
  static constexpr unsigned kApTimerFirstMax = 3, kApTimerRows = 5, kApTimerColumns = 8;
  static constexpr std::uint8_t ap_timer(unsigned max, unsigned left) {
    return static_cast<std::uint8_t>(10 + max + 8 * left);
  }
  // The AP gauge's separator rows: a row of six bytes for each of 3 to 7 action points a turn
  // (the row of 2 is the timer table's last six bytes); the kit's separator i of n is
  // 30 x (i + 1) / n.
  static constexpr std::uint32_t kSeparatorRows = game_globals::battle_separator_rows_by_list_size;
  static constexpr unsigned kSeparatorRowBytes = 6;
  static constexpr std::uint8_t separator(unsigned n, unsigned i) {
    return static_cast<std::uint8_t>(30 * (i + 1) / n);
  }

  // The animation each shown condition 0 to 8 poses a sprite in at a turn's end: a knocked-out
  // slot (condition 1) stays fallen (animation 21), every other condition animation 0.
  static constexpr std::uint32_t kConditionAnimations = game_globals::battle_condition_animations;
  static constexpr unsigned kConditions = 9, kKnockedOutCondition = 1;
  static constexpr std::uint16_t kFallenAnimation = 21;

  // Writes the code at every checked row, the digests and the data tables.
  std::expected<void, std::string> install(qel_core::memory::GameMemory& memory) const;

  // A battle effect module, read to the module area: `size` bytes, the overlay's code at each of
  // its checked rows (an overlay of the map whose name starts "module_") and zero between them,
  // and the digests of its rows' groups. No other kind's rows hold code in it, so boot, which
  // finds each kind's file by its code, tells the kit's modules apart whatever their numbers.
  static constexpr std::uint32_t kModuleArea = game_globals::battle_module_area;
  struct Module {
    std::vector<std::uint8_t> bytes;
    std::vector<Digest> digests;
  };
  static std::expected<Module, std::string> effect_module(std::string_view overlay,
                                                          std::uint32_t size);
  static std::expected<Module, std::string> effect_module(const qel_dispatch_test::DispatchMap& map,
                                                          std::string_view overlay,
                                                          std::uint32_t size);
  static std::expected<void, std::string> install_digests(qel_core::memory::GameMemory& memory,
                                                          const std::vector<Digest>& digests);

  // Where the kit's disc keeps the battle's high-memory overlays and its effect modules, each a
  // file read as it stands to `base`: the high overlays after the set-up archive in (12, 0), in
  // the order of their addresses, each ending below the next (where boot takes them to be); the
  // modules in (12, 2), module n as file n + 2, numbered in the map's order of their kinds (boot
  // finds each kind's file from its code).
  struct Placed {
    std::string_view overlay;
    std::uint32_t directory = 0;  // directory-table entry
    std::uint32_t file = 0;
    std::uint32_t base = 0;
    std::uint32_t size = 0;  // the kit's image
  };
  static constexpr std::uint32_t kModuleBytes = 0x800;
  static constexpr Placed kPlaced[] = {
      {"battlehigh", 12, 4, game_globals::battle_high_overlay4, 0x6000},
      {"battlesetup", 12, 5, game_globals::battle_high_overlay5, 0x3000},
      {"battlescript", 12, 6, game_globals::battle_high_overlay6, 0x1000},
      {"module_spin", 14, 3, kModuleArea, kModuleBytes},
      {"module_tiles", 14, 4, kModuleArea, kModuleBytes},
      {"module_burst", 14, 5, kModuleArea, kModuleBytes},
      {"module_debris", 14, 6, kModuleArea, kModuleBytes},
      {"module_hold", 14, 7, kModuleArea, kModuleBytes},
      {"module_scroll", 14, 8, kModuleArea, kModuleBytes},
  };
  // The results' own flag that the fanfare was started, in the high overlay's data up to the
  // set-up overlay's base: clear in its file, so that each battle's load clears it.
  static constexpr std::uint32_t kResultsFanfarePlayed =
      game_globals::battle_results_fanfare_played;
  // The file of a placed overlay: a filler of its own, the map's code at each of its checked
  // rows, and the digests of its rows' groups; the high overlay's results flag clear.
  static std::expected<Module, std::string> placed(std::string_view overlay);
  static std::expected<Module, std::string> placed(const qel_dispatch_test::DispatchMap& map,
                                                   std::string_view overlay);

 private:
  static std::expected<Module, std::string> image_at(const qel_dispatch_test::DispatchMap& map,
                                                     std::string_view overlay, std::uint32_t base,
                                                     std::uint32_t size);

  std::vector<Code> code_;
  std::vector<Digest> digests_;
  std::vector<std::uint32_t> formula_table_;
  std::vector<std::uint32_t> gear_formula_table_;
};

}  // namespace qel_testkit::battle
