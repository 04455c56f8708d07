// The menu's sounds, the start of its view's zoom-in and the bit tests through the screen
// program's mask tables.
#include "menu/global_addresses.h"
#include "menu_fixture.h"

namespace menu_test {
namespace {

constexpr u32 kState = 0x80004000;
constexpr u32 kBank = 0x80006000;
// Byte offsets from the start of the menu state, as are the next two; the one at 740 holds a
// pointer, the others single bytes.
constexpr u32 kSoundsOn = 810;
constexpr u32 kEffectBank = 740;
constexpr u32 kViewZoom = 809;
constexpr u32 kBitMasks = game_globals::menu_bit_masks;
constexpr u32 kBitMasksMsbFirst = game_globals::menu_bit_masks_msb_first;
constexpr u32 kBitMasks32 = game_globals::menu_bit_masks32;

class MenuServices : public MenuModule {
 protected:
  // The state is zeroed before its bank pointer is written, since the other order would wipe the
  // pointer.
  void SetUp() override {
    MenuModule::SetUp();
    set_bytes(kState, Bytes(kStateBytes, 0));
    set(kStateCurrent, kState);
    set(kState + kEffectBank, kBank);
  }
  // Clearing the count makes effects() return only what is played after this call.
  void menu_sounds(bool on, std::uint16_t bank) {
    set_byte(kState + kSoundsOn, on ? 1 : 0);
    set_half(kBank + 20, bank);
    set(kEffectCount, 0);
  }
  // The sound double goes on counting once its list is full, so the loop stops at the capacity as
  // well as at the count.
  std::vector<u32> effects() {
    std::vector<u32> out;
    for (u32 i = 0; i < word(kEffectCount) && i < kEffectCapacity; i++)
      out.push_back(word(kEffects + 4 * i));
    return out;
  }
};

TEST_F(MenuServices, ASoundPlaysTheLowByteOfItsNumberFromTheMenusBank) {
  struct Case {
    bool on;
    std::uint16_t bank;
    u32 sound;
    std::vector<u32> played;
  };
  // The bank's halfword at offset 20 becomes the upper half of the effect word and the sound's low
  // byte the lower: bank 7 with 0x15B gives 0x0007005B.
  const Case cases[] = {
      {true, 7, 0x15B, {0x0007005B}},
      {true, 0x12, 2, {0x00120002}},
      {true, 0xFFFF, 0xFFFFFFFF, {0xFFFF00FF}},
      {false, 7, 1, {}},
  };
  for (const Case& c : cases) {
    menu_sounds(c.on, c.bank);
    call(kPlaySound, c.sound);
    EXPECT_EQ(effects(), c.played) << c.sound;
  }
}

TEST_F(MenuServices, TheZoomInStartsWithItsSoundOrSilently) {
  for (bool on : {true, false}) {
    menu_sounds(on, 7);
    // Reset on each pass, or the 3 left by the first would satisfy the check in the second.
    set_byte(kState + kViewZoom, 0);
    call(kStartZoomIn);
    EXPECT_EQ(byte(kState + kViewZoom), 3u) << on;
    EXPECT_EQ(effects(), on ? std::vector<u32>{0x0007005B} : std::vector<u32>{}) << on;
  }
}

TEST_F(MenuServices, BitTestsAndTheValueWithTheTablesEntry) {
  for (u32 i = 0; i < 16; i++) {
    set_half(kBitMasks + 2 * i, static_cast<std::uint16_t>(1u << i));
    set_half(kBitMasksMsbFirst + 2 * i, static_cast<std::uint16_t>(0x8000u >> i));
  }
  for (u32 i = 0; i < 32; i++) set(kBitMasks32 + 4 * i, 1u << i);
  struct Case {
    u32 entry;
    u32 value;
    u32 index;
    u32 result;
  };
  // The result is the masked value, not 0 or 1: most significant bit first, index 7 selects 0x8000
  // >> 7 = 0x0100.
  const Case cases[] = {
      {kTestBit, 0xFFFF, 3, 0x8},
      {kTestBit, 0, 3, 0},
      {kTestBit, 0xFFFFFFFF, 15, 0x8000},
      {kTestBit, 0x7FFF, 15, 0},
      {kTestBitMsbFirst, 0xFFFF, 0, 0x8000},
      {kTestBitMsbFirst, 0xFFFFFFFF, 15, 1},
      {kTestBitMsbFirst, 0x0100, 7, 0x0100},
      {kTestBit32, 0xFFFFFFFF, 31, 0x80000000},
      {kTestBit32, 0x00010000, 16, 0x10000},
      {kTestBit32, 0x00010000, 15, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call(c.entry, c.value, c.index), c.result) << c.entry << " " << c.index;
  }
}

}  // namespace
}  // namespace menu_test
