// The derived-value routines against the host model on 100,000 random cases: random character
// and gear records, skills, gear pilots, party slots, the game flag and data tables (the tables
// drawn again every 64 cases). Each case runs the model on a copy of the state and the routine
// on the state, and compares the game data, the table directory and the pilots byte by byte.
#include <random>
#include <sstream>
#include <string>

#include "menu_equipment_fixture.h"

namespace menu_equipment_test {
namespace menu_equipment_model_test {
namespace {

constexpr u32 kCases = 100000;
constexpr u32 kTablesEvery = 64;

struct Region {
  u32 address, bytes;
};

class Model : public MenuEquipmentTest {
 protected:
  u8 any() { return static_cast<u8>(rng()); }
  u32 below(u32 n) { return static_cast<u32>(rng() % n); }
  void fill(u32 address, u32 bytes) {
    for (u32 k = 0; k < bytes; ++k) memory[address + k] = any();
  }
  // Kinds mostly inside their tables' ranges, values and bonuses anywhere.
  void draw_tables() {
    fill(kWeaponTable, kGearWeaponTable + 256 * 20 - kWeaponTable);
    for (u32 id = 0; id < 256; ++id) {
      if (below(4) == 0) set_byte(weapon(id) + 11, 100);
      set_byte(accessory(id) + 9, static_cast<u8>(below(13)));
      set_byte(part(id) + 21, static_cast<u8>(below(14)));
      if (below(4) == 0) set_byte(gear_weapon(id) + 17, 100);
    }
  }
  void draw_state() {
    fill(mm::kCharacters, 11 * 164);
    fill(mm::kGears, 20 * 164);
    fill(mm::kSkills, 11 * 32);
    for (u32 c = 0; c < 11; ++c) {
      if (below(3) == 0) set_byte(character(c) + ch::kCharacterId, 4);
      set_byte(character(c) + ch::kGearId, static_cast<u8>(below(21)));
    }
    for (u32 g = 0; g < 20; ++g) set_byte(mm::kGearPilots + g, static_cast<u8>(below(11)));
    set_half(mm::kGameFlags, static_cast<u16>(rng()));
    fill(dir + td::kGearHp, mm::kDirectoryBytes - td::kGearHp);
  }

  std::vector<Region> regions() const {
    return {{mm::kGameData, mm::kGameDataBytes}, {dir, mm::kDirectoryBytes}, {mm::kGearPilots, 20}};
  }
  std::vector<u8> save() const {
    std::vector<u8> out;
    for (const Region& r : regions())
      out.insert(out.end(), memory + r.address, memory + r.address + r.bytes);
    return out;
  }
  void restore(const std::vector<u8>& image) {
    u32 at_byte = 0;
    for (const Region& r : regions()) {
      std::memcpy(memory + r.address, image.data() + at_byte, r.bytes);
      at_byte += r.bytes;
    }
  }
  static std::string place(u32 a) {
    std::ostringstream s;
    if (a >= mm::kCharacters && a < mm::kGears) {
      s << "character " << (a - mm::kCharacters) / 164 << " byte " << (a - mm::kCharacters) % 164;
    } else if (a >= mm::kGears && a < mm::kGears + 20 * 164) {
      s << "gear " << (a - mm::kGears) / 164 << " byte " << (a - mm::kGears) % 164;
    } else if (a >= mm::kSkills && a < mm::kSkills + 11 * 32) {
      s << "skills " << (a - mm::kSkills) / 32 << " byte " << (a - mm::kSkills) % 32;
    } else {
      s << "address 0x" << std::hex << a;
    }
    return s.str();
  }
  // Runs `model` on a copy and the routine on the state; the first bytes that differ.
  template <class Run>
  void check(u32 n, const char* what, Run&& model, u32 entry, std::initializer_list<u32> args) {
    const std::vector<u8> before = save();
    model();
    const std::vector<u8> expected = save();
    restore(before);
    call(entry, args);
    const std::vector<u8> got = save();
    if (got == expected) return;
    ++failures;
    if (failures > 5) return;
    u32 at_byte = 0;
    for (const Region& r : regions()) {
      for (u32 k = 0; k < r.bytes; ++k, ++at_byte) {
        if (got[at_byte] != expected[at_byte]) {
          ADD_FAILURE() << "case " << n << ", " << what << ": " << place(r.address + k) << " is "
                        << u32(got[at_byte]) << ", the model gives " << u32(expected[at_byte]);
          return;
        }
      }
    }
  }

  std::mt19937 rng{0x114};
  u32 failures = 0;
};

TEST_F(Model, TheRoutinesAgreeWithTheModelOnRandomRecords) {
  const mm::Ram m = ram();
  for (u32 n = 0; n < kCases && failures <= 5; ++n) {
    if (n % kTablesEvery == 0) draw_tables();
    draw_state();
    const u32 c = below(11), slot = below(3);
    check(n, "character equipment", [&] { mm::compute_character_equipment(m, dir, c); },
          kComputeEquipment, {dir, c});
    check(n, "character stats", [&] { mm::compute_character_stats(m, dir, c); }, kComputeStats,
          {dir, c});
    set_flag(48 + slot, static_cast<u8>(below(11)));
    set_byte(character(byte(flags + 48 + slot)) + ch::kGearId, static_cast<u8>(below(20)));
    check(n, "slot gear", [&] { mm::compute_slot_gear_stats(m, state, slot); },
          kComputeSlotGearStats, {slot});
  }
  EXPECT_EQ(failures, 0u);
}

}  // namespace
}  // namespace menu_equipment_model_test
}  // namespace menu_equipment_test
