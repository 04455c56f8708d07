// The attack pages' test module's entries, each from the argument block.
#include "battle/turn/turn.h"
#include "battle_attack_pages_ids.h"
#include "runtime/memory.h"

using namespace battle_attack_pages_test;

namespace {
// Each argument fills a whole four-byte word, but only its low byte is kept, so a word of 0x105
// arrives as 5.
u8 barg(u32 i) { return static_cast<u8>(at<u32>(kArgs + 4 * i)); }
}  // namespace

extern "C" __attribute__((export_name("qel_test"))) u32 qel_test(u32 entry, u32, u32, u32) {
  switch (entry) {
    case kPartyPass:
      battle_party_attack_page_pass(barg(0));
      return 0;
    case kGearPass:
      battle_gear_attack_page_pass(barg(0));
      return 0;
    case kComboPage:
      battle_combo_page_run(barg(0));
      return 0;
    case kComboCommit:
      return battle_combo_commit(barg(0), barg(1));
  }
  // No case returns this value itself, so an unknown entry number stands apart from the 0 of the
  // page passes.
  return 0xFFFFFFFF;
}
