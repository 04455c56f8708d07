// A fighter's move information in the replay: the last move's name (the special's narrowed to
// 231/256), its strength and the live frame range, drawn as glyph text from the side's record.
// A line is cut to 15 characters, so the 16-byte line of the record's own format always fits.
#include "arena/actor.h"
#include "arena/fighting.h"
#include "arena/hud.h"
#include "arena/menus.h"
#include "arena/pose.h"
#include "runtime/memory.h"
#include "system/clib.h"

using namespace arena;

namespace {

constexpr u32 kLineChars = 15;
constexpr s32 kSpecialScale = 231, kFullScale = 256;

// A line cut to kLineChars characters.
struct Line {
  char text[kLineChars + 1];
  void cut_from(const char* wide) {
    u32 n = 0;
    for (; n < kLineChars && wide[n] != 0; n++) text[n] = wide[n];
    text[n] = 0;
  }
};

}  // namespace

extern "C" void arena_actor_draw_move_info(u32 actor) {
  const bool second = (folded<Actor>(actor).flags & kActorSecondSide) != 0;
  const s32 x = second ? 180 : 20, y = at<s32>(kMatchKind) == 4 ? 10 : 178;
  const u32 r = kSideMoveInfo + (second ? kMoveInfoBytes : 0);
  Line line;
  arena_text_move_cursor(x, y);
  const u32 name = at<u32>(r);
  u32 n = 0;
  for (; name != 0 && n < kLineChars; n++) {
    const u8 c = folded<u8>(name + n);
    if (c == 0) break;
    line.text[n] = static_cast<char>(c);
  }
  line.text[n] = 0;
  arena_text_set_width_scale(name == at<u32>(kEtherAttackName) ? kSpecialScale : kFullScale);
  arena_text_draw_line(address_of(line.text));
  arena_text_set_width_scale(kFullScale);
  // Wide enough for any two s32: the cut makes the line.
  char wide[48];
  const s32 strength = at<u8>(r + 4);
  libc_sprintf(address_of(wide), address_of("STR:%d"), address_of(&strength));
  line.cut_from(wide);
  arena_text_move_cursor(x + 52, y);
  arena_text_draw_line(address_of(line.text));
  const s32 frames[2] = {at<s32>(r + 12) >> 4, at<s32>(r + 16) >> 4};
  libc_sprintf(address_of(wide), address_of("FRAME:%d-%d"), address_of(frames));
  line.cut_from(wide);
  arena_text_move_cursor(x, y + 20);
  arena_text_draw_line(address_of(line.text));
}
