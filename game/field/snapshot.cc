// The field's exit snapshot: what a field left for another mode needs to resume as it was (the
// view and camera, the collision attributes, the work block, every script actor with its sprite
// state, and all 1,024 script variables), written into the snapshot area in one byte layout
// (field/exits.h) that the map load reads back in two passes. The writer sizes the snapshot
// first: one that would run past the area, into the sound driver's and the mode kernel's
// globals, is not written and stops the game.
#include "field/draw.h"
#include "field/exits.h"
#include "field/map_load.h"
#include "field/party/party.h"
#include "field/script/script.h"
#include "field/view/distortion.h"
#include "field/view/view.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sprite/sprite.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/console.h"
#include "system/system.h"

using namespace field_snapshot;

namespace {

// Sprite members by offset, as the snapshot keeps them.
constexpr u32 kSpriteRenderer = 32;
constexpr u32 kSpriteScaleMember = 44;
constexpr u32 kSpriteSequencerMember = 124;
constexpr u32 kSpriteWord80Member = 128;
constexpr u32 kSpriteWord82Member = 130;
constexpr u32 kSpriteFrameBits = 168;
constexpr u32 kSpriteMotionLast = 175;  // the last byte of `motion`: the animation number
constexpr u32 kSpriteB0Member = 176;
constexpr u32 kRendererScales = 6;    // three s16 of the renderer
constexpr u32 kSequencerRecord = 24;  // the sequencer's word that addresses its channel record

// Bits 22 to 27 of a sprite's frame bits, so a value from 0 to 63: bits of 0x01400000 give
// position 5.
constexpr u32 frame_position(u32 bits) { return (bits >> 22) & 0x3F; }

// Replaying an animation to its saved position gives up after this many ticks, so a position
// the animation never reaches does not hang the load.
constexpr u32 kReplayTickLimit = 4096;

constexpr u16 kNoFile = 0xFFFF;
constexpr u16 kNoOverride = 255;
constexpr u32 kAlternateSlack = 8;
constexpr s32 kReadWhole = 128;
// Sources below this name a party slot; from it upward the low seven bits index the field's own
// sprites.
constexpr u32 kPartySourceLimit = 0x80;

FieldComponents& components() { return at<FieldComponents>(field::kViewComponents); }
s32 actor_count() { return at<s32>(field::kEventActorCount); }
u32& cursor() { return at<u32>(kCursor); }
GameData& game_data() { return folded<GameData>(at<u32>(mode::kGameCurrentData)); }

// Nothing here checks the area's end: the size test in field_save_snapshot has to come first. The
// order of the puts is the byte layout, so a change to one needs the same change in the takes.
void put(u32 from, u32 bytes) {
  libc_memcpy(cursor(), from, static_cast<s32>(bytes));
  cursor() += bytes;
}
void take(u32 to, u32 bytes) {
  libc_memcpy(to, cursor(), static_cast<s32>(bytes));
  cursor() += bytes;
}

// record_bytes has to count the same optional link and boundary blocks that write_actor_record
// appends, or the size test passes on a wrong total.
u32 snapshot_bytes() {
  u32 n = kFixedBytes;
  for (s32 i = 0; i < actor_count(); ++i) n += record_bytes(field_script::actor(i));
  return n;
}

[[noreturn]] void stop_too_large(u32 bytes) {
  const u32 arguments[2] = {bytes, kAreaBytes};
  console_printf(address_of("Field snapshot of %d bytes does not fit its %d-byte area\n"),
                 address_of(arguments));
  __builtin_trap();
}

// Fills the block by offset from `s` and leaves the cursor alone; the caller moves it past the
// whole fixed part. A sprite without a sequencer or renderer gets zeros there, so no bytes of an
// earlier snapshot remain.
void write_sprite_block(u32 s, u32 sprite) {
  for (u32 k = 0; k < 3; ++k) folded<s32>(s + kSpriteX + 4 * k) = folded<s32>(sprite + 4 * k);
  const u32 bits = folded<u32>(sprite + kSpriteFrameBits);
  folded<u16>(s + kSpriteWord80) = folded<u16>(sprite + kSpriteWord80Member);
  folded<u16>(s + kSpriteFrame) = static_cast<u16>((bits >> 11) & 0x3F);
  // Widened with its sign, so a byte of 0xFF is kept as 0xFFFF. The replay reads back just the low
  // byte, which gives 0xFF again.
  folded<s16>(s + kSpriteAnimation) = folded<s8>(sprite + kSpriteMotionLast);
  folded<s16>(s + kSpriteB0) = folded<s8>(sprite + kSpriteB0Member);
  folded<u16>(s + kSpritePosition) = static_cast<u16>(frame_position(bits));
  const u32 sequencer = folded<u32>(sprite + kSpriteSequencerMember);
  for (u32 k = 0; k < 2; ++k) {
    folded<u32>(s + kSpriteSequencer + 4 * k) = sequencer != 0 ? folded<u32>(sequencer + 4 * k) : 0;
  }
  const u32 renderer = folded<u32>(sprite + kSpriteRenderer);
  for (u32 k = 0; k < 3; ++k) {
    folded<u16>(s + kSpriteRendererScale + 2 * k) =
        renderer != 0 ? folded<u16>(renderer + kRendererScales + 2 * k) : 0;
  }
  folded<u16>(s + kSpriteScale) = folded<u16>(sprite + kSpriteScaleMember);
  folded<u16>(s + kSpriteWord82) = folded<u16>(sprite + kSpriteWord82Member);
}

void write_actor_record(s32 i) {
  const FieldDescriptor& d = field_script::descriptor(i);
  const FieldActor& a = field_script::actor_record(d.actor);
  const u32 r = cursor();
  libc_memcpy(r + kRecordRotation, address_of(&d.rotation), sizeof(SVECTOR));
  folded<u32>(r + kRecordFlags) = d.flags;
  write_sprite_block(r + kRecordSprite, d.model);
  cursor() = r + kRecordActor;
  put(d.actor, sizeof(FieldActor));
  // The bits that decide these two blocks are in the actor just written, so the reader learns from
  // the restored actor which blocks follow. The link comes before the boundary on both sides.
  if (a.split_flags & FieldActor::kSplitLinkMade) put(a.link, kLinkBytes);
  if (a.state & FieldActor::kStateBoundary) put(a.boundary, kBoundaryBytes);
}

// Rebuilds the sequencer's channel values from fields packed in the actor. Kinds 0 and 3 need
// nothing. With state 0x00150000, bits 16 and 17 give kind 1 and the ten bits from 18 give 5,
// stored at record + 4.
void apply_sequencer_kind(const FieldDescriptor& d, const FieldActor& a) {
  const u32 kind = (a.state >> 16) & 3;
  if (kind != 1 && kind != 2) return;
  // The allocation has to precede the two reads below, which follow the sprite's sequencer pointer
  // to its record.
  sprite_alloc_sequencer_buffer(d.model, kind == 1 ? 2 : 3);
  const u32 sequencer = folded<u32>(d.model + kSpriteSequencerMember);
  const u32 record = folded<u32>(sequencer + kSequencerRecord);
  folded<u16>(record + 4) = static_cast<u16>((a.state >> 18) & 0x3FF);
  folded<u16>(record + 6) = static_cast<u16>(a.sprite_layout & 0x1FF);
  if (kind == 2) {
    folded<u16>(record + 8) = static_cast<u16>((a.sprite_layout >> 9) & 0x3FF);
    folded<u16>(record + 10) = static_cast<u16>((a.sprite_layout >> 19) & 0x1FF);
  }
}

// Makes the sprite again from values packed in the restored actor, so the actor must have been
// read back first. The sequencer step comes last because it writes through the descriptor's model.
void create_sprite(s32 i) {
  const FieldDescriptor& d = field_script::descriptor(i);
  const FieldActor& a = field_script::actor_record(d.actor);
  u32 source;
  if (a.sprite_source < kPartySourceLimit) {
    source = field_party::sprite_block(a.sprite_source % field_party::kSlots);
  } else {
    const u32 sprites = components().sprites;
    // The words from sprites + 4 are offsets from the start of the same block. Source 0x83 gives
    // index 3, so its offset is read at sprites + 16.
    source = sprites + folded<u32>(sprites + 4 + 4 * (a.sprite_source & 0x7Fu));
  }
  field_actor_create_sprite(i, a.sprite_slot, source, static_cast<s32>((a.sprite_layout >> 28) & 3),
                            static_cast<s32>(a.split_flags & 0xF), a.sprite_source,
                            static_cast<s32>((a.split_flags >> 4) & 1));
  apply_sequencer_kind(d, a);
}

// A member in a gear shows its stand-in's model; one on foot keeps its own.
void pair_party_gears() {
  if (field::work().unk2268 == 0) return;
  for (u32 k = 0; k < field_party::kSlots; ++k) {
    const s32 p = field_party::party_actor(k);
    if (p == field::kNoActor) continue;
    const s32 s = field_party::stand_in_actor(k);
    FieldDescriptor& stand_in = field_script::descriptor(s);
    FieldActor& a = field_script::actor(s);
    if (game_data().inGear[k] != 0) {
      FieldDescriptor& own = field_script::descriptor(p);
      const u32 model = own.model;
      own.model = stand_in.model;
      stand_in.model = model;
      a.flags = (a.flags | 0x200) & ~0x500u;
      stand_in.flags |= FieldDescriptor::kSpriteActor;
    } else {
      a.flags = (a.flags | 0x400) & ~0x300u;
    }
  }
}

// Compares with the values field_save_snapshot stored at its end; one differing slot is enough.
bool party_changed_gears() {
  for (u32 k = 0; k < field_party::kSlots; ++k) {
    if (static_cast<s32>(game_data().inGear[k]) != at<s32>(kPartyInGear + 4 * k)) return true;
  }
  return false;
}

// Brings a new sprite to its saved frame by running the animation from its start, then puts the
// saved coordinates over whatever the replay moved. The scales and the animation number are set
// first, since sprite_start_animation takes its number from the sprite.
void replay_sprite(u32 s, u32 sprite) {
  Sprite& m = folded<Sprite>(sprite);
  const s32 frame_skip = at<s32>(sprite::kFrameSkip);
  // Held at zero during the replay and put back on the last line, so a return added in between
  // would leave it cleared.
  at<s32>(sprite::kFrameSkip) = 0;
  folded<u16>(sprite + kSpriteWord80Member) = folded<u16>(s + kSpriteWord80);
  folded<u8>(sprite + kSpriteMotionLast) = folded<u8>(s + kSpriteAnimation);
  folded<u8>(sprite + kSpriteB0Member) = folded<u8>(s + kSpriteB0);
  const u32 renderer = m.renderer;
  if (renderer != 0) {
    for (u32 k = 0; k < 3; ++k) {
      folded<u16>(renderer + kRendererScales + 2 * k) =
          folded<u16>(s + kSpriteRendererScale + 2 * k);
    }
  }
  folded<u16>(sprite + kSpriteWord82Member) = folded<u16>(s + kSpriteWord82);
  folded<u16>(sprite + kSpriteScaleMember) = folded<u16>(s + kSpriteScale);
  sprite_start_animation(sprite, folded<s8>(sprite + kSpriteMotionLast));
  const s32 position = folded<s16>(s + kSpritePosition);
  // The position is tested before the first tick, so an animation that starts on the saved
  // position runs none.
  for (u32 tick = 0;
       static_cast<s32>(frame_position(m.frame_bits)) != position && tick < kReplayTickLimit;
       ++tick) {
    sprite_vm_tick(sprite);
    m.x += m.speed_x;
    m.z += m.speed_z;
    m.y += m.speed_y;
    m.speed_y += m.gravity;
    qel_loop_poll();
  }
  // Has to follow the loop, which adds the speeds to x, y and z on each tick. The speeds
  // themselves keep what the replay left in them.
  for (u32 k = 0; k < 3; ++k) folded<s32>(sprite + 4 * k) = folded<s32>(s + kSpriteX + 4 * k);
  if (m.sequencer != 0) {
    for (u32 k = 0; k < 2; ++k) {
      folded<u32>(m.sequencer + 4 * k) = folded<u32>(s + kSpriteSequencer + 4 * k);
    }
  }
  at<s32>(sprite::kFrameSkip) = frame_skip;
}

void read_alternate_sprites() {
  const s32 n = actor_count();
  for (s32 i = 0; i < n; ++i) {
    FieldActor& a = field_script::actor(i);
    const u16 file = static_cast<u16>(a.actor_block_file);
    if (file == kNoFile) continue;
    cd_select_directory(field::kFieldDirectory, 0);
    at<u32>(field::kCurrentEventActor) = field_script::actor_address(i);
    // The actor was restored as a plain byte copy, so its block address dates from the field that
    // was left; a new block replaces it before anything uses it.
    a.actor_block =
        heap_alloc(static_cast<u32>(cd_get_aligned_file_size(file)) + kAlternateSlack, 0);
    cd_read_file(file, a.actor_block, 0, kReadWhole);
    cd_sync_reads(0);
  }
  for (s32 i = 0; i < n; ++i) {
    const FieldActor& a = field_script::actor(i);
    if (static_cast<u16>(a.actor_block_file) == kNoFile) continue;
    sprite_set_alternate_resource(field_script::descriptor(i).model, a.actor_block);
  }
}

}  // namespace

extern "C" {

void field_save_snapshot() {
  const u32 bytes = snapshot_bytes();
  if (bytes > kAreaBytes) stop_too_large(bytes);
  FieldComponents& c = components();
  cursor() = kArea;
  // Kept in one byte, so the descriptor count must not exceed 255.
  folded<u8>(kArea) = static_cast<u8>(c.descriptor_count);
  cursor() += kPanorama;
  put(field::kPanorama, kPanoramaBytes);
  put(address_of(&field::view().world_angles), kViewMatricesBytes);
  put(c.collision_attributes, kAttributesBytes);
  put(field::kWork, kWorkBytes);
  put(field::kView, kCameraBytes);
  for (s32 i = 0; i < actor_count(); ++i) {
    write_actor_record(i);
    qel_loop_poll();
  }
  put(field::kEventVariables, kVariablesBytes);
  for (u32 k = 0; k < field_party::kSlots; ++k) {
    // Written at fixed addresses without moving the cursor, for party_changed_gears to compare on
    // return.
    at<s32>(kPartyInGear + 4 * k) = game_data().inGear[k];
  }
  if (field_script::monitor_attached()) {
    const u32 size = cursor() - kArea;
    // The same size twice, for the decimal and the hexadecimal figure of the format.
    const u32 arguments[2] = {size, size};
    console_printf(address_of("SAVESIZE=%d %x\n"), address_of(arguments));
  }
}

// First pass of the restore, taking the parts in the order field_save_snapshot put them. The
// descriptors and their actor blocks must already exist, because the records are copied into them.
void field_snapshot_restore_records() {
  FieldComponents& c = components();
  cursor() = kArea;
  c.descriptor_count = folded<u8>(kArea);
  cursor() += kPanorama;
  take(field::kPanorama, kPanoramaBytes);
  take(address_of(&field::view().world_angles), kViewMatricesBytes);
  take(c.collision_attributes, kAttributesBytes);
  take(field::kWork, kWorkBytes);
  take(field::kView, kCameraBytes);
  // Must equal the count at the time of saving: records carry no separators, so with one too few
  // the script variables would be read out of an actor's record.
  const s32 n = actor_count();
  for (s32 i = 0; i < n; ++i) {
    FieldDescriptor& d = field_script::descriptor(i);
    FieldActor& a = field_script::actor_record(d.actor);
    take(address_of(&d.rotation), sizeof(SVECTOR));
    d.flags = static_cast<u16>(folded<u32>(cursor()));
    // Steps over the flags and the sprite block; the second pass reads that block once the sprites
    // exist.
    cursor() += kRecordActor - kRecordFlags;
    // The list address belongs to the present load. It is set aside because the copy below
    // overwrites the whole actor, the saved address included.
    const u32 list = a.list;
    take(d.actor, sizeof(FieldActor));
    a.list = list;
    if (a.split_flags & FieldActor::kSplitLinkMade) {
      // The copied link address is stale, so a new block is allocated before its bytes are taken;
      // the boundary below works the same way.
      a.link = heap_alloc(kLinkBytes, 0);
      take(a.link, kLinkBytes);
    }
    if (a.state & FieldActor::kStateBoundary) {
      a.boundary = heap_alloc(kBoundaryBytes, 0);
      take(a.boundary, kBoundaryBytes);
    }
    qel_loop_poll();
  }
  take(field::kEventVariables, kVariablesBytes);
  for (s32 i = 0; i < n; ++i) {
    create_sprite(i);
    qel_loop_poll();
  }
  pair_party_gears();
}

// Second pass: rewinds the cursor to the matrices and then to the actor records, and replays each
// sprite. Needs the actors and sprites that field_snapshot_restore_records made.
void field_snapshot_restore_after_layers() {
  read_alternate_sprites();
  components().descriptor_count = folded<u8>(kArea);
  cursor() = kArea + kViewMatrices;
  take(address_of(&field::view().world_angles), kViewMatricesBytes);
  cursor() = kArea + kActors;
  const bool gears_changed = party_changed_gears();
  const s32 n = actor_count();
  for (s32 i = 0; i < n; ++i) {
    const FieldDescriptor& d = field_script::descriptor(i);
    const FieldActor& a = field_script::actor_record(d.actor);
    const u32 r = cursor();
    const u32 s = r + kRecordSprite;
    if (static_cast<u16>(a.actor_block_file) != kNoFile &&
        static_cast<u16>(a.animation_override) != kNoOverride) {
      // Changes the snapshot itself, so that replay_sprite starts the override in place of the
      // saved animation.
      folded<u16>(s + kSpriteAnimation) = static_cast<u16>(a.animation_override);
    }
    const bool frozen = (a.layer_flags & FieldActor::kLayerAnimationFrozen) != 0;
    const bool starts_afresh =
        field::work().unk2268 != 0 && (a.flags & 0x600) != 0 && gears_changed;
    if (!frozen && !starts_afresh) replay_sprite(s, d.model);
    // Advances for skipped sprites too, by the actor's full record length, or the next actor would
    // read the wrong record.
    cursor() = r + record_bytes(a);
    qel_loop_poll();
  }
  if (field::work().distortion_active != 0) field_distortion_start(1);
  // A byte offset, so this is the ninth halfword. It has to follow the first pass, which loaded
  // all the variables from the snapshot.
  field_event_write_variable(16, 0);
  field_event_store_party_members();
  for (s32 i = 0; i < n; ++i) field_descriptor_rebuild_matrix(i);
}

}  // extern "C"
