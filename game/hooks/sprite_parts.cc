// Sprite part presentation: around the console's drawing of a sprite's parts the host learns
// the sprite, its matrices and its ground point, and in fields gets the sprite as a free viewer
// sees it and, for party characters, drawn from their full-size sprite files.
#include "field/field.h"
#include "field/global_addresses.h"
#include "field/party/party.h"
#include "gte/gte.h"
#include "hooks/global_addresses.h"
#include "hooks/scene.h"
#include "runtime/imports.h"
#include "runtime/memory.h"
#include "runtime/not_yet_built.h"
#include "sprite/global_addresses.h"
#include "sprite/sprite.h"
#include "system/geometry.h"

namespace {

using namespace scene::alternative;
using gte::control;
using gte::data;

// Sprite fields.
constexpr u32 kX = 0, kZ = 8, kRenderer = 32, kImage = 36, kFrame = 52, kRender = 60;
constexpr u32 kFlags = 64, kResourceBlock = 68, kAnimations = 72, kAnimation = 88;
constexpr u32 kGround = 132, kFrameBits = 168, kMotion = 172;
constexpr u32 kRendererOffset = 60;
constexpr u32 kFlip = 1u << 3;
constexpr u32 kStepBits = 7u << 17;
constexpr u32 kPartCountBits = 0x3Fu << 2;
// Field descriptors and actors.
constexpr u32 kDescriptorBytes = 92;
constexpr u32 kDescriptorModel = 4, kDescriptorTx = 32, kDescriptorTz = 40;
constexpr u32 kDescriptorActor = 76, kDescriptorFlags = 88;
constexpr u32 kDescriptorSprite = 1u << 6;
constexpr u32 kActorLayerFlags = 4, kActorCharacter = 228, kActorHeading = 264;
constexpr u32 kActorSpriteNumber = 294;
constexpr u32 kNoFacing = 1u << 24;
// Field, sprite and projection globals.
constexpr u32 kDescriptors = game_globals::hooks_descriptors;
constexpr u32 kFieldSprites = game_globals::hooks_field_sprites;
constexpr u32 kControlled = game_globals::hooks_controlled;
constexpr u32 kPartySpriteBase = game_globals::hooks_party_sprite_base;
constexpr u32 kProjectionKind = 0x70000004;
constexpr u32 kProjectionOwner = 0x70000008;
constexpr u32 kSerials = 0x7000000C;
constexpr u32 kKindAnchor = 3;
constexpr u32 kKindPart = 2;
// A descriptor list longer than this is not the field's: stop looking.
constexpr s32 kDescriptorLimit = 1024;
// The limit is inclusive: party_file accepts numbers 0 to 10.
constexpr u32 kCharacterMax = 10;
constexpr u32 kFacings = 5;
constexpr u32 kRunMax = 32;
constexpr u32 kFrameNumber = 0x1FF;
constexpr u32 kGteWords = 64;

bool recording() { return at<u32>(scene::kRecordingFlag) == 1; }
bool around_player() { return (scene::wide_view().around & 1) != 0; }
// The shift rounds toward minus infinity: 0x58000 gives 5, and -0x8000 gives -1, not 0.
s32 whole(s32 fixed) { return fixed >> 16; }

// The first descriptor in use that draws `sprite`, and its index; 0 when none.
u32 descriptor_of(u32 sprite, s32* index) {
  // A zero or negative count ends the scan at once. `index` is written only on a match, so callers
  // test the returned address first.
  const s32 count = folded<s32>(field::kEventActorCount);
  const u32 descriptors = folded<u32>(kDescriptors);
  for (s32 i = 0; i < count && i < kDescriptorLimit; i++) {
    const u32 d = descriptors + kDescriptorBytes * static_cast<u32>(i);
    if ((folded<u16>(d + kDescriptorFlags) & kDescriptorSprite) &&
        folded<u32>(d + kDescriptorModel) == sprite) {
      *index = i;
      return d;
    }
  }
  return 0;
}

// The draw matrix of the sprites into the coprocessor's rotation and translation.
void load_view_matrix() {
  // Two of the matrix's halfwords share one register, `a` in the low half and `b` in the high
  // half. Both are read unsigned so that a negative `a` cannot spill sign bits into `b`.
  auto pair = [&](u32 a, u32 b) {
    return static_cast<s32>(folded<u16>(sprite::kViewMatrix + 2 * a) |
                            static_cast<u32>(folded<u16>(sprite::kViewMatrix + 2 * b)) << 16);
  };
  control(gte::R11R12) = pair(0, 1);
  control(gte::R13R21) = pair(2, 3);
  control(gte::R22R23) = pair(4, 5);
  control(gte::R31R32) = pair(6, 7);
  control(gte::R33) = folded<s16>(sprite::kViewMatrix + 16);
  control(gte::TRX) = folded<s32>(sprite::kViewMatrix + 20);
  control(gte::TRY) = folded<s32>(sprite::kViewMatrix + 24);
  control(gte::TRZ) = folded<s32>(sprite::kViewMatrix + 28);
}

void save_gte(u32* file) {
  for (u32 i = 0; i < kGteWords; i++) file[i] = at<u32>(scene::kGteRegisters + 4 * i);
}
void restore_gte(const u32* file) {
  for (u32 i = 0; i < kGteWords; i++) at<u32>(scene::kGteRegisters + 4 * i) = file[i];
}

// The sprite's ground point, one projection of kind 3 owned by the sprite.
void project_anchor(u32 sprite) {
  // The serial words are put back at the end, so this extra projection leaves them as the
  // console's own drawing expects to find them.
  u32 serials[3];
  for (u32 i = 0; i < 3; i++) serials[i] = at<u32>(kSerials + 4 * i);
  u32 file[kGteWords];
  // Loading the view matrix and projecting both overwrite coprocessor registers, so the whole file
  // is kept, not just the matrix.
  save_gte(file);
  load_view_matrix();
  // X is 16.16 fixed point, while the ground height is already whole. The masks keep a negative
  // value inside its half of VXY0: x = -2 becomes 0xFFFE and leaves the y half alone.
  const u32 x = static_cast<u32>(whole(folded<s32>(sprite + kX))) & 0xFFFF;
  const u32 y = static_cast<u32>(static_cast<s32>(folded<s16>(sprite + kGround))) & 0xFFFF;
  data(gte::VXY0) = static_cast<s32>(x | y << 16);
  data(gte::VZ0) = static_cast<s16>(whole(folded<s32>(sprite + kZ)));
  // The kind must be set before the projection runs. It is not put back here;
  // qel_present_sprite_parts sets the next kind right after and restores the old one at its end.
  at<u32>(kProjectionKind) = kKindAnchor;
  control(gte::FLAG) = 0;
  qel_gte_rtps();
  restore_gte(file);
  for (u32 i = 0; i < 3; i++) at<u32>(kSerials + 4 * i) = serials[i];
}

u32 sides(u32 sprite) { return folded<u32>(sprite + kRender) & 3; }

// Draws the sprite again with the facing the viewer would see. The turn is made on the private
// copy, so the sprite keeps its own facing.
void facing_alternative(u32 sprite, u32 first, u32 end, u32 mode, s32 cut) {
  // There is only one copy area, so a new alternative must not start while another is active.
  if (at<u32>(kActive) != 0 || folded<u32>(sprite + kAnimations) == 0 ||
      folded<u32>(sprite + kAnimation) == 0 || sides(sprite) != 1) {
    return;
  }
  s32 angle = 0;
  if (qel_viewed_angle(sprite, reinterpret_cast<u32>(&angle)) == 0) return;
  qel_alternative_begin(sprite, 1);
  sprite_set_facing(kCopy, static_cast<s16>(angle));
  const u32 same = kStepBits;
  // If neither the step bits nor the mirror bit changed, the turned copy needs no second drawing.
  // qel_alternative_begin has set kActive and qel_alternative_end will not run on this path, so
  // the flag is cleared by hand; left set, it would block later alternatives.
  if ((at<u32>(kCopy + kFrameBits) & same) == (folded<u32>(sprite + kFrameBits) & same) &&
      (at<u32>(kCopy + kRender) & kFlip) == (folded<u32>(sprite + kRender) & kFlip)) {
    at<u32>(kActive) = 0;
    return;
  }
  const u16 frame = at<u16>(kCopy + kFrame);
  if (frame != 0) {
    sprite_build_frame(kCopy, frame, at<u32>(kCopy + kImage));
  } else {
    // Frame 0 has nothing to build. Clearing the part count drops the parts copied from the
    // sprite, and the record is still presented.
    at<u32>(kCopy + kFlags) &= ~kPartCountBits;
  }
  qel_alternative_end(sprite, first, end, mode, cut, 4);
}

// The word at offset 8 is an offset from the file's start. The halfword is read signed so that
// callers can test its top bit as a sign; full_size_frame takes the frame count from its low nine
// bits.
s16 frame_table_head(u32 file) { return folded<s16>(file + folded<u32>(file + 8)); }

// The field sprite file of a party sprite when every condition of a full-size drawing holds;
// its character in `character`. 0 otherwise.
u32 party_file(u32 sprite, u32* character) {
  if (at<u32>(kPhase) != 1 || at<u32>(kActive) != 0) return 0;
  if (folded<u8>(sprite::kInBattle) != 0 || folded<u8>(sprite::kInWorldmap) != 0 || around_player())
    return 0;
  const u32 base = folded<u32>(kPartySpriteBase);
  const u32 animations = folded<u32>(sprite + kAnimations);
  if (base == 0 || folded<u16>(sprite + kFrame) == 0 || animations == 0 ||
      animations != folded<u32>(sprite + kResourceBlock) || sides(sprite) != 1) {
    return 0;
  }
  s32 index = 0;
  const u32 d = descriptor_of(sprite, &index);
  if (d == 0) return 0;
  const u32 actor = folded<u32>(d + kDescriptorActor);
  // Sign extension followed by the unsigned cast turns -1 into 0xFFFFFFFF, so the single
  // comparison below rejects negative characters as well as those past the limit.
  const u32 n = static_cast<u32>(static_cast<s32>(folded<s16>(actor + kActorCharacter)));
  if (n > kCharacterMax) return 0;
  const u32 number = base + folded<u8>(field_party::kCharacterSpriteIds + n);
  // The actor holds the low byte of the file number with bit 7 set: number 5 must appear as 0x85.
  if (folded<u8>(actor + kActorSpriteNumber) != ((number | 0x80) & 0xFF)) return 0;
  const u32 sprites = folded<u32>(kFieldSprites);
  // The offset table starts one word into the block, and its offsets count from the block's start:
  // number 5 is read at byte 24.
  const u32 file = sprites + folded<u32>(sprites + 4 + 4 * number);
  if (file != animations || frame_table_head(file) >= 0) return 0;
  *character = n;
  return file;
}

// The first frames of facings 0 to 4 of a group, and the run of one facing; false when the
// group has no five facings.
bool facing_starts(u32 file, u32 group, u32* starts, u32* run) {
  for (u32 k = 0; k < kFacings; k++) {
    const u32 list = qel_facing_table(file, group, k);
    if (list == 0) return false;
    starts[k] = folded<u16>(list) & kFrameNumber;
  }
  // The run is the distance between the first two facings: starts 10 and 18 give 8. Equal starts
  // give 0 and descending ones wrap to a huge value; both fall back to 1, so the run is never zero
  // when full_size_frame divides by it.
  const u32 gap = starts[1] - starts[0];
  *run = gap >= 1 && gap <= kRunMax ? gap : 1;
  return true;
}

// Points the copy at the full-size file. It must run after qel_alternative_begin, which would
// overwrite these fields, and before sprite_build_frame, which takes the image record filled here.
void dress_for_full_size(u32 sprite, u32 full, u32 picture) {
  at<u32>(kCopy + kRender) = (at<u32>(kCopy + kRender) & ~kFlip) | (picture & kFlip);
  at<u32>(kFullSizeImage) = full + folded<u32>(full + 8);
  at<u16>(kFullSizeImage + 4) = 640;
  at<u16>(kFullSizeImage + 6) = 256;
  at<u16>(kFullSizeImage + 8) = 256;
  at<u16>(kFullSizeImage + 10) = 224;
  at<u32>(kFullSizeImage + 12) = full + folded<u32>(full + 12);
  at<u32>(kFullSizeImage + 16) = full + folded<u32>(full + 4);
  at<u32>(kCopy + kImage) = kFullSizeImage;
  at<u32>(kCopy + kAnimations) = full;
  at<u32>(kCopy + kResourceBlock) = full;
  at<u32>(kCopy + kFlags) = (at<u32>(kCopy + kFlags) & ~(0x1Fu << 8)) | 1u << 8;
  const u32 renderer = folded<u32>(sprite + kRenderer);
  for (u32 i = 0; i < 2; i++) {
    // Offsets grow fourfold with the picture but must still fit a signed byte: 20 becomes 80,
    // while -40 would be -160 and is held at -128.
    s32 v = 4 * folded<s8>(renderer + kRendererOffset + i);
    v = v < -128 ? -128 : v > 127 ? 127 : v;
    at<s8>(kCopyRenderer + kRendererOffset + i) = static_cast<s8>(v);
  }
  at<u32>(kCopy + kRender) |= 1u << 30;
}

// May use the copy area twice: first only to learn which frame and mirroring the viewer would see,
// then for the drawing itself. Without a viewed angle the sprite's own frame and mirroring serve.
void full_size_alternative(u32 sprite, u32 first, u32 end, u32 mode, s32 cut) {
  u32 character = 0;
  const u32 file = party_file(sprite, &character);
  if (file == 0) return;
  const u32 full = qel_full_sprite(character);
  if (full == 0 || frame_table_head(full) >= 0) return;
  u32 frame = folded<u16>(sprite + kFrame);
  u32 picture = folded<u32>(sprite + kRender);
  s32 angle = 0;
  if (folded<u32>(sprite + kAnimation) != 0 &&
      qel_viewed_angle(sprite, reinterpret_cast<u32>(&angle)) == 1) {
    qel_alternative_begin(sprite, 1);
    sprite_set_facing(kCopy, static_cast<s16>(angle));
    frame = at<u16>(kCopy + kFrame);
    picture = at<u32>(kCopy + kRender);
    // The trial copy is dropped here, because the mapping below can still fail and return with no
    // drawing to end.
    at<u32>(kActive) = 0;
  }
  u32 mapped = 0;
  if (!scene::full_size_frame(file, full, frame, folded<u8>(sprite + kMotion + 3), &mapped)) return;
  // A fresh copy undoes the trial turn; the 0 asks for zeroed entries instead of the sprite's own.
  qel_alternative_begin(sprite, 0);
  dress_for_full_size(sprite, full, picture);
  sprite_build_frame(kCopy, static_cast<s32>(mapped), kFullSizeImage);
  // The cut height is scaled by four like the renderer offsets: a cut at 10 becomes 40.
  qel_alternative_end(sprite, first, end, mode, 4 * cut, 5);
}

}  // namespace

namespace scene {

bool full_size_frame(u32 file, u32 full, u32 frame, u32 motion_group, u32* mapped) {
  // Group 3 borrows group 2, and groups above 3 start from group 0. The other groups follow in
  // order without trying the preferred one twice.
  const u32 preferred = motion_group == 3 ? 2 : motion_group <= 2 ? motion_group : 0;
  const u32 order[4] = {preferred, 0, 1, 2};
  for (u32 o = 0; o < 4; o++) {
    const u32 g = order[o];
    if (o > 0 && g == preferred) continue;
    u32 s[kFacings], t[kFacings], a = 1, b = 1;
    if (!facing_starts(file, g, s, &a) || !facing_starts(full, g, t, &b)) continue;
    for (u32 k = 0; k < kFacings; k++) {
      if (s[k] > frame || frame >= s[k] + a) continue;
      // Scales the position within the run to the other file's run length, multiplying first to
      // keep precision. With s[k] = 10, a = 8, t[k] = 40 and b = 4, frame 15 maps to 5 * 4 / 8 +
      // 40 = 42.
      const u32 w = (frame - s[k]) * b / a + t[k];
      const u32 frames = folded<u16>(full + folded<u32>(full + 8)) & kFrameNumber;
      // Valid frames run from 1 to `frames`; the unsigned subtraction makes 0 fail too. A failure
      // here ends the search without trying later groups.
      if (w - 1 >= frames) return false;
      *mapped = w;
      return true;
    }
  }
  return false;
}

}  // namespace scene

extern "C" {

// Walks three levels of offsets: the table's from the file start, a group's from the table, and a
// facing's from its own slot. Returns 0 for a group past the table's count or an entry whose low
// two bits are not 2.
u32 qel_facing_table(u32 file, u32 group, u32 facing) {
  const u32 table = file + folded<u32>(file + 4);
  if (group >= (folded<u16>(table) & 0x3Fu)) return 0;
  const u32 entry = table + folded<u16>(table + 2 + 2 * group);
  if ((folded<u16>(entry) & 3) != 2) return 0;
  const u32 slot = entry + 4 + 2 * facing;
  return slot + folded<u16>(slot);
}

// Returns 1 and writes `out` only when a viewer applies. Bit 0 of `around` takes the controlled
// actor as viewer and wins over bit 1, which takes the host's viewpoint.
u32 qel_viewed_angle(u32 sprite, u32 out) {
  if (!recording() || folded<u8>(sprite::kInBattle) != 0 || folded<u8>(sprite::kInWorldmap) != 0)
    return 0;
  const WideViewSettings& settings = scene::wide_view();
  const s32 count = folded<s32>(field::kEventActorCount);
  s32 vx = 0, vz = 0;
  s32 viewer = -1;
  if (settings.around & 1) {
    const s32 controlled = folded<s32>(kControlled);
    if (controlled >= count || controlled < 0) return 0;
    const u32 d = folded<u32>(kDescriptors) + kDescriptorBytes * static_cast<u32>(controlled);
    vx = folded<s32>(d + kDescriptorTx);
    vz = folded<s32>(d + kDescriptorTz);
    viewer = controlled;
  } else if (settings.around & 2) {
    if (settings.viewpoint_flag == 0) return 0;
    vx = static_cast<s32>(settings.viewpoint[0]);
    vz = static_cast<s32>(settings.viewpoint[1]);
  } else {
    return 0;
  }
  s32 index = 0;
  const u32 d = descriptor_of(sprite, &index);
  // The controlled actor is the viewer itself, so no angle to it exists.
  if (d == 0 || index == viewer) return 0;
  if (folded<u32>(folded<u32>(d + kDescriptorActor) + kActorLayerFlags) & kNoFacing) return 0;
  const s32 angle =
      ratan2(whole(folded<s32>(sprite + kZ)) - vz, whole(folded<s32>(sprite + kX)) - vx);
  const s32 heading = folded<s16>(folded<u32>(d + kDescriptorActor) + kActorHeading);
  // The sum is not wrapped to one turn; callers narrow it to 16 bits. An angle of 1024 with a
  // heading of 512 gives 512.
  folded<s32>(out) = angle + heading - 1024;
  return 1;
}

void qel_present_sprite_parts(u32 sprite, u32 ot_entry, u32 mode, s32 cut) {
  // Two words name the sprite and its table entry; the other thirteen are room for the captured
  // transform.
  u32 record[15];
  record[0] = sprite;
  record[1] = ot_entry;
  qel_capture_transform(reinterpret_cast<u32>(&record[2]));
  qel_present(3, reinterpret_cast<u32>(record), sizeof(record));
  qel_record_placement(sprite, 0, 0);
  const u32 kind = at<u32>(kProjectionKind);
  const u32 owner = at<u32>(kProjectionOwner);
  at<u32>(kProjectionOwner) = sprite;
  if (recording()) project_anchor(sprite);
  at<u32>(kProjectionKind) = kKindPart;
  // Counted after the ground point and read again before the alternatives, so `first` to `end`
  // spans just the console's own drawing of the parts.
  const u32 first = at<u32>(scene::kProjectionCount);
  scene::draw_sprite_parts(sprite, ot_entry, mode, cut);
  const u32 end = at<u32>(scene::kProjectionCount);
  facing_alternative(sprite, first, end, mode, cut);
  // The recording test stands here because party_file does not make it; facing_alternative gets it
  // through qel_viewed_angle.
  if (recording()) full_size_alternative(sprite, first, end, mode, cut);
  at<u32>(kProjectionKind) = kind;
  at<u32>(kProjectionOwner) = owner;
}

}  // extern "C"
