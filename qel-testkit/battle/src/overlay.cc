/*
 * Builds the battle code and lookup tables that a test needs in game memory, starting from a
 * dispatch map. from_map gathers the bytes of the checked battle candidates with one digest per
 * code group, and install then writes code, digests and tables in sequence. For an overlay wanted
 * as one block, effect_module and placed go through image_at, which lays the same kind of checked
 * bytes into a single image and returns its digests beside it. Both paths get their bytes from
 * checked_code and hash exactly those, so a digest agrees with the code it covers. Failures travel
 * as strings in std::expected, and the first one ends the operation.
 */
#include "qel_testkit/battle/overlay.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "dispatch_map_reader.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/disc/overlay_code.h"

namespace qel_testkit::battle {
namespace {

using qel_dispatch_test::Candidate;
using qel_dispatch_test::DispatchMap;

// Each entry is a half-word, so a table of this size takes 32 bytes.
constexpr unsigned kTableEntries = 16;

bool battle_overlay(std::string_view overlay) {
  return std::find(std::begin(BattleOverlay::kOverlays), std::end(BattleOverlay::kOverlays),
                   overlay) != std::end(BattleOverlay::kOverlays);
}

// Appends the low byte first, the order the game's memory uses: 0x80123456 goes out as 56 34 12
// 80.
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The number k of a routine named "battle_formula<k>_...", or kFormulas for any other.
unsigned formula_number(std::string_view routine) {
  constexpr std::string_view kPrefix = "battle_formula";
  // The size test asks for two characters after the prefix, which keeps both reads below inside
  // the view.
  if (!routine.starts_with(kPrefix) || routine.size() < kPrefix.size() + 2)
    return BattleOverlay::kFormulas;
  const char digit = routine[kPrefix.size()];
  // Only one digit is read, so "battle_formula12_x" fails at the underscore and counts as no
  // formula. The digit itself is not held against kFormulas here; the caller must still test k <
  // kFormulas before it indexes a table.
  if (digit < '0' || digit > '9' || routine[kPrefix.size() + 1] != '_')
    return BattleOverlay::kFormulas;
  return static_cast<unsigned>(digit - '0');
}

// The number k of a routine named "battle_gear_formula<k>_...", or kGearFormulas for any other.
unsigned gear_formula_number(std::string_view routine) {
  constexpr std::string_view kPrefix = "battle_gear_formula";
  if (!routine.starts_with(kPrefix)) return BattleOverlay::kGearFormulas;
  unsigned k = 0, digits = 0;
  std::size_t i = kPrefix.size();
  // Stopping after three digits keeps k at 999 or less, so it can't overflow. A fourth digit is
  // then met by the underscore test and refuses the name. For "battle_gear_formula12_x" k goes 0,
  // 1, 12 and i ends on the underscore.
  for (; i < routine.size() && digits < 3 && routine[i] >= '0' && routine[i] <= '9';
       ++i, ++digits) {
    k = 10 * k + static_cast<unsigned>(routine[i] - '0');
  }
  if (digits == 0 || i >= routine.size() || routine[i] != '_') return BattleOverlay::kGearFormulas;
  // A well-formed number beyond the table gives the same result as a name that doesn't match, so
  // callers need a single comparison.
  return k < BattleOverlay::kGearFormulas ? k : BattleOverlay::kGearFormulas;
}

// Asks `bit` for each index and stores the answer as a half-word, low byte first: 0x0100 becomes
// 00 01.
std::vector<std::uint8_t> table(std::uint16_t (*bit)(unsigned)) {
  std::vector<std::uint8_t> out;
  for (unsigned n = 0; n < kTableEntries; ++n) {
    out.push_back(static_cast<std::uint8_t>(bit(n)));
    out.push_back(static_cast<std::uint8_t>(bit(n) >> 8));
  }
  return out;
}

// Turns the memory's error object into its message, so that everything in this namespace fails
// with a plain string.
std::expected<void, std::string> write(qel_core::memory::GameMemory& memory, std::uint32_t address,
                                       std::span<const std::uint8_t> bytes) {
  if (auto done = memory.write(address, bytes); !done)
    return std::unexpected(done.error().message());
  return {};
}

// The code a check expects: the map's known bytes of its group, or the disc kit's.
std::expected<std::vector<std::uint8_t>, std::string> checked_code(const DispatchMap& map,
                                                                   const Candidate& c) {
  // The group must be known before anything else happens: digest_of later looks it up with at(),
  // which throws for a missing key.
  const auto group = map.groups.find(c.group);
  if (group == map.groups.end())
    return std::unexpected("no digest entry for code group " + c.group);
  const auto known = map.known.find(c.group);
  auto bytes = known != map.known.end() ? known->second : disc::group_code(group->second, c.length);
  // Known bytes may be longer or shorter than the candidate. They are cut or zero-padded to its
  // length, so the digest covers exactly the bytes that are placed.
  bytes.resize(c.length);
  return bytes;
}

// Pairs the address of the group's digest entry with the FNV-1a hash of the bytes. Call it after
// checked_code has succeeded for the same candidate, since that proves the group exists.
BattleOverlay::Digest digest_of(const DispatchMap& map, const Candidate& c,
                                const std::vector<std::uint8_t>& bytes) {
  return {qel_dispatch_test::digest_entry(map.groups.at(c.group)),
          qel_dispatch_test::fnv1a64(bytes.data(), bytes.size())};
}

// The three arguments are macros fixed at compile time, so the map read here is the one the test
// program was built against.
std::expected<DispatchMap, std::string> this_build_map() {
  return qel_dispatch_test::read_dispatch_map(QEL_BATTLE_DISPATCH_MAP, QEL_BATTLE_STUB_NAMES,
                                              QEL_BATTLE_DIGEST_GROUPS);
}

std::expected<void, std::string> write_combo_tables(qel_core::memory::GameMemory& memory) {
  using O = BattleOverlay;
  std::vector<std::uint8_t> arrays;
  for (const auto& p : O::combo_patterns()) {
    auto bytes = p;
    // Padding each pattern with 255 to a fixed size puts pattern p at kPatternBytes * p, which the
    // pointers below rely on. {a2, a2} is stored as 3, 3, 255 and so on.
    bytes.resize(O::kPatternBytes, 255);
    arrays.insert(arrays.end(), bytes.begin(), bytes.end());
  }
  std::vector<std::uint8_t> order;
  const auto count = static_cast<std::uint32_t>(O::combo_patterns().size());
  for (std::uint32_t p = 0; p < O::kPatternSearchOrder; ++p) {
    // There may be more search positions than patterns. Positions past the last pattern point back
    // at pattern 0, so every pointer in the table leads to a real pattern: with twelve patterns,
    // position 12 gets the address of position 0.
    put_u32(order, O::kComboPatternArrays + O::kPatternBytes * (p < count ? p : 0));
  }
  std::vector<std::uint8_t> list(24), by_character, seals, next(24), steps(15);
  // Counts 0 to 12 and then starts again, so index 13 holds 0 and index 23 holds 10.
  for (unsigned i = 0; i < list.size(); ++i)
    list[i] = static_cast<std::uint8_t>(i < 13 ? i : i - 13);
  // All sixteen pointers lead to the one list above.
  for (unsigned c = 0; c < 16; ++c) put_u32(by_character, O::kDeathblowList);
  for (unsigned k = 0; k < 16; ++k) {
    // Bit k as a little-endian half-word: k = 9 is 0x0200, stored as 00 02.
    seals.push_back(static_cast<std::uint8_t>((1u << k) & 0xFF));
    seals.push_back(static_cast<std::uint8_t>((1u << k) >> 8));
  }
  // Both step tables are identities, so looking up step i gives i.
  for (unsigned i = 0; i < next.size(); ++i) next[i] = static_cast<std::uint8_t>(i);
  for (unsigned i = 0; i < steps.size(); ++i) steps[i] = static_cast<std::uint8_t>(i);
  std::vector<std::uint8_t> timers;
  for (unsigned r = 0; r < O::kApTimerRows; ++r) {
    for (unsigned left = 0; left < O::kApTimerColumns; ++left) {
      // Rows follow each other without gaps, so the value for row r and `left` sits at r *
      // kApTimerColumns + left. Row 0 stands for a maximum of kApTimerFirstMax, not of zero.
      timers.push_back(O::ap_timer(O::kApTimerFirstMax + r, left));
    }
  }
  std::vector<std::uint8_t> separators;
  for (unsigned r = 0; r < O::kApTimerRows; ++r) {
    for (unsigned i = 0; i < O::kSeparatorRowBytes; ++i) {
      separators.push_back(O::separator(O::kApTimerFirstMax + r, i));
    }
  }
  const std::pair<std::uint32_t, const std::vector<std::uint8_t>*> tables[] = {
      {O::kComboPatternArrays, &arrays}, {O::kComboPatterns, &order},
      {O::kDeathblowList, &list},        {O::kDeathblowsByCharacter, &by_character},
      {O::kCommandSealBits, &seals},     {O::kComboNextStepTable, &next},
      {O::kGearComboStepTable, &steps},  {O::kApTimerTable, &timers},
      {O::kSeparatorRows, &separators}};
  for (const auto& [address, bytes] : tables) {
    // A failed write stops the loop, with the tables before it already in memory.
    if (auto done = write(memory, address, *bytes); !done) return done;
  }
  return {};
}

}  // namespace

// The list is built on the first call and lives until the program ends, so callers may keep the
// reference. Its order matters: write_combo_tables derives each pattern's address from its index.
const std::vector<std::vector<std::uint8_t>>& BattleOverlay::combo_patterns() {
  constexpr std::uint8_t a1 = 2, a2 = 3, a3 = 0;
  static const std::vector<std::vector<std::uint8_t>> patterns = {
      {a2},     {a3},         {a1, a1},     {a1, a2},     {a2, a1},     {a2, a2},
      {a3, a1}, {a1, a1, a1}, {a1, a1, a2}, {a1, a2, a1}, {a2, a1, a1}, {a1, a1, a1, a1}};
  return patterns;
}

std::expected<BattleOverlay, std::string> BattleOverlay::load() {
  auto map = this_build_map();
  if (!map) return std::unexpected(map.error());
  return from_map(*map);
}

// Works in passes over the same rows: first the code and its digests, then the two formula tables,
// then the checks that those tables are complete. A result is returned only when all of them pass.
std::expected<BattleOverlay, std::string> BattleOverlay::from_map(const DispatchMap& map) {
  BattleOverlay o;
  std::map<std::string, std::uint32_t> digest_of_group;
  for (const auto& row : map.rows) {
    for (const Candidate& c : row.candidates) {
      // A candidate of length zero has no bytes to place, and overlays outside kOverlays are not
      // part of this set.
      if (c.length == 0 || !battle_overlay(c.overlay)) continue;
      auto code = checked_code(map, c);
      if (!code) return std::unexpected(code.error());
      auto bytes = std::move(*code);
      for (const Code& other : o.code_) {
        // Ranges are half-open, so code may touch: 0x20 bytes at 0x1000 are apart from a row at
        // 0x1020. Two battle candidates of one row share an address and are therefore refused.
        const bool apart = other.address + other.bytes.size() <= row.address ||
                           row.address + c.length <= other.address;
        if (!apart) {
          return std::unexpected("the dispatch map checks overlapping battle code at " +
                                 std::to_string(row.address));
        }
      }
      // A group gets one digest, taken from the first of its candidates. It has to be computed
      // before `bytes` is moved into code_ below.
      if (!digest_of_group.contains(c.group)) {
        digest_of_group[c.group] = map.groups.at(c.group);
        o.digests_.push_back(digest_of(map, c, bytes));
      }
      o.code_.push_back({row.address, c.overlay, c.group, std::move(bytes)});
    }
  }
  // Zero marks a formula for which no row has been found. If several rows name the same formula,
  // the last one in map order stays.
  o.formula_table_.assign(kFormulas, 0);
  for (const auto& row : map.rows) {
    for (const Candidate& c : row.candidates) {
      const unsigned k = formula_number(c.routine);
      if (k < kFormulas && battle_overlay(c.overlay)) o.formula_table_[k] = row.address;
    }
  }
  o.gear_formula_table_.assign(kGearFormulas, 0);
  for (const auto& row : map.rows) {
    for (const Candidate& c : row.candidates) {
      const unsigned k = gear_formula_number(c.routine);
      if (k < kGearFormulas && battle_overlay(c.overlay)) o.gear_formula_table_[k] = row.address;
    }
  }
  for (unsigned k = 0; k < kGearFormulas; ++k) {
    // Fails in two cases: the formula that must be missing has an address, or another one has
    // none. The entry of kMissingGearFormula therefore reaches memory as a null pointer.
    if ((k == kMissingGearFormula) != (o.gear_formula_table_[k] == 0)) {
      return std::unexpected("the dispatch map's rows of gear formula " + std::to_string(k) +
                             " are not as the gear formula table needs");
    }
  }
  for (unsigned k = 0; k < kFormulas; ++k) {
    if (o.formula_table_[k] == 0) {
      return std::unexpected("the dispatch map has no row of battle formula " + std::to_string(k));
    }
  }
  return o;
}

// Returns at the first write that fails; whatever was written before it stays in memory.
std::expected<void, std::string> BattleOverlay::install(
    qel_core::memory::GameMemory& memory) const {
  for (const Code& c : code_) {
    if (auto done = write(memory, c.address, c.bytes); !done) return done;
  }
  if (auto done = install_digests(memory, digests_); !done) return done;
  if (auto done = write(memory, kSlotBits, table(&slot_bit)); !done) return done;
  std::vector<std::uint8_t> formulas;
  // Entry k lands at kFormulaTable + 4 * k, so the vector's order is the table's index.
  for (const std::uint32_t address : formula_table_) put_u32(formulas, address);
  if (auto done = write(memory, kFormulaTable, formulas); !done) return done;
  std::vector<std::uint8_t> gear_formulas;
  for (const std::uint32_t address : gear_formula_table_) put_u32(gear_formulas, address);
  if (auto done = write(memory, kGearFormulaTable, gear_formulas); !done) return done;
  if (auto done = write_combo_tables(memory); !done) return done;
  std::vector<std::uint8_t> poses;
  for (unsigned c = 0; c < kConditions; ++c) {
    // Each condition maps to animation 0 except kKnockedOutCondition, which maps to
    // kFallenAnimation.
    const std::uint16_t a = c == kKnockedOutCondition ? kFallenAnimation : 0;
    poses.push_back(static_cast<std::uint8_t>(a));
    poses.push_back(static_cast<std::uint8_t>(a >> 8));
  }
  if (auto done = write(memory, kConditionAnimations, poses); !done) return done;
  return write(memory, kFlagBits, table(&flag_bit));
}

std::expected<void, std::string> BattleOverlay::install_digests(
    qel_core::memory::GameMemory& memory, const std::vector<Digest>& digests) {
  for (const Digest& d : digests) {
    const auto entry = qel_dispatch_test::known_digest_entry(d.value);
    if (auto done = write(memory, d.entry, {entry.begin(), entry.end()}); !done) return done;
  }
  return {};
}

std::expected<BattleOverlay::Module, std::string> BattleOverlay::effect_module(
    std::string_view overlay, std::uint32_t size) {
  auto map = this_build_map();
  if (!map) return std::unexpected(map.error());
  return effect_module(*map, overlay, size);
}

std::expected<BattleOverlay::Module, std::string> BattleOverlay::effect_module(
    const DispatchMap& map, std::string_view overlay, std::uint32_t size) {
  // The prefix is more than a name check: image_at tests the same one to choose a zero-filled
  // image.
  if (!overlay.starts_with("module_")) {
    return std::unexpected("not an effect module's overlay: " + std::string(overlay));
  }
  return image_at(map, overlay, kModuleArea, size);
}

std::expected<BattleOverlay::Module, std::string> BattleOverlay::placed(std::string_view overlay) {
  auto map = this_build_map();
  if (!map) return std::unexpected(map.error());
  return placed(*map, overlay);
}

std::expected<BattleOverlay::Module, std::string> BattleOverlay::placed(const DispatchMap& map,
                                                                        std::string_view overlay) {
  for (const Placed& p : kPlaced) {
    if (p.overlay != overlay) continue;
    auto image = image_at(map, overlay, p.base, p.size);
    // When the overlay's range covers this byte, it is cleared after the image is built, so a test
    // starts with zero there whatever the image held. A failed image is passed on untouched.
    if (image && kResultsFanfarePlayed >= p.base && kResultsFanfarePlayed < p.base + p.size)
      image->bytes[kResultsFanfarePlayed - p.base] = 0;
    return image;
  }
  return std::unexpected("the kit places no overlay " + std::string(overlay));
}

std::expected<BattleOverlay::Module, std::string> BattleOverlay::image_at(const DispatchMap& map,
                                                                          std::string_view overlay,
                                                                          std::uint32_t base,
                                                                          std::uint32_t size) {
  Module m;
  std::uint32_t seed = 0;
  // Derives the seed from the name alone, so the same overlay gets the same filler on each run.
  // "ab" gives 97 * 31 + 98 = 3105; longer names wrap modulo 2^32.
  for (const char ch : overlay) seed = seed * 31 + static_cast<std::uint8_t>(ch);
  // A module holds no code but its rows' (zero between them), so that its file alone answers
  // its kind's rows where boot looks for each kind's file.
  m.bytes = overlay.starts_with("module_") ? std::vector<std::uint8_t>(size, 0)
                                           : disc::overlay_code(base, size, {}, seed);
  std::map<std::string, bool> digested;
  for (const auto& row : map.rows) {
    for (const Candidate& c : row.candidates) {
      if (c.length == 0 || c.overlay != overlay) continue;
      const std::uint32_t at = row.address - base;
      // The subtraction above is unsigned and wraps for a row below the base, hence the separate
      // first test. With a size of 0x40, a row at offset 0x30 fits with 0x10 bytes and is refused
      // with 0x11.
      if (row.address < base || at + c.length > size) {
        return std::unexpected("the overlay's row " + std::to_string(row.address) +
                               " lies outside its " + std::to_string(size) + " bytes");
      }
      auto code = checked_code(map, c);
      if (!code) return std::unexpected(code.error());
      std::copy(code->begin(), code->end(), m.bytes.begin() + at);
      // Indexing inserts false for a group not met before, so its digest is added once.
      if (!digested[c.group]) {
        digested[c.group] = true;
        m.digests.push_back(digest_of(map, c, *code));
      }
    }
  }
  // An image without a checked row is an error, which also catches a misspelt overlay name.
  if (m.digests.empty()) return std::unexpected("the map checks no row of " + std::string(overlay));
  return m;
}

}  // namespace qel_testkit::battle
