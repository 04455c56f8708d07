// A fighter put into the state every round starts from: unmoving at the origin (the round start
// places it), full health, no heat, shots or trails, an empty command ring, the default move
// slot, a fresh ground-shadow quad, its side's move information cleared and its side's Brain
// started in a random mode. The one draw of the game's random sequence makes side 0's reset
// draw before side 1's.
#include "arena/actor.h"
#include "arena/bout.h"
#include "arena/brain.h"
#include "arena/fighting.h"
#include "arena/pose.h"
#include "arena/scene.h"
#include "arena/stage.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/clib.h"
#include "system/gpu.h"

using namespace arena;

namespace {

// Rewrites a fighter's record for a new round, then starts its side's Brain and builds its
// ground-shadow quads. The node, header, moves and side flag must already be in place, because
// they are read here and not set. Heat has to be set before the Brain starts, since the Brain
// stores how far it lies below the ceiling. The animation fields are left so that the next
// recorded frame begins animation 0 afresh.
constexpr u32 kGuardBits = 0x1Fu << 1;  // bits 1-5: guard held, guarding, guard raises
constexpr u32 kLoopSounds = 0xFu;
constexpr u32 kDashOutOfCharge = 1u << 6;
constexpr u8 kShadowTagLength = 9;
constexpr u8 kShadowShade = 16;
constexpr u8 kShadowCode = 0x2E;  // textured quad, semi-transparent
constexpr u32 kShadowSpan = 63;

void zero(VECTOR& v) { v.vx = v.vy = v.vz = 0; }

u16 texel(u32 u, u32 v) { return static_cast<u16>(u | v << 8); }

void reset_shadow_quads(Actor& a) {
  POLY_FT4& q = a.backdrop[0];
  // The top byte is the packet's length in words; the low 24 bits link to the next packet and are
  // kept.
  q.tag = (q.tag & 0x00FFFFFFu) | static_cast<u32>(kShadowTagLength) << 24;
  q.r0 = q.g0 = q.b0 = kShadowShade;
  q.code = kShadowCode;
  q.clut = static_cast<u16>(at<u32>(kStageShadowClut));
  q.tpage = static_cast<u16>(at<u32>(kStageShadowTpage));
  const u32 u = at<u32>(kStageShadowU), v = at<u32>(kStageShadowV);
  // One halfword holds both coordinates, u in the low byte. From u 64, v 128 the last corner is
  // 127, 191, or 0xBF7F. u must not exceed 192, or the sum carries into v.
  const u16 corners[4] = {texel(u, v), texel(u + kShadowSpan, v), texel(u, v + kShadowSpan),
                          texel(u + kShadowSpan, v + kShadowSpan)};
  u16* uv[4] = {reinterpret_cast<u16*>(&q.u0), reinterpret_cast<u16*>(&q.u1),
                reinterpret_cast<u16*>(&q.u2), reinterpret_cast<u16*>(&q.u3)};
  for (u32 i = 0; i < 4; ++i) *uv[i] = corners[i];
  // Copies the whole packet, so it has to follow the last write to q.
  a.backdrop[1] = q;
}

void start_brain(u32 actor, Actor& a) {
  const bool second = (a.flags & kActorSecondSide) != 0;
  a.brain = second ? kBrainForSecondActor : kBrainForFirstActor;
  Brain& b = folded<Brain>(a.brain);
  b.unk6 = 16;
  b.owner = actor;
  b.timer = 0;
  b.unk7 = 10;
  b.unkA = 0;
  b.unkC = 0;
  b.mode = kBrainIdle;
  b.unk9 = 0;
  a.state = 0;
  b.unk24 = kHeatCeiling - a.unkBE;
  b.unkF = at<ArenaSettings>(kSettings).level;
  const MoveList& list = folded<MoveList>(a.moves);
  b.unk10 = list.chances[0];
  b.unk14 = list.chances[1];
  b.unk18 = list.chances[2];
  b.unk1C = list.chances[3];
  // The mode functions run last, so the defaults above cannot overwrite what they set.
  switch (libc_rand() % 3) {
    case 0:
      arena_brain_enter_idle_mode(actor);
      break;
    case 1:
      arena_brain_enter_attack_mode(actor);
      break;
    default:
      arena_brain_enter_distance_mode(actor);
      break;
  }
}

}  // namespace

extern "C" {

void arena_actor_reset_for_round(u32 actor) {
  Actor& a = folded<Actor>(actor);
  const SceneHeader& hdr = folded<SceneHeader>(a.header);
  zero(a.pos);
  zero(a.velocity);
  zero(a.push);
  Skeleton& skeleton = folded<Skeleton>(folded<Node>(a.node).data);
  skeleton.scale[0] = skeleton.scale[1] = skeleton.scale[2] = static_cast<s16>(hdr.unk20);
  a.accel = 16;
  a.brake = 16;
  a.unkA8 = 96;
  a.hp = a.unkB8 = a.max_hp = 300;
  a.unkBE = 1152;
  a.level = 240;
  a.angle = 0;
  a.unkC4 = 0;
  a.unkC5 = 0;
  a.charge = 0;
  a.unkBA = 0;
  a.unk910 = 0;
  a.unkC0 = a.unkC1 = 127;
  a.unk970 = 0;
  a.unk9C3 = 0;
  a.unkE8 = 0;
  a.unk916 = 0;
  a.unkC8 = 0;
  a.unkCA = 0;
  for (u32 i = 0; i < kShotSlots; ++i) {
    a.shots[i].active = 0;
    a.shots[i].life = 0;
    qel_loop_poll();
  }
  for (Trail& t : a.trails) {
    t.state = 0;
    qel_loop_poll();
  }
  a.unkF4 = 1;
  arena_actor_clear_inputs(actor);
  // 255 matches no entry of the 35 animation rules, so the recorder sees a change and starts
  // animation 0, with a blend of 1 because of kActorQuickBlend below.
  a.unk4E = 255;
  a.anim = 0;
  a.unkC3 = 0;
  // Flags are changed bit by bit because kActorSecondSide must survive: it picks the move
  // information and the Brain further down.
  a.flags = (a.flags & ~kActorBusy) | kActorCameraSide | kActorQuickBlend;
  a.unkCE = static_cast<s16>(a.unkCC + 2048);
  a.unkD4 &= ~kLoopSounds;
  a.flags &= ~kActorKnockedOut;
  a.unk15F0 = hdr.unkF;
  a.unk15F4 = static_cast<s16>(hdr.unkC);
  a.unk15F2 = a.unk15F4;
  a.unk15F6 = 256;
  a.unk15F8 = 0;
  a.unk1654 = a.unk1658 = a.unk165C = a.unk1660 = 0;
  a.unk90B = 0;
  a.flags &= ~kGuardBits;
  a.unkD4 &= ~kActorLandingSoundPlayed;
  a.unk84 = kDefaultMoveSlot;
  folded<MoveSlot>(kDefaultMoveSlot).unk2 = 1;
  const bool second = (a.flags & kActorSecondSide) != 0;
  // arena_actor_start_frame returns before writing here while unk9C3 is 0, so the last round's
  // values would stay if not cleared.
  const u32 info = kSideMoveInfo + (second ? kMoveInfoBytes : 0);
  at<u32>(info) = address_of("");
  at<u8>(info + 4) = 0;
  at<u32>(info + 8) = at<u32>(info + 12) = at<u32>(info + 16) = 0;
  start_brain(actor, a);
  // Cleared a second time so that nothing the Brain's opening mode may have queued reaches the
  // round.
  arena_actor_clear_inputs(actor);
  const s16 area[7] = {256, 0, 16, 0, 0, 48, 48};
  for (u32 i = 0; i < 7; ++i) a.unk15D8[i] = area[i];
  reset_shadow_quads(a);
  a.unk914 = 0;
  a.unk1668 = 0;
  a.unkD4 &= ~kDashOutOfCharge;
}

}  // extern "C"
