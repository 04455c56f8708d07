// The approach of an acting member: the route from the formation's table into the path table,
// one walk order per leg, and the run to the point beside the target with the arrival. The
// battle menu drives the legs and watches the distance written here.
#include "battle/battle.h"
#include "battle/scene/scene.h"
#include "battle/sprites/sprites.h"
#include "battle/turn/turn.h"
#include "runtime/memory.h"
#include "sprite/sprite.h"

namespace {

using namespace battle_sprites;

constexpr s32 kWalkAnimation = 2, kRunAnimation = 3;
constexpr s32 kMenuWalking = 6, kMenuBesideTarget = 2;
constexpr s32 kBesideDistance = 80;
constexpr u8 kRouteStop = 0xFF;
constexpr u8 kRouteRun = 0x80;
constexpr u8 kWaypointMask = 7;
constexpr u32 kGroups = 8;
constexpr u8 kNoWalkCharacter = 4;

BattleMenu& menu() { return folded<BattleMenu>(at<u32>(battle::kCurrentMenu)); }
PathPoint& path(u32 i) { return battle::area().path[i]; }
bool ends_route(const PathPoint& p) { return p.x == kRouteEnd && p.z == kRouteEnd; }
s32 whole(s32 position) { return position >> 16; }
s32 packed(s32 x, s32 z) {
  return static_cast<s32>(static_cast<u32>(static_cast<u16>(z)) << 16 | static_cast<u16>(x));
}

// The entry the menu walks next; an index outside the route reads as its end.
const PathPoint* next_entry() {
  const s32 i = menu().pathIndex;
  if (i < 0 || i >= static_cast<s32>(kRouteEntries)) return nullptr;
  return &path(static_cast<u32>(i));
}

void fill_route(u32 from_slot, u32 to_slot) {
  const BattleSlot& from = battle::area().slots[from_slot];
  const u32 g_from = from.group, g_to = battle::area().slots[to_slot].group;
  path(0).x = static_cast<u16>(from.x);
  path(0).z = static_cast<u16>(from.z);
  path(0).run = 0;
  if (g_from >= kGroups || g_to >= kGroups) return;
  const u32 formation = at<u32>(battle::kFormation);
  const u32 route = formation + kRouteBytes + 64 * g_from + 8 * g_to;
  for (u32 k = 0; k < kRouteLength; ++k) {
    const u8 b = folded<u8>(route + k);
    if (b == kRouteStop) return;
    const u32 waypoint = formation + kWaypointBytes * (b & kWaypointMask);
    path(k + 1).x = static_cast<u16>(folded<s16>(waypoint));
    path(k + 1).z = static_cast<u16>(folded<s16>(waypoint + 2));
    path(k + 1).run = b & kRouteRun;
  }
}

}  // namespace

extern "C" {

u32 battle_plan_approach_route(u8 slot, u8 target) {
  for (u32 i = 0; i < kRouteEntries; ++i) {
    path(i).x = kRouteEnd;
    path(i).z = kRouteEnd;
  }
  if (slot >= battle::kSlotCount || target >= battle::kSlotCount) return 0;
  fill_route(slot, target);
  // Only the party has character numbers; an enemy actor always walks.
  if (slot >= battle::kPartySlotCount) return 0;
  return at<u8>(battle::kPartyCharacterIds + slot) == kNoWalkCharacter ? 1 : 0;
}

void battle_walk_next_path_point(u32 sprite) {
  Sprite& s = sprite::sprite_at(sprite);
  const PathPoint* p = next_entry();
  if (p == nullptr || ends_route(*p)) {
    s.target_y = 0;
    s.target_x = static_cast<s16>(whole(s.x));
    s.target_z = static_cast<s16>(whole(s.z));
    battle_walk_beside_target(sprite, s.partner);
    return;
  }
  s.target_x = static_cast<s16>(p->x);
  s.target_z = static_cast<s16>(p->z);
  s.target_y = 0;
  battle_walk_to_target(sprite, p->run != 0 ? kRunAnimation : kWalkAnimation);
  menu().pathIndex += 1;
}

void battle_walk_to_target(u32 sprite, s32 animation) {
  const Sprite& s = sprite::sprite_at(sprite);
  menu().walkDistance =
      battle_get_ground_distance(packed(whole(s.x), whole(s.z)), packed(s.target_x, s.target_z));
  const s16 d = static_cast<s16>(battle_get_target_direction(sprite));
  sprite_set_direction(sprite, d);
  sprite_set_facing(sprite, d);
  sprite_start_animation(sprite, animation);
  battle_menu_set_state(kMenuWalking);
}

void battle_walk_beside_target(u32 sprite, u32 target) {
  const PathPoint* p = next_entry();
  if (p != nullptr && !ends_route(*p)) {
    battle_walk_next_path_point(sprite);
    return;
  }
  Sprite& s = sprite::sprite_at(sprite);
  s.x = static_cast<s32>(static_cast<u32>(s.target_x) << 16);
  s.z = static_cast<s32>(static_cast<u32>(s.target_z) << 16);
  const Sprite& t = sprite::sprite_at(target);
  const s32 tx = whole(t.x);
  s.target_x = static_cast<s16>(whole(s.x) < tx ? tx - kBesideDistance : tx + kBesideDistance);
  s.target_z = static_cast<s16>(whole(t.z));
  s.target_y = 0;
  if (whole(s.x) == s.target_x && whole(s.z) == s.target_z) {
    battle_sprite_arrive_at_target(sprite, s.partner);
    return;
  }
  battle_walk_to_target(sprite, kRunAnimation);
  battle_menu_set_state(kMenuBesideTarget);
}

}  // extern "C"
