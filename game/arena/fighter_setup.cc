// A fighter's set-up from its unpacked model file: the file relocated in place, its textures
// loaded, its parts turned into a hierarchy under a skeleton root with the animation players
// pointing into the parts' nodes, the record's constants and move counts, and the HUD images
// (side 0's face mirrored). The file is used as stored: its counts and indexes are trusted.
#include "arena/actor.h"
#include "arena/scene.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

using namespace arena;

namespace {

// The entry point at the end relocates the file's address words first, because every later step
// reads through them. The part nodes are then built and their addresses kept in a table indexed by
// part number; animation players and the extra part find their nodes through that table, so it
// must be filled before them. The actor's move pointers are likewise set before its moves are
// counted. Nodes, model data and track data go on pointing into the file, which therefore has to
// stay where it is while the fighter exists.
constexpr u16 kClassPartNodes = 18;
constexpr u16 kClassSkeleton = 4;
constexpr u16 kClassPlayers = 17;
constexpr u16 kClassChannels = 16;
constexpr u32 kGroupHeaderBytes = 16;
constexpr u32 kSpriteModelBytes = 56;
constexpr s16 kUnitScale = 4096;
constexpr u32 kExtraPartModelId = 13;
// The extra part hangs from part 12, so a model 13 file needs at least 13 parts.
constexpr u32 kExtraPartParent = 12;

struct SideTextures {
  s32 tpage_x, clut_y;
  u32 opponent;
};
constexpr SideTextures kSides[2] = {{960, 511, kSecondActor}, {896, 510, kFirstActor}};

// Model ids whose fighter kind is not 0.
struct KindOf {
  // Ids absent from the table keep kind 0.
  u8 model_id, kind;
};
constexpr KindOf kKinds[] = {{3, 4},  {14, 4}, {27, 4}, {34, 4}, {35, 4}, {39, 4},
                             {41, 4}, {42, 4}, {36, 3}, {37, 3}, {38, 2}};

struct SoundsOf {
  u8 model_id;
  u32 table;
};
constexpr SoundsOf kSounds[] = {{9, game_globals::arena_sound_model9_command_sounds},
                                {27, game_globals::arena_sound_model27_command_sounds},
                                {29, game_globals::arena_sound_model29_command_sounds},
                                {36, game_globals::arena_sound_model36_command_sounds}};

Node& node_at(u32 node) { return folded<Node>(node); }

// Unsigned wrap-around lets a file move down as well as up: from base 0x80100000 to 0x80080000 the
// delta is 0xFFF80000, and 0x80100040 becomes 0x80080040.
void relocate(u32& word, u32 delta) { word += delta; }

// The node field an entry's kind chooses, or 0; `angle` set for the three angles.
u32 entry_target(u32 node, u8 kind, s16& angle) {
  // The top bit of the kind plays no part in choosing the field.
  const u8 k = kind & 0x7F;
  angle = 0;
  if (k < kEntryAngleX || k > kEntryOffsetZ) return 0;
  if (k < kEntryAngleX + 3) {
    angle = 1;
    // Consecutive kinds step through 16-bit components: kEntryAngleX + 1 gives angles + 2, and
    // kEntryAngleX + 4 gives offset + 2.
    return node + __builtin_offsetof(Node, angles) + 2u * (k - kEntryAngleX);
  }
  return node + __builtin_offsetof(Node, offset) + 2u * (k - kEntryAngleX - 3);
}

u32 part_node(u32 nodes, u32 part) { return folded<u32>(nodes + 4 * part); }

// Fills the nodes table in file order. A parent must be listed before its children, since its
// table entry is written only when its own turn comes; parent -1 hangs the part from the skeleton
// root.
void build_parts(const FighterFile& f, u32 root, u32 nodes) {
  const u32 count = folded<u32>(f.parts);
  for (u32 i = 0; i < count; i++) {
    qel_loop_poll();
    const FighterPart& p = folded<FighterPart>(f.parts + 4 + i * sizeof(FighterPart));
    const u32 node = arena_node_alloc();
    folded<u32>(nodes + 4 * i) = node;
    // Model -1 leaves a bare node that only carries a transform. Otherwise the index counts
    // 56-byte records after the 16-byte group header, so model 2 lies 128 bytes past f.models.
    if (p.model != -1) {
      const u32 model = arena_node_alloc_model();
      arena_node_set_model(node, model);
      arena_node_init_model(
          model, f.models + kGroupHeaderBytes + kSpriteModelBytes * static_cast<u32>(p.model));
    }
    arena_node_add_child(p.parent == -1 ? root : part_node(nodes, static_cast<u32>(p.parent)),
                         node);
    Node& n = node_at(node);
    n.angles.vx = p.angles[0];
    n.angles.vy = p.angles[1];
    n.angles.vz = p.angles[2];
    n.offset.vx = p.offset[0];
    n.offset.vy = p.offset[1];
    n.offset.vz = p.offset[2];
  }
}

// The file keeps the header, then the setting entries, then the track entries. The player mirrors
// this in one heap block, constants first and tracks behind them, so pl.tracks points inside
// pl.block and is not an allocation of its own.
void build_player(u32 player, u32 anim, u32 nodes) {
  AnimPlayer& pl = folded<AnimPlayer>(player);
  pl.animation = anim;
  const FighterAnim& a = folded<FighterAnim>(anim);
  const u32 settings_bytes = static_cast<u32>(a.setting_count) * sizeof(AnimConstant);
  heap_set_next_class(kClassChannels);
  pl.block = heap_alloc(settings_bytes + static_cast<u32>(a.track_count) * sizeof(AnimTrack), 0);
  pl.tracks = pl.block + settings_bytes;
  const u32 entries = anim + sizeof(FighterAnim);
  for (s32 k = 0; k < a.setting_count; k++) {
    qel_loop_poll();
    const FighterAnimEntry& e =
        folded<FighterAnimEntry>(entries + static_cast<u32>(k) * sizeof(FighterAnimEntry));
    AnimConstant& c = folded<AnimConstant>(pl.block + static_cast<u32>(k) * sizeof(AnimConstant));
    // The target is the address of a node field, or 0 when the kind names none.
    c.target = entry_target(part_node(nodes, e.part), e.kind, c.angle);
    c.value = static_cast<s16>(e.value);
  }
  const u32 track_entries = entries + static_cast<u32>(a.setting_count) * sizeof(FighterAnimEntry);
  for (s32 k = 0; k < a.track_count; k++) {
    qel_loop_poll();
    const FighterAnimEntry& e =
        folded<FighterAnimEntry>(track_entries + static_cast<u32>(k) * sizeof(FighterAnimEntry));
    AnimTrack& t = folded<AnimTrack>(pl.tracks + static_cast<u32>(k) * sizeof(AnimTrack));
    // For a track, the value is a byte offset from the start of the animation, not a number to
    // store in the node.
    t.start = t.cursor = anim + e.value;
    t.target = entry_target(part_node(nodes, e.part), e.kind, t.angle);
  }
  arena_node_rewind_anim_player(player);
}

void build_players(const FighterFile& f, Skeleton& sk, u32 nodes) {
  const u32 count = folded<u32>(f.anims);
  heap_set_next_class(kClassPlayers);
  sk.players = heap_alloc(count * sizeof(AnimPlayer), 0);
  sk.player_count = static_cast<s16>(count);
  for (u32 i = 0; i < count; i++) {
    qel_loop_poll();
    const u32 player = sk.players + i * sizeof(AnimPlayer);
    const u32 anim = folded<u32>(f.anims + 4 + 4 * i);
    // An empty slot keeps its place so that animation numbers still match the file. Its other
    // fields are not set here, so animation has to be tested before them.
    if (anim == 0) {
      folded<AnimPlayer>(player).animation = 0;
      continue;
    }
    build_player(player, anim, nodes);
  }
}

// The page and palette overrides are switched off before the extra model is initialised and stay
// off afterwards. The new node is not entered in the nodes table, so the skeleton's part count
// does not include it.
void add_extra_part(u32 nodes) {
  at<s16>(kOverrideTpageX) = -1;
  at<s16>(kOverrideClutX) = -1;
  const u32 node = arena_node_alloc();
  const u32 model = arena_node_alloc_model();
  arena_node_set_model(node, model);
  arena_node_init_model(model, kExtraPartModel);
  arena_node_add_child(part_node(nodes, kExtraPartParent), node);
  Node& n = node_at(node);
  n.angles.vx = 0;
  n.angles.vy = 3072;
  n.angles.vz = 1024;
}

// Splits the slots with a non-zero combo strength into two counts by the slot's unk3; slots of
// strength 0 enter neither. Both a.moves and a.move_slots must already be set.
void count_moves(Actor& a) {
  a.move_count = 0;
  a.parts_b = 0;
  const MoveList& list = folded<MoveList>(a.moves);
  for (u32 i = 0; i < kMoveSlotsCounted; i++) {
    if (list.combo_strength[i] == 0) continue;
    if (folded<MoveSlot>(a.move_slots + i * sizeof(MoveSlot)).unk3 != 0) {
      a.move_count += 1;
    } else {
      a.parts_b += 1;
    }
  }
}

void upload(RECT& r, s16 x, s16 y, s16 w, s16 h, u32 data) {
  r.x = x;
  r.y = y;
  r.w = w;
  r.h = h;
  // The width is in 16-bit video memory words, whatever the pixel depth. LoadImage queues the
  // transfer, so the data must outlive this call.
  LoadImage(address_of(&r), data);
}

void upload_hud(RECT& r, u32 hud, u32 side) {
  const s16 s = static_cast<s16>(side);
  upload(r, 0, static_cast<s16>(502 + s), 256, 1, hud);
  const s16 face_x = static_cast<s16>(896 + 16 * s);
  // The face has one byte per pixel, so two pixels fill a word and the width is halved.
  constexpr s16 kFaceWords = kHudFaceSide / 2;
  if (side != 0) {
    upload(r, face_x, 256, kFaceWords, kHudFaceSide, hud + kHudPaletteBytes);
  } else {
    // Side 0 faces the other way: its face is mirrored left to right.
    const u32 mirrored = heap_alloc(kHudFaceBytes, 0);
    for (u32 row = 0; row < kHudFaceSide; row++) {
      qel_loop_poll();
      const u32 from = hud + kHudPaletteBytes + row * kHudFaceSide;
      for (u32 x = 0; x < kHudFaceSide; x++) {
        // The first byte of a mirrored row is the last byte of the source row.
        folded<u8>(mirrored + row * kHudFaceSide + x) = folded<u8>(from + kHudFaceSide - 1 - x);
      }
    }
    upload(r, face_x, 256, kFaceWords, kHudFaceSide, mirrored);
    // The free is delayed because the queued upload may still have to read the mirrored copy.
    heap_delay_free(mirrored, 1);
  }
  upload(r, 928, static_cast<s16>(256 + 8 * s), 16, 8, hud + kHudTag);
}

}  // namespace

extern "C" {

void arena_actor_init_from_model_file(u32 actor, u32 file, u32 side) {
  RECT rect = {0, 0, 0, 0};
  Actor& a = folded<Actor>(actor);
  const SideTextures& st = kSides[side & 1];
  a.flags = (a.flags & ~kActorSecondSide) | (side != 0 ? kActorSecondSide : 0);
  arena_node_set_texture_overrides(st.tpage_x, st.clut_y);
  a.opponent = st.opponent;

  FighterFile& f = folded<FighterFile>(file);
  // The delta must be taken before the base is overwritten. With the base updated, relocating the
  // same file again at this address would add 0 to these words.
  const u32 delta = file - f.base;
  f.base = file;
  // These words are relocated unconditionally. The images and anims words are left out because 0
  // there means the file has none, and adding the delta would hide that.
  u32* const always[] = {&f.parts,      &f.models,     &f.header, &f.anim_params,
                         &f.move_slots, &f.hud_images, &f.spare};
  for (u32* w : always) relocate(*w, delta);
  if (f.images != 0) {
    relocate(f.images, delta);
    // An override page of -1 fails this test, and the images are then loaded with no override
    // values passed.
    if (at<s16>(kOverrideTpageX) >= 1) {
      model_load_image_list(f.images, 1, static_cast<u16>(at<s16>(kOverrideTpageX)),
                            static_cast<u16>(at<s16>(kOverrideTpageY)), 1,
                            static_cast<u16>(at<s16>(kOverrideClutX)),
                            static_cast<u16>(at<s16>(kOverrideClutY)));
    } else {
      model_load_image_list(f.images, 0, 0, 0, 0, 0, 0);
    }
  }
  if (f.anims != 0) {
    relocate(f.anims, delta);
    const u32 count = folded<u32>(f.anims);
    for (u32 i = 0; i < count; i++) {
      qel_loop_poll();
      u32& anim = folded<u32>(f.anims + 4 + 4 * i);
      // A zero entry is an empty slot and must stay 0, as build_players tests for it.
      if (anim != 0) relocate(anim, delta);
    }
  }
  model_relocate_group(f.models);

  const u32 part_count = folded<u32>(f.parts);
  heap_set_next_class(kClassPartNodes);
  const u32 nodes = heap_alloc(part_count * 4, 0);
  heap_set_next_class(kClassSkeleton);
  const u32 skeleton = heap_alloc(sizeof(Skeleton), 0);
  Skeleton& sk = folded<Skeleton>(skeleton);
  sk.scale[0] = sk.scale[1] = sk.scale[2] = kUnitScale;
  sk.parts = 0;
  sk.players = 0;
  const u32 root = arena_node_alloc();
  node_at(root).data = skeleton;
  node_at(root).type = kNodeSkeleton;
  sk.parts = nodes;
  sk.part_count = static_cast<s16>(part_count);
  // The part table starts after the count word.
  sk.part_table = f.parts + 4;

  build_parts(f, root, nodes);
  if (f.anims != 0) build_players(f, sk, nodes);

  // The skeleton root is placed under one more node. a.node must be the root itself, since the
  // part lookups read its data as the Skeleton.
  a.object = arena_node_alloc();
  arena_node_add_child(a.object, root);
  a.node = root;

  // The word at kSelectRosterRules is the address of an array of move lists indexed by model id,
  // so it must be set before a fighter is initialised.
  a.moves = at<u32>(kSelectRosterRules) + a.model_id * sizeof(MoveList);
  a.kind = 0;
  for (const KindOf& k : kKinds) {
    if (k.model_id == a.model_id) a.kind = k.kind;
  }
  if (a.model_id == kExtraPartModelId) add_extra_part(nodes);
  a.sounds = game_globals::arena_sound_default_command_sounds;
  for (const SoundsOf& s : kSounds) {
    if (s.model_id == a.model_id) a.sounds = s.table;
  }

  const SceneHeader& h = folded<SceneHeader>(f.header);
  a.header = f.header;
  a.unk7C = f.anim_params;
  a.move_slots = f.move_slots;
  // The table right behind the scene header is the one arena_frame_event_run indexes by animation
  // number to find an event list.
  a.unk900 = f.header + sizeof(SceneHeader);
  // Despite the name, arena_actor_apply_part_visibility hides the parts in this list.
  a.visible = f.header + static_cast<u32>(h.unk30);
  a.visible_count = h.unkE;
  a.colour[0] = h.unk10[0];
  a.colour[1] = h.unk10[1];
  a.colour[2] = h.unk10[2];
  count_moves(a);

  upload_hud(rect, f.hud_images, side & 1);
}

}  // extern "C"
