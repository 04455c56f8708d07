// What the item shop module's doubles share: their call log, the script of action codes the test
// placed in memory, and whether a heap block is in use.
#pragma once

#include "menu/menu.h"
#include "menu_item_shop_entries.h"
#include "runtime/memory.h"
#include "tests/shared/module/call_log_append.h"

namespace menu_item_shop_test {

inline void log_call(u32 tag, u32 a = 0, u32 b = 0, u32 c = 0) {
  const u32 words[menu_screens_test::kLogWords] = {tag, a, b, c};
  append_call(menu_screens_test::kLog, menu_screens_test::kLogCapacity, words);
}

// The script's next action code, one a frame; none once it has run out.
inline u8 next_action() {
  using namespace menu_screens_test;
  const u32 count = at<u32>(kScript), next = at<u32>(kScript + 4);
  if (next >= count || next >= kScriptCapacity) return menu::kActionNone;
  at<u32>(kScript + 4) = next + 1;
  return at<u8>(kScriptActions + next);
}

// Whether a heap block is in use (its header's tag is not the free one's).
inline bool in_use(u32 block) { return block != 0 && (folded<u32>(block - 4) >> 21 & 0xF) != 0; }

}  // namespace menu_item_shop_test
