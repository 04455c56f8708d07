// Effect banks and the error signal: the header check and its order, the list's adding, finding
// and removing, and the first error sounding the error effect from the built-in banks.
#include "sound_driver_fixture.h"

namespace sound_tick_test {
namespace sound_effect_bank_test {
namespace {

// The regions lie 0x1000 apart so one bank's bytes do not reach the next. add_three gives the
// first three the ids 10, 11 and 12; kDuplicate is for a bank whose header is needed without it
// being one of those three.
constexpr u32 kBanks[] = {0x80130000, 0x80131000, 0x80132000};
constexpr u32 kDuplicate = 0x80133000;

class Banks : public Driver {
 protected:
  // Both effects are the same long note, so effect numbers 0 and 1 are both playable and a bank
  // differs from another only by its id and what follows from it.
  kit::Bytes bank_bytes(u16 id) {
    kit::Effect one{.channels = {note(0, 192) + Bytes{op::kEnd}, {}}};
    return kit::write_effect_bank({.id = id, .effects = {one, one}}).bytes;
  }
  // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on with
  // the old bytes.
  void put(u32 address, const kit::Bytes& b) { ASSERT_TRUE(module.memory().write(address, b)); }
  void add_three() {
    for (u32 i = 0; i < 3; ++i) {
      put(kBanks[i], bank_bytes(static_cast<u16>(10 + i)));
      call(kAddEffectBank, kBanks[i]);
    }
  }
  // Follows the link word at offset 28 of each bank from the list head. The cap of eight ends the
  // walk if a broken removal ever links the list into a ring.
  std::vector<u32> listed() {
    std::vector<u32> out;
    for (u32 b = word(kEffectBankList); b != 0 && out.size() < 8; b = word(b + 28))
      out.push_back(b);
    return out;
  }
  u16 last_error() { return half(kLastError); }
};

// The checks run in order: magic, word sum, version.
TEST_F(Banks, TheHeaderCheckNamesTheFirstFault) {
  const kit::Bytes good = bank_bytes(3);
  auto with = [&](std::size_t at, u8 value) {
    kit::Bytes b = good;
    b[at] = value;
    return b;
  };
  // Byte 12 goes up by one and byte 4 down by one. Both are the low byte of a word, so the word
  // sum stays the same and the check gets as far as the version; otherwise this case would end at
  // 2.
  kit::Bytes version = with(12, 0x02);
  version[4] = static_cast<u8>(version[4] - 1);  // the sum made good again
  const struct {
    kit::Bytes bytes;
    u32 result;
  } cases[] = {{good, 0},
               {with(0, 'S'), 1},
               {with(1, 'x'), 1},
               {with(good.size() - 1, 0x01), 2},
               {with(4, static_cast<u8>(good[4] + 1)), 2},
               {version, 4}};
  for (const auto& c : cases) {
    put(kBanks[0], c.bytes);
    EXPECT_EQ(call(kCheckFile, kBanks[0]), c.result);
  }
  // A word sum of 1: refused with 2; a bad magic goes first even with a bad sum too.
  put(kBanks[0], with(4, static_cast<u8>(good[4] + 1)));
  // Refusing a bank signals an error, and the signal waits for an upload, so this needs
  // run_signalling. The signal also lists the error bank, which is why the list is not empty
  // afterwards.
  run_signalling(kAddEffectBank, kBanks[0]);
  EXPECT_EQ(last_error(), 2);
  EXPECT_TRUE(listed() == std::vector<u32>{kit::kErrorEffectBankAddress});
}

TEST_F(Banks, AWrongMagicIsError1EvenWithAWrongSum) {
  kit::Bytes b = bank_bytes(3);
  b[0] = 'x';
  b[4] ^= 0x10;
  put(kBanks[0], b);
  run_signalling(kAddEffectBank, kBanks[0]);
  EXPECT_EQ(last_error(), 1);
}

TEST_F(Banks, BanksAreListedInTheOrderAdded) {
  add_three();
  EXPECT_EQ(listed(), (std::vector<u32>{kBanks[0], kBanks[1], kBanks[2]}));
  EXPECT_EQ(last_error(), 0);
  EXPECT_TRUE(tick_enabled());
}

TEST_F(Banks, ADuplicateIdIsError21UnlessTheChecksAreOff) {
  add_three();
  // Id 11 is already held by kBanks[1], at a different address.
  put(kDuplicate, bank_bytes(11));
  run_signalling(kAddEffectBank, kDuplicate);
  EXPECT_EQ(last_error(), 21);
  EXPECT_EQ(listed(),
            (std::vector<u32>{kBanks[0], kBanks[1], kBanks[2], kit::kErrorEffectBankAddress}));
  // With this flag set the same bank is accepted and goes to the end, behind the error bank that
  // the first attempt listed.
  set_driver_flag(kSilenced, true);
  call(kAddEffectBank, kDuplicate);
  EXPECT_EQ(listed().back(), kDuplicate);
}

TEST_F(Banks, FindLooksUpTheHeadersIdAsASignedHalf) {
  add_three();
  put(kDuplicate, bank_bytes(12));
  // The argument is a header to read the id from, not a listed bank: id 12 at kDuplicate finds
  // kBanks[2].
  EXPECT_EQ(call(kFindEffectBank, kDuplicate), kBanks[2]);
  put(kDuplicate, bank_bytes(13));
  EXPECT_EQ(call(kFindEffectBank, kDuplicate), 0u);
  EXPECT_EQ(call(kFindEffectBank, 0), 0u);  // key 0: no bank of id 0
  // Rewrites the id of a bank that stays listed. Read as a signed half, 0x8000 is -32768, and the
  // lookup finds no match even though both headers hold the same bits.
  put(kBanks[0], bank_bytes(0x8000));
  put(kDuplicate, bank_bytes(0x8000));
  EXPECT_EQ(call(kFindEffectBank, kDuplicate), 0u);
}

TEST_F(Banks, RemovingAnyBankKeepsTheOthersInOrder) {
  for (u32 removed = 0; removed < 3; ++removed) {
    set(kEffectBankList, 0);
    // The banks are written afresh each round, which also resets the link words left by the round
    // before.
    add_three();
    call(kRemoveEffectBank, kBanks[removed]);
    std::vector<u32> rest;
    for (u32 i = 0; i < 3; ++i) {
      if (i != removed) rest.push_back(kBanks[i]);
    }
    EXPECT_EQ(listed(), rest) << removed;
    EXPECT_EQ(word(kBanks[removed] + 28), 0u);
    EXPECT_EQ(last_error(), 0);
  }
}

TEST_F(Banks, RemovingABankStopsItsEffectsButAnUnlistedOneIsError16) {
  add_three();
  call(kPlayEffect, 10 << 16 | 1);
  call(kPlayEffect, 11 << 16 | 1);
  // Bank 10's effect holds bit 12 (0x1000) and bank 11's bit 10 (0x0400), together 0x1400.
  ASSERT_EQ(call(kActiveEffectMask, static_cast<u32>(-1)), 0x1400u);
  // Has the id of a listed bank but was not added itself, so removal must go by address and leave
  // bank 11's effect playing.
  put(kDuplicate, bank_bytes(11));
  run_signalling(kRemoveEffectBank, kDuplicate);
  EXPECT_EQ(last_error(), 16);
  EXPECT_EQ(call(kActiveEffectMask, 11 << 16 | 1), 0x0400u);  // nothing stopped
  call(kRemoveEffectBank, kBanks[1]);
  EXPECT_EQ(call(kActiveEffectMask, 11 << 16 | 1), 0u);
  EXPECT_EQ(call(kActiveEffectMask, 10 << 16 | 1), 0x1000u);
}

TEST_F(Banks, RemovingFromAnEmptyListIsError16) {
  put(kBanks[0], bank_bytes(1));
  run_signalling(kRemoveEffectBank, kBanks[0]);
  EXPECT_EQ(last_error(), 16);
}

// The bank is still unlinked and its effects stopped; the tick runs on.
TEST_F(Banks, ABankThatChangedWhileListedIsError11AndTheTickRunsAgain) {
  add_three();
  call(kPlayEffect, 11 << 16 | 1);
  // Changes one byte after the bank was accepted, so its sum no longer holds. Removal reports this
  // as 11, not as the 2 that adding gives.
  fill(kBanks[1] + 40, 1, 0x55);
  run_signalling(kRemoveEffectBank, kBanks[1]);
  EXPECT_EQ(last_error(), 11);
  EXPECT_EQ(call(kActiveEffectMask, 11 << 16 | 1), 0u);
  EXPECT_EQ(listed(), (std::vector<u32>{kBanks[0], kBanks[2], kit::kErrorEffectBankAddress}));
  EXPECT_TRUE(tick_enabled());
  // The count must move by exactly one, which shows that the tick really runs and is not merely
  // flagged as enabled.
  const u32 count = word(kTickCount);
  ticks(1);
  EXPECT_EQ(word(kTickCount), count + 1);
}

TEST_F(Banks, TheFirstErrorSoundsTheErrorEffectAndKeepsItsCode) {
  // The map has to be filled before the signal, or the search for the reserve below would pass
  // without proving anything.
  ASSERT_NE(word(sound_test::kMap + 16 + 4), 0u);
  run_signalling(kReportError, 21);
  EXPECT_EQ(last_error(), 21);
  EXPECT_NE(half(sound_test::kDriverFlags) & kSignalled, 0);
  EXPECT_GE(suspensions, 1);  // it waited for the error wave bank's upload
  // The reserve at 0x10000 is given up and the error banks are listed.
  for (u32 e = 1; e < 12; ++e) {
    // Map entries are 16 bytes. The first byte is tested along with address and size, so an entry
    // with a zero first byte may still hold the old values.
    const u32 entry = sound_test::kMap + 16 * e;
    EXPECT_FALSE(byte(entry) != 0 && word(entry + 4) == 0x10000 && word(entry + 8) == 0x2000) << e;
  }
  EXPECT_EQ(listed(), std::vector<u32>{kit::kErrorEffectBankAddress});
  EXPECT_EQ(half(word(kWaveBankListCell) + 32), kit::kErrorWaveBankKey);
  const u32 error_effect = static_cast<u32>(kit::kErrorBankId) << 16 | 1;
  EXPECT_EQ(calls_of("spu_effect_started"),
            (std::vector<std::vector<u32>>{{0x200C, error_effect}}));
  EXPECT_EQ(call(kActiveEffectMask, error_effect), 0x1000u);
  // A second signal changes nothing.
  imports.clear();
  // The calls were cleared just before, so any start recorded now would come from this second
  // signal. Code 16 must not replace 21.
  run_signalling(kReportError, 16);
  EXPECT_EQ(last_error(), 21);
  EXPECT_TRUE(calls_of("spu_effect_started").empty());
  EXPECT_EQ(listed(), std::vector<u32>{kit::kErrorEffectBankAddress});
}

TEST_F(Banks, SilencedErrorsChangeNothing) {
  set_driver_flag(kSilenced, true);
  // A plain call is enough here, since a silenced error starts no upload to wait for.
  call(kReportError, 30);
  EXPECT_EQ(last_error(), 0);
  EXPECT_EQ(half(sound_test::kDriverFlags) & kSignalled, 0);
  EXPECT_TRUE(listed().empty());
}

}  // namespace
}  // namespace sound_effect_bank_test
}  // namespace sound_tick_test
