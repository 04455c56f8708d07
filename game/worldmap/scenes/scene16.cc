// Scene 16: the camera swoops in round the fixed point while a director steps through the
// overlay's cue table: the strength of a haze that redraws the middle of the picture as
// one-pixel strips shifted sideways at random, three translucent objects fading in, object 2
// made opaque, sounds, the music and the screen faded out, and the end.
#include "dispatch/routines.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/clib.h"
#include "system/geometry.h"
#include "system/gpu.h"
#include "system/system.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/scenes/scenes_10_13_16.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;
using namespace worldmap::scenes;

constexpr s32 kFadeSlot = 0, kObject2Slot = 3, kObjects01Slot = 4, kStrengthSlot = 6;
constexpr s32 kCueEntries = 38;  // the states end where the durations begin

enum Cue : s16 {
  kNothing = 0,
  kWait = 1,
  kHaze1 = 2,
  kHaze0 = 3,
  kHaze2 = 4,
  kHaze3 = 5,
  kHaze4 = 6,
  kHaze5 = 7,
  kSounds = 8,
  kFadeObjectsIn = 16,
  kObject2Opaque = 17,
  kFadeAllOut = 63,
  kEnd = 64,
};

// Slot words.
constexpr u32 kNextEntry = 80;
constexpr u32 kWantedDistance = 80, kWantedPitch = 84, kShownPitch = 88, kWantedYaw = 92,
              kShownYaw = 96, kShakeSize = 124;
constexpr u32 kRed = 80, kGreen = 84, kBlue = 88;
constexpr u32 kBaseSpread = 80;

enum FadeMode : s16 { kHold = 0, kFadingIn = 1 };

constexpr u8 kQuadWords = 9;
constexpr u8 kTexturedQuad = 0x2C;
constexpr u8 kSemiTransparent = 0x02;
constexpr u8 kRawTexture = 0x01;
constexpr s32 kMaxSpread = 64;
constexpr s32 kHazeLeft = 64, kHazeWidth = 192, kBufferRows = 216;
constexpr s32 kHazeCopyX = 640, kHazeCopyY = 256;

WorldmapActor& slot_actor(u32 slot) { return actor_at(actor_record(static_cast<s32>(slot))); }

POLY_FT4& quad(u32 quads, s32 i) {
  return folded<POLY_FT4>(quads + kPolyFt4Bytes * static_cast<u32>(i));
}

u32 object_address(s32 n) {
  return cell(worldmap_objects) + sizeof(SceneObject) * static_cast<u32>(n);
}

void restyle(s32 n, s32 rate) {
  const SceneObject* o = object_or_null(n);
  if (o != nullptr)
    worldmap_scene16_build_translucent_quads(object_address(n), o->packets[0], quad_count(n), rate);
}

void load_entry(WorldmapActor& a) {
  s32& index = slot_word(a, kNextEntry);
  // A table that runs out without its end code ends the scene as that code would.
  if (index < 0 || index >= kCueEntries) {
    a.phase = kEnd;
    return;
  }
  a.phase = at<s16>(worldmap_scene16_cue_states + 2 * static_cast<u32>(index));
  // An action runs on the update after it is loaded, and its own duration is then counted down in
  // kWait: with a duration of 10, the next entry acts 12 updates after this one did.
  a.counter =
      static_cast<s16>(at<u16>(worldmap_scene16_cue_durations + 2 * static_cast<u32>(index)));
  index += 1;
}

void swoop(WorldmapActor& a) {
  s32& distance = word(worldmap_camera_distance);
  SVECTOR& angle = at<SVECTOR>(worldmap_camera_angle);
  s32& wanted_distance = slot_word(a, kWantedDistance);
  s32& wanted_pitch = slot_word(a, kWantedPitch);
  s32& wanted_yaw = slot_word(a, kWantedYaw);
  // The targets move steadily and stop at their ends: distance from 2432 to 1584 at 16 a frame in
  // 53 frames, pitch from -128 to 16 at 1 a frame in 144, yaw from -512 to 1200 at 16 a frame in
  // 107. The shown values trail them through ease.
  wanted_distance -= 0x10000;
  if (wanted_distance < 0x630000) wanted_distance = 0x630000;
  ease(distance, wanted_distance, 5);
  wanted_pitch += 4096;
  if (wanted_pitch > 0x10000) wanted_pitch = 0x10000;
  if (ease(slot_word(a, kShownPitch), wanted_pitch, 4)) {
    angle.vx = static_cast<s16>(slot_word(a, kShownPitch) >> 12);
  }
  wanted_yaw += 0x10000;
  if (wanted_yaw > 0x4B0000) wanted_yaw = 0x4B0000;
  if (ease(slot_word(a, kShownYaw), wanted_yaw, 5)) {
    angle.vy = static_cast<s16>(slot_word(a, kShownYaw) >> 12);
  }
}

// The members refer into the actor's slot, so changing one through a copy of this struct changes
// the stored colour and carries it to the next frame.
struct Colour {
  s32& r;
  s32& g;
  s32& b;
};
Colour colour(WorldmapActor& a) {
  return {slot_word(a, kRed), slot_word(a, kGreen), slot_word(a, kBlue)};
}

void set_colour(s32 n, const Colour& c) {
  // Only the current buffer's packets are recoloured, which is why the fades call this on each
  // update, held or not: the other buffer needs the colour too.
  const u32 packets = current_packets(n);
  if (packets != 0) worldmap_set_quad_colors(packets, quad_count(n), c.r, c.g, c.b);
}

u16& spread(s32 i) {
  return folded<u16>(cell(worldmap_scene16_haze_spreads) + 2 * static_cast<u32>(i));
}

void set_spreads(s32 value) {
  for (s32 i = 0; i < kHazeStrips; i++) spread(i) = static_cast<u16>(value);
}

// A quarter of the strips picked, each given a spread of 1 to 64.
void sprinkle(s32 i) {
  // The second draw happens only if the first picks the strip, so the number of random draws
  // varies. Strips not picked keep the spread they had.
  if ((libc_rand() & 3) == 0) spread(i) = static_cast<u16>((libc_rand() & 63) + 1);
}

// A band of 1 to 32 strips from `start`, sprinkled; the draws' order is the band's.
void band(s32 start) {
  libc_rand();  // drawn and not used
  s32 i = start;
  // A fresh limit of 0 to 31 is drawn after each strip, which favours short bands; after 32 strips
  // the test 32 <= 31 cannot hold, and that caps the band.
  do {
    sprinkle(i);
    i += 1;
  } while (i - start <= (libc_rand() & 31));
}

// Links a primitive at entry 0 of the current ordering table; the top bytes stay.
void link_first(u32 primitive) {
  u32& entry = folded<u32>(ot_entry(0));
  u32& tag = folded<u32>(primitive);
  // The primitive must take the old head before the entry is pointed at it, or the rest of the
  // chain would be lost. Whatever is linked here is drawn ahead of what was linked to this entry
  // earlier.
  tag = (tag & 0xFF000000) | (entry & 0x00FFFFFF);
  entry = (entry & 0xFF000000) | (primitive & 0x00FFFFFF);
}

}  // namespace

extern "C" {

void worldmap_scene16_build_translucent_quads(u32 object, u32 quads, s32 count, s32 rate) {
  // A 4-bit page at (384, 0) blended with the given rate; palette and colour as they were.
  for (s32 i = 0; i < count; i++) {
    POLY_FT4& q = quad(quads, i);
    q.tag = (q.tag & 0x00FFFFFF) | static_cast<u32>(kQuadWords) << 24;
    // Writing the plain code first drops old flag bits, so raw texture is off and the quad's
    // colours count, as the fades need; translucency is then added.
    q.code = kTexturedQuad;
    q.tpage = GetTPage(0, rate, 384, 0);
    q.code = static_cast<u8>(q.code | kSemiTransparent);
  }
  if (count <= 0) return;
  const SceneObject& o = folded<SceneObject>(object);
  // The copy is made from packets[0], so quads has to be that array for both buffers to match, and
  // restyle passes exactly that.
  libc_memcpy(o.packets[1], o.packets[0], count * static_cast<s32>(kPolyFt4Bytes));
}

u32 worldmap_scene16_director_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  slot_word(a, kNextEntry) = 0;
  load_entry(a);
  return kActorUpdating;
}

u32 worldmap_scene16_director_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  switch (a.phase) {
    case kWait:
      a.counter = static_cast<s16>(a.counter - 1);
      if (a.counter < 0) load_entry(a);
      return kActorUpdating;
    case kHaze1:
      worldmap_actor_request(kStrengthSlot, 1);
      break;
    case kHaze0:
      worldmap_actor_request(kStrengthSlot, 0);  // taken, and changes nothing
      break;
    case kHaze2:
      worldmap_actor_request(kStrengthSlot, 2);
      break;
    case kHaze3:
      worldmap_actor_request(kStrengthSlot, 3);
      break;
    case kHaze4:
      worldmap_actor_request(kStrengthSlot, 4);
      break;
    case kHaze5:
      worldmap_actor_request(kStrengthSlot, 5);
      break;
    case kSounds:
      sound_play_effect(scene_effect(46));
      sound_play_effect(scene_effect(47));
      sound_play_effect(scene_effect(48));
      break;
    case kFadeObjectsIn:
      worldmap_actor_request(kObject2Slot, 1);
      worldmap_actor_request(kObjects01Slot, 1);
      break;
    case kObject2Opaque:
      worldmap_actor_request(kObject2Slot, 2);
      break;
    case kFadeAllOut:
      sound_set_seq_fade(static_cast<u32>(word(mode::kMusicSeq)), 0, 240);
      worldmap_actor_request(kFadeSlot, kFadeOut);
      word(worldmap_screen_fade_rate) = 2;
      word(worldmap_screen_fade_step) = 4;
      break;
    case kEnd:
      word(worldmap_loop_running) = 0;
      word(worldmap_loop_result) = 0;
      a.phase = kNothing;
      return kActorUpdating;
    default:
      return kActorUpdating;
  }
  a.phase = kWait;
  return kActorUpdating;
}

u32 worldmap_scene16_camera_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  if (a.request == 1) {
    a.phase = 1;
    a.request = 0;
    SVECTOR& angle = at<SVECTOR>(worldmap_camera_angle);
    angle.vx = -128;
    angle.vy = -512;
    angle.vz = 0;
    slot_word(a, kWantedDistance) = 0x980000;
    slot_word(a, kShownPitch) = slot_word(a, kWantedPitch) = -128 * 4096;
    word(worldmap_camera_distance) = 0x980000;
    slot_word(a, kShownYaw) = slot_word(a, kWantedYaw) = -512 * 4096;
  }
  if (word(worldmap_view_kind) == 0) {
    // The camera is placed before swoop changes the distance and angles, so a step shows on the
    // following frame. A non-zero view kind skips the placing while the swoop still advances.
    worldmap_camera_place_orbit(word(worldmap_camera_distance), worldmap_camera_angle);
  }
  if (a.phase == 1) swoop(a);
  // Nothing here changes the size from its start: one draw a frame, offset 0.
  shake_view(slot_word(a, kShakeSize));
  return kActorUpdating;
}

u32 worldmap_scene16_fade_object2_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  a.phase = kHold;
  a.position = at<VECTOR>(worldmap_player_position);
  // y grows downwards, so this lifts the object 256 units above the fixed point.
  a.position.vy -= 0x100000;
  Colour c = colour(a);
  c.r = c.g = c.b = 0;
  // Rate 1 adds the object to the picture.
  restyle(2, 1);
  if (SceneObject* o = object_or_null(2)) {
    o->x = a.position.vx >> 12;
    o->y = a.position.vy >> 12;
    o->z = a.position.vz >> 12;
  }
  return kActorUpdating;
}

u32 worldmap_scene16_fade_object2_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  if (a.request == 1) {
    a.request = 0;
    a.phase = kFadingIn;
  } else if (a.request == 2) {
    a.request = 0;
    a.phase = kHold;
    // Only the current buffer's array turns opaque; the other stays semi-transparent.
    const s32 count = quad_count(2);
    const u32 packets = current_packets(2);
    if (count != 0 && packets != 0) {
      for (s32 i = 0; i < count; i++) {
        POLY_FT4& q = quad(packets, i);
        q.code = static_cast<u8>(q.code & 0xFD);
        q.r0 = q.g0 = q.b0 = 128;
      }
    }
  }
  Colour c = colour(a);
  if (a.phase == kFadingIn) {
    c.r += 1;
    c.g += 1;
    c.b += 1;
    if (c.r >= 255) {
      c.r = c.g = c.b = 255;
      a.phase = kHold;
    }
  }
  set_colour(2, c);
  return kActorUpdating;
}

u32 worldmap_scene16_fade_objects_0_1_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  a.phase = kHold;
  Colour c = colour(a);
  c.r = c.g = c.b = 0;
  SceneObject* first = object_or_null(0);
  if (first != nullptr) {
    first->matrix = at<MATRIX>(worldmap_identity_matrix);
    // With 4096 as one, 0x7000 is 28672 / 4096 = 7 in y, against 1 in x and z; 28672 still fits a
    // 16-bit matrix entry.
    VECTOR taller{4096, 0x7000, 4096, 0};  // 1.75 times as tall
    ScaleMatrix(address_of(&first->matrix), address_of(&taller));
    if (SceneObject* second = object_or_null(1)) second->matrix = first->matrix;
  }
  restyle(0, 3);
  restyle(1, 3);
  return kActorUpdating;
}

u32 worldmap_scene16_fade_objects_0_1_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  if (a.request == 1) {
    a.request = 0;
    a.phase = kFadingIn;
  }
  Colour c = colour(a);
  if (a.phase == kFadingIn) {
    // Red decides the end: after 63 updates the colour is 252, 126, 63 and stops there, so the 4
    // to 2 to 1 ratio holds throughout the fade.
    c.r += 4;
    c.g += 2;
    c.b += 1;
    if (c.r > 251) {
      c.r = 252;
      a.phase = kHold;
    }
  }
  set_colour(0, c);
  set_colour(1, c);
  return kActorUpdating;
}

u32 worldmap_scene16_haze_start() {
  // There is one strip array for each display buffer, so the strips being drawn are not rewritten
  // while the next frame's are built; both use the same spreads.
  const u32 first = heap_alloc(kHazeStripBytes, heap::kFirstFit);
  const u32 second = heap_alloc(kHazeStripBytes, heap::kFirstFit);
  cell(worldmap_scene16_haze_quads) = first;
  cell(worldmap_scene16_haze_quads + 4) = second;
  cell(worldmap_scene16_haze_spreads) = heap_alloc(kHazeSpreadBytes, heap::kFirstFit);
  for (s32 i = 0; i < kHazeStrips; i++) {
    POLY_FT4& q = quad(first, i);
    q.tag = (q.tag & 0x00FFFFFF) | static_cast<u32>(kQuadWords) << 24;
    q.code = kTexturedQuad;
    q.r0 = q.g0 = q.b0 = 128;
    // Texels as they are, not blended: the strips put the picture back.
    q.code = static_cast<u8>(q.code | kRawTexture);
    q.tpage = GetTPage(2, 0, kHazeCopyX, kHazeCopyY);
  }
  libc_memcpy(second, first, static_cast<s32>(kHazeStripBytes));
  // With a spread of 1 the random part and s / 2 are both 0, so the strips land exactly over the
  // picture until the strength actor widens them.
  set_spreads(1);
  return kActorUpdating;
}

u32 worldmap_scene16_haze_update() {
  const s32 b = display_buffer_index() == 0 ? 0 : 1;
  const u32 strips = cell(worldmap_scene16_haze_quads + 4 * static_cast<u32>(b));
  for (s32 i = 0; i < kHazeStrips; i++) {
    const s32 s = spread(i);
    // r runs from 0 to s - 1, so the shift is centred: s = 64 gives -32 to 31, and x from 32 to
    // 95. The divisor must not be 0, and the code that fills the spreads stores 1 or more.
    const s32 r = qel_mips_rem(libc_rand(), s);
    const s16 x = static_cast<s16>(kHazeLeft + r - s / 2);
    POLY_FT4& q = quad(strips, i);
    const s16 top = static_cast<s16>(i), bottom = static_cast<s16>(i + 1);
    q.x0 = q.x2 = x;
    q.x1 = q.x3 = static_cast<s16>(x + kHazeWidth);
    q.y0 = q.y1 = top;
    q.y2 = q.y3 = bottom;
    // The copy lies at the top left of the texture page, so strip i reads row i of the copy; with
    // a shift of 0 it repaints the same pixels.
    q.u0 = q.u2 = 0;
    q.u1 = q.u3 = static_cast<u8>(kHazeWidth);
    q.v0 = q.v1 = static_cast<u8>(top);
    q.v2 = q.v3 = static_cast<u8>(bottom);
    link_first(strips + kPolyFt4Bytes * static_cast<u32>(i));
  }
  // Linked last, drawn first: the finished frame area is copied away before the strips.
  RECT area{static_cast<s16>(kHazeLeft), static_cast<s16>(kBufferRows * b),
            static_cast<s16>(kHazeWidth), static_cast<s16>(kBufferRows)};
  const u32 copy = worldmap_scene16_haze_copies + kDrawMoveBytes * static_cast<u32>(b);
  SetDrawMove(copy, address_of(&area), kHazeCopyX, kHazeCopyY);
  link_first(copy);
  return kActorUpdating;
}

u32 worldmap_scene16_haze_strength_start(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  a.phase = 0;
  slot_word(a, kBaseSpread) = 1;
  return kActorUpdating;
}

u32 worldmap_scene16_haze_strength_update(u32 slot) {
  WorldmapActor& a = slot_actor(slot);
  // Codes outside 1 to 5 leave the mode as it is. A mode taken here is applied again on each
  // update until another replaces it.
  if (a.request >= 1 && a.request <= 5) {
    a.phase = a.request;
    a.request = 0;
  }
  s32& base = slot_word(a, kBaseSpread);
  switch (a.phase) {
    case 1:
      // The reset to base wipes the last update's bands before three new ones are drawn, starting
      // in 0 to 63, 64 to 127 and 128 to 159. The furthest strip reached is 159 + 31 = 190, so the
      // array must hold at least 191 spreads.
      set_spreads(base);
      band(libc_rand() & 63);
      band(64 + (libc_rand() & 63));
      band(128 + (libc_rand() & 31));
      break;
    case 2:
      // base outlasts the mode, so mode 3 narrows from wherever mode 2 left it. Widening from 1
      // takes 63 updates to reach 64.
      base = base + 1 > kMaxSpread ? kMaxSpread : base + 1;
      set_spreads(base);
      break;
    case 3:
      base = base - 1 > 2 ? base - 1 : 2;
      set_spreads(base);
      break;
    case 4:
      // Nothing is reset here, so a strip keeps its random spread until it is picked again and the
      // disorder builds up over several updates.
      for (s32 i = 0; i < kHazeStrips; i++) sprinkle(i);
      break;
    case 5:
      // A spread of 2 shifts a strip by -1 or 0 pixels; base is left as it was.
      set_spreads(2);
      break;
    default:
      break;
  }
  return kActorUpdating;
}

void worldmap_scene16_haze_free() {
  const u32 pointers[] = {worldmap_scene16_haze_quads, worldmap_scene16_haze_quads + 4,
                          worldmap_scene16_haze_spreads};
  for (const u32 pointer : pointers) {
    // Zeroing the pointer once its block is freed makes a second call skip it.
    if (cell(pointer) != 0) heap_free(cell(pointer));
    cell(pointer) = 0;
  }
}

}  // extern "C"
