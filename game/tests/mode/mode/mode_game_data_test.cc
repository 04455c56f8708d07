// The game-wide data of a new game with its names decoded, and the two shared lookups.
#include "dialogue/global_addresses.h"
#include "mode/global_addresses.h"
#include "mode_fixture.h"
#include "system/global_addresses.h"

namespace mode_test {
namespace mode_game_data_test {
namespace {

constexpr u32 kGameData = game_globals::game_data;
constexpr u32 kGameDataSize = 9048;
constexpr u32 kCurrentData = game_globals::game_current_data;
constexpr u32 kSystemResources = game_globals::text_system_resources;
constexpr u32 kRandSeed = game_globals::system_rand_seed;
constexpr u32 kAiVariables = game_globals::mode_battle_ai_variables;

class GameData : public ModeModule {
 protected:
  // Codes 1 to 3: "A", the two bytes 81 40, "B".
  void install_code_table() {
    const u32 pairs = stage(Bytes{0, 0, 0, 'A', 0x81, 0x40, 0, 'B'});
    Bytes resources(28 * 4, 0);
    for (int i = 0; i < 4; i++) resources[27 * 4 + i] = static_cast<std::uint8_t>(pairs >> (8 * i));
    set(kSystemResources, stage(resources));
  }
  static void put_codes(Bytes& data, u32 slot, std::vector<std::uint16_t> codes) {
    for (std::size_t i = 0; i < codes.size(); i++) {
      data[20 * slot + 2 * i] = static_cast<std::uint8_t>(codes[i]);
      data[20 * slot + 2 * i + 1] = static_cast<std::uint8_t>(codes[i] >> 8);
    }
  }
  std::string name(u32 slot) {
    std::string s;
    for (u32 i = 0; i < 20 && byte(kGameData + 20 * slot + i) != 0; i++) {
      s += static_cast<char>(byte(kGameData + 20 * slot + i));
    }
    return s;
  }
};

TEST_F(GameData, ANewGameReadsTheInitialDataAndDecodesItsNames) {
  install_code_table();
  Bytes initial = pattern(kGameDataSize + 4, 5);
  for (u32 slot = 0; slot < 31; slot++) put_codes(initial, slot, {0x000F});
  put_codes(initial, 0, {1, 3, 2, 0x000F});
  put_codes(initial, 1, std::vector<std::uint16_t>(10, 2));  // the longest name: 20 bytes
  put_codes(initial, 2, {3, 0x000F});
  put_codes(initial, 3, {3, 0x000F, 1, 1});
  put_file(3, initial);
  set(kGameData + kGameDataSize, 0xC0FFEE00);
  for (u32 i = 0; i < 44; i += 4) set(kAiVariables + i, 0xEEEEEEEE);

  call(kInitGameData);
  EXPECT_EQ(trace(), (std::vector<std::string>{"select 16,0", "read 3,128", "sync 0", "sync 0"}));
  EXPECT_EQ(name(0), "AB\x81\x40");
  // Twenty bytes fill the slot; the terminator after them stays out of it.
  Bytes longest;
  for (int i = 0; i < 10; i++) longest.insert(longest.end(), {0x81, 0x40});
  EXPECT_EQ(bytes(kGameData + 20, 20), longest);
  EXPECT_EQ(name(2), "B");
  EXPECT_EQ(name(3), "B");
  EXPECT_EQ(name(4), "");
  // Past the names, the record is the file's; the word after it is not.
  EXPECT_EQ(bytes(kGameData + 620, kGameDataSize - 620),
            Bytes(initial.begin() + 620, initial.begin() + kGameDataSize));
  EXPECT_EQ(word(kGameData + kGameDataSize), 0xC0FFEE00u);
  EXPECT_TRUE(used_blocks().empty());
  // The battle AI variables and the four halfwords after them, and no more.
  EXPECT_EQ(bytes(kAiVariables, 40), Bytes(40, 0));
  EXPECT_EQ(word(kAiVariables + 40), 0xEEEEEEEEu);
  EXPECT_EQ(byte(game_globals::menu_state_saved_cursor), 6u);        // the menu's saved cursor
  EXPECT_EQ(byte(game_globals::mode_pending_battle_formation), 0u);  // no battle formation pending
  EXPECT_EQ(byte(game_globals::mode_battle_standalone), 1u);         // battles stand alone
  EXPECT_EQ(bytes(game_globals::window_color, 3),
            (Bytes{136, 118, 84}));  // the message window colour
  EXPECT_EQ(word(game_globals::window_semi_transparency_mode), 2u);
}

TEST_F(GameData, TheRandomByteFollowsItsRange) {
  constexpr u32 kSeed = 0x12345678;
  const u32 r = ((kSeed * 1103515245u + 12345u) >> 16 & 0x7FFF) & 0xFF;
  struct Case {
    int low, high;
    u32 expected;
  };
  const Case cases[] = {{255, 9, 255}, {0, 0, 0}, {7, 7, 7},
                        {0, 255, r},   {5, 3, 5}, {10, 20, (10 + r % 11) & 0xFF}};
  for (const Case& c : cases) {
    set(kRandSeed, kSeed);
    EXPECT_EQ(call(kRandomByte, static_cast<u32>(c.low), static_cast<u32>(c.high)), c.expected)
        << c.low << " " << c.high;
  }
}

TEST_F(GameData, TheGearIdIsTheCharactersInTheCurrentData) {
  Bytes copy(kGameDataSize, 0);
  copy[0x26C + 4 * 164 + 0xA0] = 7;
  set(kCurrentData, stage(copy));
  EXPECT_EQ(call(kGearId, 4), 7u);
  EXPECT_EQ(call(kGearId, 3), 0u);
}

}  // namespace
}  // namespace mode_game_data_test
}  // namespace mode_test
