// A fighter's set-up from the kit's fighter files: the file relocated from its stored base, the
// hierarchy of its parts with their models, the animation players aimed at the parts' fields,
// the record's constants, the move counts and the HUD images with side 0's face mirrored.
#include <algorithm>
#include <map>

#include "arena/global_addresses.h"
#include "arena_nodes_fixture.h"
#include "qel_testkit/arena/fighter_files.h"

namespace arena_nodes_test {
namespace arena_fighter_setup_test {
namespace {

namespace kit = qel_testkit::arena;
using u8 = std::uint8_t;

// Actor fields.
constexpr u32 kFirstActor = game_globals::arena_first_actor,
              kSecondActor = game_globals::arena_second_actor;
constexpr u32 kNode = 0x5C, kObject = 0x60, kAnimParams = 0x7C, kMoveSlots = 0x80, kFlags = 0xD0,
              kOpponent = 0xD8, kHeader = 0x8FC, kEvents = 0x900, kVisible = 0x904,
              kVisibleCount = 0x908, kModelId = 0x909, kKind = 0x90A, kMoveCount = 0x911,
              kPartsB = 0x912, kColour = 0x15D4, kMoves = 0x1600, kSounds = 0x1664;
// Set-up must leave this bit set on side 1 and clear on side 0. load() seeds it the other way
// round for each side, so a routine that never touches the bit fails on both.
constexpr u32 kSecondSide = 1u << 27;
// kRosterRules holds a pointer to the table, not the table itself. The table has one 32-byte entry
// per model id.
constexpr u32 kRosterRules = game_globals::arena_select_roster_rules, kRoster = 0x80058000;
constexpr u32 kExtraPartModel = game_globals::arena_actor_extra_part_model;
constexpr u32 kDefaultSounds = game_globals::arena_sound_default_command_sounds;
// The two addresses differ on purpose, so that relocation shows: a stored pointer of 0x80030010
// has to read 0x80060010 once the file is set up at kFile.
constexpr u32 kFile = 0x80060000, kStoredBase = 0x80030000;
// Skeleton and player fields.
constexpr u32 kSkParts = 4, kSkPlayers = 8, kSkScale = 16, kSkPartTable = 24;
constexpr u32 kPlayerBytes = 20;

class FighterSetup : public ArenaNodes {
 protected:
  void SetUp() override {
    ArenaNodes::SetUp();
    set(kRosterRules, kRoster);
    // Model ids up to 48 are used, hence 49 entries. Zeroed strengths mean that no move slot
    // counts until a test writes some.
    for (u32 k = 0; k < 49 * 32; k += 4) set(kRoster + k, 0);
    for (u32 k = 0; k < 56; k += 4) set(kExtraPartModel + k, 0);
    set(kExtraPartModel + 36, 64);  // its packet size
  }
  // Lays the file out for `base`, writes it at kFile and sets the fighter up.
  kit::FighterLayout load(const kit::Fighter& f, u32 actor, u32 model_id, u32 side,
                          u32 base = kStoredBase) {
    // The layout gives offsets from the start of the file, so tests add kFile to them. Its bytes
    // hold pointers made for `base`.
    kit::FighterLayout l = kit::build_fighter_file(f, base);
    set_bytes(kFile, l.bytes);
    // The entry takes only actor, file and side, so the model id must be in the record before the
    // run.
    module.memory().base()[actor + kModelId] = static_cast<std::uint8_t>(model_id);
    set(actor + kFlags, side == 0 ? kSecondSide | 1 : 1);
    // Drops what earlier loads logged, so calls() sees this set-up alone. The heap double is not
    // rewound, and a second load in the same test gets fresh blocks.
    clear_log();
    run(kInitFromFile, actor, kFile, side);
    return l;
  }
  // Follows actor, root node, skeleton and part table to the node of part k, in the file's order.
  // It needs a finished set-up and checks no bounds.
  u32 part(u32 actor, u32 k) {
    return word(word(word(word(actor + kNode) + node::kData) + kSkParts) + 4 * k);
  }
  // Keeps the order of the log, so comparing a result with a list also checks the order and number
  // of the calls.
  std::vector<Logged> calls(Call c) {
    std::vector<Logged> out;
    for (const Logged& l : log()) {
      if (l.call == c) out.push_back(l);
    }
    return out;
  }
  // The cap of 64 ends the walk if a faulty link closes the list into a loop, so the test fails
  // instead of hanging.
  std::vector<u32> children(u32 n) {
    std::vector<u32> out;
    for (u32 c = word(n + node::kChild); c != 0 && out.size() < 64; c = word(c + node::kNext))
      out.push_back(c);
    return out;
  }
};

TEST_F(FighterSetup, TheFileBecomesATreeOfItsPartsWithTheirModelsAndTheRecordsConstants) {
  kit::Fighter f = kit::kit_fighter(5, 7);
  f.scene.hidden = {4, 1};
  f.scene.colour = {11, 22, 33};
  const kit::FighterLayout l = load(f, kSecondActor, 5, 1);
  // Every pointer of the header moved from the stored base to the file.
  const u32 expected[10] = {l.parts,       l.models,     l.anims, l.images, l.header,
                            l.anim_params, l.move_slots, 0,       l.hud,    l.spare};
  // Entry 7 has offset 0, so that word must read kFile itself and not null.
  for (u32 k = 0; k < 10; k++) EXPECT_EQ(word(kFile + 4 * k), kFile + expected[k]) << k;
  EXPECT_EQ(word(kFile + l.anims + 4), kFile + l.animations[0]);
  // Moving a null by the same distance would give 0x30000, which later code would take for a real
  // animation.
  EXPECT_EQ(word(kFile + l.anims + 8), 0u) << "an empty animation stays null";
  EXPECT_EQ(calls(kRelocateGroup), (std::vector<Logged>{{kRelocateGroup, {kFile + l.models}}}));
  // Side 1's textures: pages from x 896, palettes on row 510.
  EXPECT_EQ(calls(kLoadImageList),
            (std::vector<Logged>{{kLoadImageList, {kFile + l.images, 1, 896, 0, 1, 0, 510}}}));

  const u32 root = word(kSecondActor + kNode);
  const u32 sk = word(root + node::kData);
  EXPECT_EQ(word(root + node::kType), 2u);
  EXPECT_EQ(half(sk), 7);
  // The skeleton points into the file's own part records, just past a 4-byte head, so the file has
  // to stay in memory as long as the fighter.
  EXPECT_EQ(word(sk + kSkPartTable), kFile + l.parts + 4);
  // 4096 stands for 1.0, as on the diagonal of the identity matrix, so the fighter starts unscaled
  // on all three axes.
  for (u32 k = 0; k < 3; k++) EXPECT_EQ(half(sk + kSkScale + 2 * k), 4096);
  const u32 object = word(kSecondActor + kObject);
  EXPECT_EQ(children(object), std::vector<u32>{root});
  EXPECT_EQ(word(object + node::kType), 0u);

  // Each part: its parent's last child in table order, its model built from the group.
  std::map<u32, std::vector<u32>> expected_children;
  std::vector<u32> built;
  // Walking the parts in table order fills each expected child list in the order the links should
  // have. A negative parent means the root.
  for (u32 k = 0; k < f.parts.size(); k++) {
    const kit::Part& p = f.parts[k];
    const u32 n = part(kSecondActor, k);
    expected_children[p.parent < 0 ? root : part(kSecondActor, static_cast<u32>(p.parent))]
        .push_back(n);
    EXPECT_EQ(word(n + node::kParent),
              p.parent < 0 ? root : part(kSecondActor, static_cast<u32>(p.parent)));
    for (u32 c = 0; c < 3; c++) {
      EXPECT_EQ(half(n + node::kAngles + 2 * c), p.angles[c]) << k;
      EXPECT_EQ(half(n + node::kOffset + 2 * c), p.offset[c]) << k;
    }
    if (p.model < 0) {
      EXPECT_EQ(word(n + node::kType), 0u) << "a part without a model is plain";
      EXPECT_EQ(word(n + node::kData), 0u);
      continue;
    }
    EXPECT_EQ(word(n + node::kType), 1u) << k;
    // The group has a 16-byte head and then 56 bytes per model, so model 2 lies 16 + 112 = 128
    // bytes into it.
    const u32 model = kFile + l.models + 16 + 56 * static_cast<u32>(p.model);
    EXPECT_EQ(word(word(n + node::kData) + 20), model) << k;
    built.push_back(model);
  }
  // Whole lists are compared, so a stray or reordered child fails. Parts without expected children
  // have no entry here and are not checked.
  for (const auto& [parent, kids] : expected_children) EXPECT_EQ(children(parent), kids);
  std::vector<u32> packets_built;
  for (const Logged& c : calls(kBuildPackets)) packets_built.push_back(c.words[0]);
  // Equal lists mean one packet build for each part with a model, in table order, and none for
  // plain parts.
  EXPECT_EQ(packets_built, built);

  // The record's constants from the file.
  EXPECT_EQ(word(kSecondActor + kFlags), 1u | kSecondSide);
  EXPECT_EQ(word(kSecondActor + kOpponent), kFirstActor);
  EXPECT_EQ(word(kSecondActor + kHeader), kFile + l.header);
  EXPECT_EQ(word(kSecondActor + kEvents), kFile + l.header + 52);
  EXPECT_EQ(word(kSecondActor + kAnimParams), kFile + l.anim_params);
  EXPECT_EQ(word(kSecondActor + kMoveSlots), kFile + l.move_slots);
  EXPECT_EQ(word(kSecondActor + kVisible), kFile + l.header + 52 + 4);
  EXPECT_EQ(module.memory().base()[kSecondActor + kVisibleCount], 2);
  for (u32 k = 0; k < 3; k++)
    EXPECT_EQ(module.memory().base()[kSecondActor + kColour + k], 11 * (k + 1));
  EXPECT_EQ(word(kSecondActor + kMoves), kRoster + 5 * 32);
  EXPECT_EQ(word(kSecondActor + kSounds), kDefaultSounds);
  // The four overrides are halves spaced 4 bytes apart: page x and y, then palette x and y. They
  // are still set to side 1's place after set-up.
  for (u32 k = 0; k < 4; k++)
    EXPECT_EQ(half(game_globals::arena_node_override_tpage_x + 4 * k),
              (std::array<s16, 4>{896, 0, 0, 510}[k]));
}

TEST_F(FighterSetup, PlayersAimAtThePartsFieldsAndStepThem) {
  kit::Fighter f = kit::kit_fighter(2, 3);
  kit::Animation a;
  a.end_frame = 4;
  // Kinds 3 to 8 choose a field, bit 7 ignored; kind 9 gets no target.
  a.settings = {{kit::kOffsetZ, 0, 700}, {kit::kAngleZ | 0x80, 2, 3000}, {9, 1, 55}};
  a.tracks = {{kit::kAngleY, 1, {0x05, 0x05, 0x05, 0x05}},
              {kit::kOffsetX | 0x80, 2, {0xC1, 0xFF, 0x82}}};
  // The table has two entries and the first is empty, so player 0 has no animation and player 1
  // plays `a`.
  f.animations = std::vector<std::optional<kit::Animation>>{std::nullopt, a};
  const kit::FighterLayout l = load(f, kFirstActor, 2, 0);
  const u32 sk = word(word(kFirstActor + kNode) + node::kData);
  EXPECT_EQ(half(sk + 2), 2);
  const u32 players = word(sk + kSkPlayers);
  EXPECT_EQ(word(players), 0u) << "an empty animation's player";
  const u32 p = players + kPlayerBytes;
  const u32 anim = kFile + l.animations[1];
  EXPECT_EQ(word(p), anim);
  const u32 settings = word(p + 4), tracks = word(p + 8);
  // Settings and tracks share one block: three settings of 8 bytes put the first track at byte 24.
  // Freeing the player's second word therefore gives both back.
  EXPECT_EQ(tracks, settings + 3 * 8);
  struct Want {
    u32 target;
    s16 value, angle;
  };
  // Offset z is 4 bytes into its vector. The angle mark is 1 for angles and 0 for offsets, and the
  // entry of kind 9 keeps its value 55 with a null target.
  const Want want_settings[] = {{part(kFirstActor, 0) + node::kOffset + 4, 700, 0},
                                {part(kFirstActor, 2) + node::kAngles + 4, 3000, 1},
                                {0, 55, 0}};
  for (u32 k = 0; k < 3; k++) {
    EXPECT_EQ(word(settings + 8 * k), want_settings[k].target) << k;
    EXPECT_EQ(half(settings + 8 * k + 4), want_settings[k].value) << k;
    EXPECT_EQ(half(settings + 8 * k + 6), want_settings[k].angle) << k;
  }
  // The keys follow an 8-byte head and one word for each of the 3 settings and 2 tracks, so they
  // begin at byte 28. The first stream is 4 bytes long, which puts the second at byte 32.
  const u32 first_keys = anim + 8 + 4 * 5;
  const Want want_tracks[] = {{part(kFirstActor, 1) + node::kAngles + 2, 0, 1},
                              {part(kFirstActor, 2) + node::kOffset, 0, 0}};
  // Both pointers of a track begin at the start of its keys. The value in want_tracks is only a
  // filler and is not compared.
  for (u32 k = 0; k < 2; k++) {
    const u32 t = tracks + 20 * k;
    EXPECT_EQ(word(t), first_keys + 4 * k) << k;
    EXPECT_EQ(word(t + 4), first_keys + 4 * k) << k;
    EXPECT_EQ(word(t + 8), want_tracks[k].target) << k;
    EXPECT_EQ(half(t + 18), want_tracks[k].angle) << k;
  }
  // The players drive the nodes: two frames without a blend.
  EXPECT_EQ(run(kStep, p, 2, 0), 0u);
  EXPECT_EQ(half(part(kFirstActor, 0) + node::kOffset + 4), 700);
  EXPECT_EQ(half(part(kFirstActor, 2) + node::kAngles + 4), 3000);
  // Two keys of 5 add up to 10.
  EXPECT_EQ(half(part(kFirstActor, 1) + node::kAngles + 2), 10);
  EXPECT_EQ(half(part(kFirstActor, 2) + node::kOffset), -126);
}

TEST_F(FighterSetup, SideZerosFaceIsMirroredAndSideOnesNot) {
  const kit::Fighter f = kit::kit_fighter(4, 2);
  for (const u32 side : {0u, 1u}) {
    const u32 actor = side == 0 ? kFirstActor : kSecondActor;
    const kit::FighterLayout l = load(f, actor, 4, side);
    const u32 hud = kFile + l.hud;
    const std::vector<Logged> uploads = calls(kLoadImage);
    ASSERT_EQ(uploads.size(), 3u);
    // Rectangles are logged as x | y << 16 and w | h << 16. This one is 256 by 1 with two bytes
    // per unit, so it takes 512 bytes and the face starts at hud + 512.
    EXPECT_EQ(uploads[0].words, (std::vector<u32>{(502 + side) << 16, 1 << 16 | 256, hud}));
    EXPECT_EQ(uploads[2].words,
              (std::vector<u32>{(256 + 8 * side) << 16 | 928, 8 << 16 | 16, hud + 512 + 484}));
    EXPECT_EQ(uploads[1].words[0], 256u << 16 | (896 + 16 * side));
    // The face is 22 by 22 pixels of one byte. Video memory counts 16-bit units, so its width is
    // 11, and its 484 bytes explain where the third image starts.
    EXPECT_EQ(uploads[1].words[1], 22u << 16 | 11);
    const u32 face = uploads[1].words[2];
    if (side == 1) {
      EXPECT_EQ(face, hud + 512);
      continue;
    }
    // Column 0 must hold the file's column 21. The copy can still be read here because the heap
    // double never reuses or wipes a block.
    for (u32 y = 0; y < 22; y++)
      for (u32 x = 0; x < 22; x++)
        ASSERT_EQ(module.memory().base()[face + 22 * y + x], f.hud.face[22 * y + 21 - x])
            << x << "," << y;
    // LoadImage only queues the transfer, so the mirrored copy has to outlive the call and is
    // given back a frame later.
    EXPECT_EQ(calls(kDelayFree), (std::vector<Logged>{{kDelayFree, {face, 1}}}));
    EXPECT_EQ(word(actor + kOpponent), kSecondActor);
    EXPECT_EQ(word(actor + kFlags), 1u) << "bit 27 cleared for side 0";
    EXPECT_EQ(calls(kLoadImageList),
              (std::vector<Logged>{{kLoadImageList, {kFile + l.images, 1, 960, 0, 1, 0, 511}}}));
  }
}

TEST_F(FighterSetup, ModelThirteenCarriesTheExtraPartOnPartTwelveAndHidesPartThirteen) {
  const kit::Fighter f = kit::kit_fighter(13, 15);
  load(f, kFirstActor, 13, 0);
  const u32 twelve = part(kFirstActor, 12);
  const std::vector<u32> kids = children(twelve);
  ASSERT_FALSE(kids.empty());
  // The extra part is linked after the children that the file gives part 12, so it is the last
  // one. The check above is needed because back() on an empty list is undefined.
  const u32 extra = kids.back();
  EXPECT_EQ(word(extra + node::kType), 1u);
  EXPECT_EQ(word(word(extra + node::kData) + 20), kExtraPartModel);
  EXPECT_EQ(half(extra + node::kAngles), 0);
  // A full turn is 4096, so 3072 is 270 degrees and 1024 is 90.
  EXPECT_EQ(half(extra + node::kAngles + 2), 3072);
  EXPECT_EQ(half(extra + node::kAngles + 4), 1024);
  // Built without overrides, which stay off.
  EXPECT_EQ(half(game_globals::arena_node_override_tpage_x), -1);
  EXPECT_EQ(half(game_globals::arena_node_override_clut_x), -1);
  // A part without a model has null data, and the visibility check below would then read from
  // address 0.
  ASSERT_EQ(f.parts[13].model >= 0, true);
  // Set-up does not stand in for this step, so it is run here. Bit 0 of the model data's first
  // word marks a hidden part.
  run(kPartVisibility, kFirstActor);
  EXPECT_EQ(word(word(part(kFirstActor, 13) + node::kData)) & 1, 1u);
  EXPECT_EQ(word(word(part(kFirstActor, 12) + node::kData)) & 1, 0u);
}

TEST_F(FighterSetup, KindsAndCommandSoundsByModel) {
  struct Case {
    u32 model;
    u8 kind;
    u32 sounds;
  };
  // One file serves all the cases, since the model id comes from the actor record.
  const kit::Fighter f = kit::kit_fighter(0, 2);
  for (const Case& c :
       {Case{0, 0, kDefaultSounds}, Case{3, 4, kDefaultSounds},
        Case{9, 0, game_globals::arena_sound_model9_command_sounds},
        Case{27, 4, game_globals::arena_sound_model27_command_sounds},
        Case{29, 0, game_globals::arena_sound_model29_command_sounds},
        Case{36, 3, game_globals::arena_sound_model36_command_sounds}, Case{37, 3, kDefaultSounds},
        Case{38, 2, kDefaultSounds}, Case{42, 4, kDefaultSounds}, Case{48, 0, kDefaultSounds}}) {
    // No case expects 0x77, so a kind left unwritten shows. Without it model 37 could pass on the
    // 3 left by model 36.
    module.memory().base()[kSecondActor + kKind] = 0x77;
    load(f, kSecondActor, c.model, 1);
    EXPECT_EQ(module.memory().base()[kSecondActor + kKind], c.kind) << c.model;
    EXPECT_EQ(word(kSecondActor + kSounds), c.sounds) << c.model;
    EXPECT_EQ(word(kSecondActor + kMoves), kRoster + 32 * c.model) << c.model;
  }
}

TEST_F(FighterSetup, MoveCountsTakeSlotIByTheStrengthOfComboStateIPlusOne) {
  kit::Fighter f = kit::kit_fighter(6, 2);
  constexpr u32 kModel = 6;
  // Strengths (bytes 10 to 23 of the entry) and the slots' flag bytes.
  const u8 strength[14] = {50, 0, 20, 0, 10, 10, 0, 0, 0, 0, 0, 0, 0, 90};
  const u8 flag[14] = {1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (u32 i = 0; i < 14; i++) {
    // A slot counts only if its strength is not zero: slots 0, 2, 4, 5 and 13. Its flag byte then
    // picks the counter, nonzero for the first and zero for the second.
    module.memory().base()[kRoster + 32 * kModel + 10 + i] = strength[i];
    f.move_slots[i].byte3 = flag[i];
  }
  f.move_slots.push_back({0, 0, 0, 9});                     // slot 14 is never looked at
  module.memory().base()[kRoster + 32 * kModel + 24] = 99;  // the special strength neither
  load(f, kFirstActor, kModel, 0);
  EXPECT_EQ(module.memory().base()[kFirstActor + kMoveCount], 2);  // slots 0 and 4
  EXPECT_EQ(module.memory().base()[kFirstActor + kPartsB], 3);     // slots 2, 5 and 13
}

TEST_F(FighterSetup, AFileAtItsStoredBaseMovesByNothing) {
  const kit::Fighter f = kit::kit_fighter(1, 4);
  const kit::FighterLayout l = load(f, kFirstActor, 1, 0, kFile);
  // The distance is 0, so the whole file must come out word for word as built. The words are put
  // together low byte first, as the module stores them.
  for (u32 k = 0; k < l.bytes.size(); k += 4) {
    const u32 w = static_cast<u32>(l.bytes[k] | l.bytes[k + 1] << 8 | l.bytes[k + 2] << 16 |
                                   l.bytes[k + 3] << 24);
    ASSERT_EQ(word(kFile + k), w) << "byte " << k;
  }
  EXPECT_EQ(word(kFirstActor + kHeader), kFile + l.header);
}

TEST_F(FighterSetup, AFileWithoutAnimationsOrImagesLeavesThePlayersAndTexturesAlone) {
  kit::Fighter f = kit::kit_fighter(7, 3);
  // This drops the whole animation table, unlike an empty entry within one, so the header's own
  // pointer is null.
  f.animations.reset();
  f.images.reset();
  const kit::FighterLayout l = load(f, kSecondActor, 7, 1);
  EXPECT_EQ(word(kFile + 8), 0u);
  EXPECT_EQ(word(kFile + 12), 0u);
  EXPECT_TRUE(calls(kLoadImageList).empty());
  const u32 sk = word(word(kSecondActor + kNode) + node::kData);
  EXPECT_EQ(word(sk + kSkPlayers), 0u);
  // The null words before it must not stop the relocation of the rest of the header.
  EXPECT_EQ(word(kFile + 16), kFile + l.header);
}

TEST_F(FighterSetup, APartPointOfVertexZeroIsThePartsOrigin) {
  kit::Fighter f = kit::kit_fighter(3, 2);
  const kit::FighterLayout l = load(f, kFirstActor, 3, 0);
  const u32 n = part(kFirstActor, 1);
  ASSERT_EQ(word(n + node::kType), 1u);
  // The group's relocation is a double here: the model's vertex pointer moved by hand.
  const u32 model = word(word(n + node::kData) + 20);
  set(model + 8, word(model + 8) + kFile + l.models);
  // The part's matrix left as the identity, moved to (100, 200, 300); the fighter at 1000.
  set(n + node::kWorld + 20, 100);
  set(n + node::kWorld + 24, 200);
  set(n + node::kWorld + 28, 300);
  set(kFirstActor, 1000);
  set(kFirstActor + 4, 0);
  set(kFirstActor + 8, 0);
  constexpr u32 kOut = 0x80057200;
  run(kPartPoint, kFirstActor, 1u << 16 | 0, kOut);
  // The part's 100 plus the fighter's 1000. Vertex 0 adds nothing of its own.
  EXPECT_EQ(word(kOut), 1100u);
  EXPECT_EQ(word(kOut + 4), 200u);
  // Vertex 1 is the model's first vertex: (-h, -h, -h) of the part's box.
  const s16 h = f.models[static_cast<u32>(f.parts[1].model)].vertices[0].x;
  run(kPartPoint, kFirstActor, 1u << 16 | 1, kOut);
  EXPECT_EQ(static_cast<std::int32_t>(word(kOut)), 1100 + h);
}

}  // namespace
}  // namespace arena_fighter_setup_test
}  // namespace arena_nodes_test
