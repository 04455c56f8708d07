// The battle interpreter of the sprite script machine: the opcodes only the battle handles
// (its waits and ends, jumps and partners, the camera, screen effects, embedded models and
// battle sprite commands); frame commands, the flow it shares with the machine and every other
// opcode (through the generic handler) run as the machine's own commands. Handlers continue,
// end the tick, or wait on the same opcode a frame.
#include "battle/battle.h"
#include "battle/objects/object_life.h"
#include "battle/objects/objects.h"
#include "battle/resolve/resolve.h"
#include "battle/scene/scene.h"
#include "battle/sprites/sprites.h"
#include "battle/turn/turn.h"
#include "dispatch/dispatchers.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "system/task.h"

// The battle state the sprite routines read by address (sprite/sprite.h), held to the records.
static_assert(sprite::kBattleSlots == battle::area_field(__builtin_offsetof(BattleArea, slots)));
static_assert(sprite::kBattleSlotBytes == sizeof(BattleSlot));
static_assert(sprite::kBattleSlotCount == battle::kSlotCount);
static_assert(sprite::kBattleSprites ==
              battle::area_field(__builtin_offsetof(BattleArea, sprites)));
static_assert(sprite::kBattleCameraViewMatrix == battle::kCameraMatrix);

namespace {

using namespace sprite;

// What a handler tells the run loop: read the next opcode in this tick, or stop until a later one.
enum class Next { kContinue, kEnd };

constexpr u32 kSelectButton = 1u << 8;
constexpr u32 kEyeKind = 10, kLookAtKind = 11;
// Set in a TMD object's scale word once its vertices have been multiplied by 8.
constexpr s32 kExpandedVertices = 1 << 15;
constexpr u32 kTmdObjectTable = 12;
// A TMD's vertex indices are 16 bits: no object has more vertices.
constexpr u32 kVertexLimit = 0x10000;
constexpr s32 kEventCount = 32;
// 0x100 is more than a byte can hold, so it matches none of the result codes a condition compares
// with.
constexpr u32 kCodeSlots = 11, kNoCode = 0x100;
constexpr u32 kCameraAngles = battle::kCamera + __builtin_offsetof(BattleCamera, rot);
constexpr u32 kCameraDistance = battle::kCamera + __builtin_offsetof(BattleCamera, range);

s32 whole(s32 position) { return position >> 16; }

void set_state(Sprite& s, u32 state) {
  s.frame_bits = with_field(s.frame_bits, kStateMask, kStateShift, state);
}

// The animation number is signed: a stored byte of 0xFF reads as -1.
s32 animation_of(const Sprite& s) { return static_cast<s8>(s.motion >> kAnimationShift); }

u32 kind_of(const Sprite& s) { return (s.flags >> kKindShift) & (kKindCount - 1); }

u32 slot_of(const Sprite& s) {
  return ((s.motion & kBattleSlotMotion) << 2) | (s.frame_bits >> 30);
}

// Counts from p, not from where the script stands now, so it overrides any script position set
// since the opcode was read.
void advance(u32 sprite, u32 p) { sprite_at(sprite).script = p + command_length(folded<u8>(p)); }

// Data blocks are found from the operand's first byte, jumps from the opcode.
u32 data_block(u32 p) { return jump_target(p + 1, 0); }

// Holds the opcode a frame until its test passes, then steps past it in the same tick.
Next wait_until(u32 sprite, bool passes, u32 p) {
  // The script stays on the opcode, and the countdown of 1 stops the run loop, so the same test is
  // made again later.
  if (!passes) {
    sprite_at(sprite).countdown = 1;
    return Next::kEnd;
  }
  advance(sprite, p);
  return Next::kContinue;
}

// Takes at least one frame, and stays on the opcode while `hold` is true.
Next wait_frame(u32 sprite, bool hold, u32 p) {
  sprite_at(sprite).countdown = 1;
  if (!hold) advance(sprite, p);
  return Next::kEnd;
}

// The partner's result code in the current event; a slot or event outside the records has none.
u32 partner_code(u32 partner) {
  // Events are numbered from 1, so event 1 reads record 0.
  const s32 event = at<s32>(battle::kAreaEventIndex);
  const u32 slot = slot_of(sprite_at(partner));
  if (event < 1 || event > kEventCount || slot >= kCodeSlots) return kNoCode;
  return folded<u8>(battle::area_field(__builtin_offsetof(BattleArea, events)) +
                    sizeof(BattleEvent) * static_cast<u32>(event - 1) +
                    __builtin_offsetof(BattleEvent, codes) + slot);
}

// Conditions 0 to 6 compare the partner's result code, with 4 also accepting code 7. Condition 7
// is not a comparison with code 7: it moves on to the next target.
bool partner_condition(u32 sprite, u32 c) {
  const u32 partner = sprite_at(sprite).partner;
  const u32 code = partner_code(partner);
  switch (c) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
      return code == c;
    case 4:
      return code == 4 || code == 7;
    case 7: {
      // This changes the sprite's partner even though it is called from a test. The local copy
      // still holds the old partner, and the answer is whether another target followed that one:
      // with three targets, leaving index 1 gives true, while leaving index 2 wraps to index 0 and
      // gives false.
      battle_sprite_next_target(sprite);
      const s32 n = at<s16>(battle_sprites::kEventTargetCount);
      // Keeps the search inside the target list even if the count is larger than the list can
      // hold.
      const s32 limit = n < static_cast<s32>(battle_sprites::kEventTargetLimit)
                            ? n
                            : static_cast<s32>(battle_sprites::kEventTargetLimit);
      for (s32 i = 0; i < limit; ++i)
        if (at<u32>(battle::kAreaEventTargetSprites + 4 * static_cast<u32>(i)) == partner)
          return i + 1 < n;
      return false;
    }
    case 8:
      return at<u8>(battle::kActingWithPartner) != 0;
    case 9:
      return partner == at<u32>(battle::kActingSprite);
    default:
      return false;
  }
}

Next branch_on_condition(u32 sprite, u32 p) {
  // The low seven bits choose the condition and the top bit inverts it. 0x84 jumps when the
  // partner's code is neither 4 nor 7, and 0x04 when it is one of them.
  const u32 b3 = folded<u8>(p + 3);
  const bool holds = partner_condition(sprite, b3 & 0x7F);
  if (holds != ((b3 & 0x80) != 0)) {
    sprite_at(sprite).script = jump_target(p, 1);
  } else {
    advance(sprite, p);
  }
  return Next::kContinue;
}

// 0x88: the ballistic launch that lands on the target point at the sprite's ground speed.
void aim_jump_keep_speed(u32 sprite) {
  Sprite& s = sprite_at(sprite);
  SVECTOR v{s.target_x, s.target_y, s.target_z, 0};
  // The search near the sprite's last ground triangle comes first, and the whole scene is searched
  // only if that fails. The point's y then becomes the ground height.
  s32 triangle = battle_find_scene_triangle_near(address_of(&v), s.ground_triangle,
                                                 battle_scene::kObjectSearchDepth);
  if (triangle < 0) triangle = battle_find_scene_triangle(address_of(&v));
  SVECTOR normal{};
  battle_put_point_on_scene_triangle(address_of(&v), triangle, address_of(&normal));
  Sprite& t = sprite_at(sprite);
  // Y grows downward, as the landing test in land_and_face shows, so the smaller value is the
  // higher point: the jump aims at the target or at the ground, whichever is higher.
  const s32 h = t.target_y < v.vy ? t.target_y : v.vy;
  const s32 dx = t.target_x - whole(t.x), dz = t.target_z - whole(t.z);
  const s32 heading = ratan2(dz, dx);
  const s32 distance = SquareRoot0(dx * dx + dz * dz);
  const s32 climb = ((h << 16) - t.y) >> 16;
  // With speed in 16.16 units a frame, the flight lasts T = distance * 65536 / speed frames. The
  // first term is the climb per frame, and the second is -gravity * T / 2, the rise that gravity
  // uses up by landing. For distance 100, speed 0x20000, gravity 4096 and no climb, T is 50 and
  // the result is -6553600 / 64 = -102400, which is 25 frames of gravity.
  t.speed_y = qel_mips_div(climb * t.speed, distance) +
              qel_mips_div(t.gravity * distance * -16, t.speed >> 11);
  battle_sprite_set_heading(sprite, static_cast<s16>(-heading));
}

// Aims a jump at a point to one side of the partner, keeping the rise speed the sprite already
// has.
void jump_beside_partner(u32 sprite, u32 p) {
  Sprite& s = sprite_at(sprite);
  // Starts one whole unit above the ground, so that the landing test does not see the sprite as
  // already down.
  s.y = s.ground * 65536 - 65536;
  // The signed script byte is scaled with the sprite, 4096 being natural size: 20 at scale 8192
  // becomes 40. The side flips with the mirror flag.
  s32 offset = s.scale * static_cast<s8>(folded<u8>(p + 1)) / 4096;
  if ((s.motion & kMirror) == 0) offset = -offset;
  const Sprite& partner = sprite_at(s.partner);
  s.target_x = static_cast<s16>(whole(partner.x) + offset);
  s.target_z = static_cast<s16>(whole(partner.z));
  // The aim takes the higher of this and the ground there, so 0 counts only where the ground lies
  // at a positive y.
  s.target_y = 0;
  battle_sprite_aim_jump_keep_rise(sprite);
}

Next land_and_face(u32 sprite, u32 p) {
  Sprite& s = sprite_at(sprite);
  // While the sprite is above its ground, the opcode repeats each frame and nothing below runs.
  if (s.ground > whole(s.y)) return wait_until(sprite, false, p);
  // The ground speed is zeroed before the velocity is recomputed from it, so the sprite stops
  // where it landed.
  s.speed = 0;
  sprite_update_velocity(sprite);
  const u32 partner = sprite_at(sprite).partner;
  const s16 d = static_cast<s16>(battle_get_sprite_direction(sprite, partner));
  sprite_set_direction(sprite, d);
  sprite_set_facing(sprite, d);
  // The partner is turned whatever animation it plays, unlike in battle_sprites_face_each_other,
  // which spares one animation.
  const s16 e = static_cast<s16>(battle_get_sprite_direction(partner, sprite));
  sprite_set_direction(partner, e);
  sprite_set_facing(partner, e);
  return wait_until(sprite, true, p);
}

void animate_partner(u32 sprite, u32 p) {
  const Sprite& s = sprite_at(sprite);
  const s32 animation = static_cast<s8>(folded<u8>(p + 1));
  const Sprite& partner = sprite_at(s.partner);
  // A partner without animations is an object follower, so the object in its slot plays its own
  // script instead. The mask names this sprite's slot as one bit: slot 3 gives 8.
  if (partner.animations != 0) {
    sprite_start_animation(s.partner, animation);
  } else {
    battle_start_slot_object_own_script(slot_of(partner), 1u << slot_of(s),
                                        static_cast<u32>(animation));
  }
}

void run_on_partner(u32 sprite, u32 p) {
  const u32 partner = sprite_at(sprite).partner;
  Sprite& q = sprite_at(partner);
  // The partner's animation number becomes 63 in place of the one it was playing. The header it
  // then runs is found from this sprite's script, not from the partner's.
  q.motion = (q.motion & 0x00FFFFFFu) | 0x3Fu << kAnimationShift;
  sprite_apply_animation_header(partner, jump_target(p, 1));
}

// Starts a task that holds the sprite, its animation, its distance to the target and a script
// address to branch to. The calling script goes on at once, and also does so when no task could be
// allocated.
void start_approach_watch(u32 sprite, u32 p) {
  Sprite& s = sprite_at(sprite);
  const u32 watch = task_alloc_main_task(s.block, sizeof(ApproachWatch) - sizeof(Task));
  if (watch == 0) return;
  task_set_draw_callback(watch, battle_sprites::kApproachWatchUpdate);
  ApproachWatch& w = folded<ApproachWatch>(watch);
  w.sprite = sprite;
  w.animation = animation_of(sprite_at(sprite));
  w.last_distance = battle_sprite_get_target_distance(sprite);
  // The script stores half the distance, so one byte reaches up to 510 units.
  w.threshold = 2 * static_cast<s32>(folded<u8>(p + 3));
  w.branch = jump_target(p, 1);
  sprite_at(sprite).motion |= kOwnsChildren;
}

// The camera point a camera sprite stands at, `offset` whole units from its base.
void place_camera_sprite(u32 sprite, const VECTOR& offset) {
  Sprite& s = sprite_at(sprite);
  const u32 kind = kind_of(s);
  if (kind == kEyeKind) {
    const VECTOR& base = folded<VECTOR>(kCameraLookAt);
    s.x = base.vx - (offset.vx << 16);
    s.y = base.vy - (offset.vy << 16);
    s.z = base.vz - (offset.vz << 16);
  } else if (kind == kLookAtKind) {
    const VECTOR& base = folded<VECTOR>(kCameraEye);
    s.x = base.vx + (offset.vx << 16);
    s.y = base.vy + (offset.vy << 16);
    s.z = base.vz + (offset.vz << 16);
  }
}

// Rotates a vector of the given length along x by the angles, and uses the result as the offset
// from eye to look-at point. The length is cut to 16 signed bits first.
void place_along(u32 sprite, u32 angles, s32 distance) {
  MATRIX m{};
  gpu_build_rotation_matrix(angles, address_of(&m));
  SVECTOR v{static_cast<s16>(distance), 0, 0, 0};
  VECTOR r{};
  ApplyMatrix(address_of(&m), address_of(&v), address_of(&r));
  place_camera_sprite(sprite, r);
}

void copy_camera_angles(u32 sprite) {
  SpriteRenderer& r = renderer_of(sprite_at(sprite));
  const SVECTOR& a = folded<SVECTOR>(kCameraAngles);
  r.angle_x = a.vx;
  r.angle_y = a.vy;
  r.angle_z = a.vz;
}

s32 camera_range() { return static_cast<s16>(at<u16>(battle_camera::kModeRange)); }

void write_camera_point(u32 sprite) {
  const Sprite& s = sprite_at(sprite);
  // Any kind other than the eye writes the view target. Only the whole units are kept.
  SVECTOR& point =
      folded<SVECTOR>(kind_of(s) == kEyeKind ? battle::kCameraViewEye : battle::kCameraViewTarget);
  point.vx = static_cast<s16>(whole(s.x));
  point.vy = static_cast<s16>(whole(s.y));
  point.vz = static_cast<s16>(whole(s.z));
}

void start_fade(u32 p) {
  const u32 d = data_block(p);
  // The blend is stored plus one, so that 0 can mean none given: 3 asks for blend 2, while 0 keeps
  // the current fade's blend, or uses 1 when there is no fade.
  const u32 given = folded<u8>(d + 4);
  const u32 fade = at<u32>(battle_effects::kCurrentFade);
  const u32 blend = given != 0 ? given - 1 : fade != 0 ? folded<ScreenFade>(fade).blend : 1;
  battle_screen_fade_start(folded<u8>(d + 3) >> 1, static_cast<u8>(blend), folded<u8>(d),
                           folded<u8>(d + 1), folded<u8>(d + 2));
}

void start_quake(u32 p) {
  const u32 d = data_block(p);
  SVECTOR amplitude{folded<u8>(d), folded<u8>(d + 1), folded<u8>(d + 2), 0};
  battle_quake_start(address_of(&amplitude), folded<u8>(d + 3));
}

// 0xF3: packets of the TMD object embedded in the script, or (offset 0) the sprite again.
void attach_model(u32 sprite, u32 p) {
  // A signed 24-bit offset, low byte first, counted from the byte after the opcode: FE FF FF is
  // -2.
  const s32 offset = static_cast<s32>(folded<u8>(p + 1) | folded<u8>(p + 2) << 8 |
                                      static_cast<u32>(static_cast<s8>(folded<u8>(p + 3))) << 16);
  SpriteRenderer& r = renderer_of(sprite_at(sprite));
  // Only the first pointer is queued, because both packet buffers share one allocation.
  if (r.parts[0] != 0) sprite_queue_free_later(r.parts[0]);
  if (offset == 0) {
    SpriteRenderer& q = renderer_of(sprite_at(sprite));
    q.parts[0] = 0;
    q.entries = 0;
    return;
  }
  const u32 object = p + 1 + static_cast<u32>(offset) + kTmdObjectTable;
  const u32 size = static_cast<u32>(battle_tmd_get_packet_size(object));
  const u32 buffer = heap_alloc(2 * size, 0);
  TmdObject& o = folded<TmdObject>(object);
  // The vertices are enlarged in place, inside the script's own data, so the flag must be set with
  // them: if the opcode ran again on the same model, a coordinate of 100 that had become 800 would
  // grow to 6400.
  if (sprite_at(sprite).rate != 0 && (o.scale & kExpandedVertices) == 0) {
    o.scale |= kExpandedVertices;
    const u32 vertices = object + o.vertices;
    const u32 count = o.vertexCount < 0 ? 0 : static_cast<u32>(o.vertexCount);
    for (u32 i = 0; i < count && i < kVertexLimit; ++i) {
      SVECTOR& v = folded<SVECTOR>(vertices + sizeof(SVECTOR) * i);
      v.vx = static_cast<s16>(v.vx << 3);
      v.vy = static_cast<s16>(v.vy << 3);
      v.vz = static_cast<s16>(v.vz << 3);
    }
  }
  const Sprite& s = sprite_at(sprite);
  battle_tmd_build_packets(object, buffer,
                           static_cast<s32>((s.render & kRenderBlendMask) >> kRenderBlendShift),
                           s.colour_flags & 1);
  // The second half starts as an exact copy of the first, giving the renderer two equal sets of
  // packets.
  libc_memcpy(buffer + size, buffer, static_cast<s32>(size));
  SpriteRenderer& q = renderer_of(sprite_at(sprite));
  q.parts[0] = buffer;
  q.parts[1] = buffer + size;
  q.entries = object;
}

// A command may step the script back to repeat itself: the opcode's length is added to where
// the script stands after it.
Next step_on(u32 sprite, u32 opcode) {
  sprite_at(sprite).script += command_length(opcode);
  return Next::kContinue;
}

// Runs `step` and then steps past the opcode.
template <typename Step>
Next then_advance(u32 sprite, u32 p, Step step) {
  // The step runs first and advance then sets the script from p, so a script position changed by
  // the step on this sprite does not last. Commands that may move the script use step_on instead.
  step();
  advance(sprite, p);
  return Next::kContinue;
}

Next opcode(u32 sprite, u32 p, u32 b) {
  Sprite& s = sprite_at(sprite);
  switch (b) {
    case 0x88:
      return then_advance(sprite, p, [&] { aim_jump_keep_speed(sprite); });
    case 0x89:
      return then_advance(sprite, p, [&] { battle_sprite_aim_jump_keep_rise(sprite); });
    case 0x8B:
      return then_advance(sprite, p, [] { battle_show_results(); });
    case 0x8F:
      at<u8>(game_globals::battle_sprite_script_finished) = 1;
      // The script address is now 0, so the run must end here: another pass would fetch an opcode
      // from address 0.
      s.script = 0;
      set_state(s, 0);
      return Next::kEnd;
    case 0x95:
      return wait_frame(sprite, cd_get_pending_read_count() != 0, p);
    case 0x97:
      return land_and_face(sprite, p);
    case 0x99:
      return then_advance(sprite, p, [&] { copy_camera_angles(sprite); });
    case 0x9A:
      return then_advance(sprite, p, [&] {
        // The angles are read from the start of the sprite's renderer, while 0x9C takes them from
        // the camera itself.
        place_along(sprite, sprite_at(sprite).renderer, static_cast<s16>(at<s32>(kCameraDistance)));
      });
    case 0x9B:
      return then_advance(sprite, p, [&] {
        // The scale holds range over distance in 4096ths, and 0x9C inverts it: range 1000 at
        // distance 2000 gives 2048, and 1000 * 4096 / 2048 gives 2000 again.
        sprite_at(sprite).scale =
            static_cast<s16>(qel_mips_div(camera_range() * 4096, at<s32>(kCameraDistance)));
      });
    case 0x9C:
      return then_advance(sprite, p, [&] {
        place_along(sprite, kCameraAngles,
                    qel_mips_div(camera_range() * 4096, sprite_at(sprite).scale));
      });
    case 0x9D:
      return then_advance(sprite, p, [&] { write_camera_point(sprite); });
    case 0x9E:
      // Holds while the button is up. Even if it is already down, the opcode still costs one
      // frame.
      return wait_frame(
          sprite,
          (at<u16>(battle::area_field(__builtin_offsetof(BattleArea, held))) & kSelectButton) == 0,
          p);
    case 0x9F:
      return then_advance(sprite, p, [] {});
    case 0xA4:
      return then_advance(sprite, p, [&] { animate_partner(sprite, p); });
    case 0xC2:
      return then_advance(sprite, p, [&] { jump_beside_partner(sprite, p); });
    case 0xC3:
    case 0xEC:
    case 0xF9:
      battle_sprite_command_run(sprite, folded<u8>(p + 1), p + 2);
      return step_on(sprite, b);
    case 0xCA:
      return then_advance(sprite, p, [&] { start_fade(p); });
    case 0xCB:
      return then_advance(sprite, p, [&] { start_quake(p); });
    case 0xE3:
      return then_advance(sprite, p, [&] { run_on_partner(sprite, p); });
    case 0xE8:
      // Like 0xC3, except that the operand is an address resolved from a script variable instead
      // of the bytes that follow.
      battle_sprite_command_run(sprite, folded<u8>(p + 1),
                                sprite_vm_resolve_variable(sprite, p + 2));
      return step_on(sprite, b);
    case 0xF3:
      return then_advance(sprite, p, [&] { attach_model(sprite, p); });
    case 0xF8:
      return branch_on_condition(sprite, p);
    case 0xFB:
      return then_advance(sprite, p, [&] { start_approach_watch(sprite, p); });
    default:
      // Only the sprite is passed, so its script must still stand on this opcode when the
      // machine's own command takes over.
      return run_command(sprite) ? Next::kContinue : Next::kEnd;
  }
}

}  // namespace

extern "C" {

// Runs opcodes until a handler ends the tick or a countdown is set. A sprite still counting down
// is left alone, and nothing here lowers the count.
void battle_sprite_vm_run(u32 sprite) {
  if (sprite_at(sprite).countdown != 0) return;
  for (;;) {
    const u32 p = sprite_at(sprite).script;
    const Next next = opcode(sprite, p, folded<u8>(p));
    if (next == Next::kEnd) return;
    qel_loop_poll();
    // A command can set a wait and still return kContinue, so the countdown is checked after each
    // opcode too.
    if (sprite_at(sprite).countdown != 0) return;
  }
}

}  // extern "C"
