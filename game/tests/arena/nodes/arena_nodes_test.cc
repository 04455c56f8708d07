// The scene graph's nodes: a new node, child links and the links refused, the texture overrides
// and the model node's packets, and freeing a tree with every record its nodes own.
#include <algorithm>

#include "arena_nodes_fixture.h"

namespace arena_nodes_test {
namespace {

TEST_F(ArenaNodes, ANewNodeIsAnIdentityPlainNodeWithNoLinks) {
  const u32 n = run(kNodeAlloc);
  ASSERT_EQ(log(), (std::vector<Logged>{{kAlloc, {8, node::kSize, n}}}));
  for (u32 offset :
       {node::kType, node::kData, node::kCallback, node::kParent, node::kNext, node::kChild}) {
    EXPECT_EQ(word(n + offset), 0u) << offset;
  }
  for (u32 v : {node::kOffset, node::kAngles}) {
    for (u32 k = 0; k < 3; k++) EXPECT_EQ(half(n + v + 2 * k), 0) << v;
  }
  for (u32 k = 0; k < 3; k++) EXPECT_EQ(word(n + node::kPosition + 4 * k), 0u);
  for (u32 m : {node::kView, node::kWorld, node::kLightRotation}) {
    for (u32 k = 0; k < 8; k++) EXPECT_EQ(word(n + m + 4 * k), word(kIdentityMatrix + 4 * k)) << m;
  }
  // The pads and the last word are left as they were.
  EXPECT_EQ(half(n + node::kOffset + 6), static_cast<s16>(0xABAB));
  EXPECT_EQ(word(n + node::kPosition + 12), 0xABABABABu);
  EXPECT_EQ(half(n + node::kAngles + 6), static_cast<s16>(0xABAB));
  EXPECT_EQ(word(n + 152), 0xABABABABu);
}

TEST_F(ArenaNodes, ChildrenAreAppendedInOrderAndAChildBringsItsChain) {
  const u32 parent = run(kNodeAlloc);
  std::vector<u32> kids;
  for (int k = 0; k < 3; k++) kids.push_back(run(kNodeAlloc));
  for (u32 kid : kids) run(kAddChild, parent, kid);
  EXPECT_EQ(word(parent + node::kChild), kids[0]);
  EXPECT_EQ(word(kids[0] + node::kNext), kids[1]);
  EXPECT_EQ(word(kids[1] + node::kNext), kids[2]);
  EXPECT_EQ(word(kids[2] + node::kNext), 0u);
  for (u32 kid : kids) EXPECT_EQ(word(kid + node::kParent), parent);
  // A child heading a chain of two brings both; only the head's parent is set.
  const u32 head = run(kNodeAlloc), tail = run(kNodeAlloc);
  set(head + node::kNext, tail);
  run(kAddChild, parent, head);
  EXPECT_EQ(word(kids[2] + node::kNext), head);
  EXPECT_EQ(word(head + node::kNext), tail);
  EXPECT_EQ(word(head + node::kParent), parent);
  EXPECT_EQ(word(tail + node::kParent), 0u);
}

// A link that would close the parent's list into a loop is refused: the list, and the refused
// node's parent, stay as they were.
TEST_F(ArenaNodes, AChildTheListAlreadyHoldsOrLeadsIntoIsRefused) {
  struct Case {
    const char* name;
    u32 added;       // of the two children, or 2: a node whose next is the child given below
    u32 leads_into;  // the child that node's next names
  };
  for (const Case c :
       {Case{"the first child again", 0, 0}, Case{"the last child again", 1, 0},
        Case{"a node leading to the first", 2, 0}, Case{"a node leading to the last", 2, 1}}) {
    SCOPED_TRACE(c.name);
    const u32 parent = run(kNodeAlloc), first = run(kNodeAlloc), last = run(kNodeAlloc);
    run(kAddChild, parent, first);
    run(kAddChild, parent, last);
    const u32 kids[] = {first, last};
    const u32 added = c.added < 2 ? kids[c.added] : run(kNodeAlloc);
    if (c.added == 2) set(added + node::kNext, kids[c.leads_into]);
    const u32 parent_before = word(added + node::kParent);
    run(kAddChild, parent, added);
    EXPECT_EQ(word(parent + node::kChild), first);
    EXPECT_EQ(word(first + node::kNext), last);
    EXPECT_EQ(word(last + node::kNext), 0u);
    EXPECT_EQ(word(added + node::kParent), parent_before);
  }
}

TEST_F(ArenaNodes, TheSettersSetTheKindAndItsData) {
  const u32 n = run(kNodeAlloc);
  run(kSetModel, n, 0x80123450);
  EXPECT_EQ(word(n + node::kType), 1u);
  EXPECT_EQ(word(n + node::kData), 0x80123450u);
  run(kSetLight, n, 0x80123460);
  EXPECT_EQ(word(n + node::kType), 6u);
  EXPECT_EQ(word(n + node::kData), 0x80123460u);
}

class ModelNodes : public ArenaNodes {
 protected:
  static constexpr u32 kSprite = 0x80080000;
  static constexpr u32 kPacketSize = 96;
  void SetUp() override {
    ArenaNodes::SetUp();
    set(kSprite + 52, kPacketSize);  // SpriteModel.packet_size
  }
};

TEST_F(ModelNodes, ANewModelDataHoldsItsDefaults) {
  const u32 md = run(kAllocModel);
  EXPECT_EQ(log(), (std::vector<Logged>{{kAlloc, {1, 32, md}}}));
  const std::vector<u32> words = {0, 1, 0, 0, 0, 0};
  for (u32 k = 0; k < words.size(); k++) EXPECT_EQ(word(md + 4 * k), words[k]) << k;
  EXPECT_EQ(word(md + 24) & 0xFFFFFF, 0x404040u);
  EXPECT_EQ(word(md + 24) >> 24, 0xABu) << "byte 27 not set";
  EXPECT_EQ(word(md + 28), 0u);
}

TEST_F(ModelNodes, InitBuildsOnceAndCopiesIntoTheSecondBuffer) {
  const u32 md = run(kAllocModel);
  set_half(kOverrides, -1);
  set_half(kOverrides + 8, -1);
  set(kTpageOverride, 0x1234);
  set(kTpageOverrideMode, 1);
  clear_log();
  run(kInitModel, md, kSprite);
  const u32 first = word(md + 8);
  EXPECT_EQ(word(md + 12), first + kPacketSize);
  EXPECT_EQ(word(md + 16), kMorphState);
  EXPECT_EQ(word(md + 20), kSprite);
  EXPECT_EQ(word(md) & 2, 2u);
  for (u32 k = 0; k < kPacketSize; k += 4) {
    EXPECT_EQ(word(first + kPacketSize + k), word(first + k)) << k;
    EXPECT_EQ(word(first + k), 0x5EED0000 + k);
  }
  EXPECT_EQ(word(first + 2 * kPacketSize), 0xABABABABu) << "nothing past the second buffer";
  const auto got = log();
  EXPECT_EQ(std::count(got.begin(), got.end(), Logged{kBuildPackets, {kSprite, first, 2}}), 1);
  EXPECT_EQ(got.front(), (Logged{kStartMorph, {kSprite, 1}}));
  // No override asked for: the model system's stay as they were.
  EXPECT_EQ(word(kTpageOverride), 0x1234u);
  EXPECT_EQ(word(kTpageOverrideMode), 1u);
  EXPECT_TRUE(std::none_of(got.begin(), got.end(),
                           [](const Logged& l) { return l.call == kClutOverride; }));
}

TEST_F(ModelNodes, TheOverridesPlaceEachFightersPageAndPalette) {
  run(kSetOverrides, 896, 510);
  EXPECT_EQ(half(kOverrides), 896);
  EXPECT_EQ(half(kOverrides + 4), 0);
  EXPECT_EQ(half(kOverrides + 8), 0);
  EXPECT_EQ(half(kOverrides + 12), 510);
  const u32 md = run(kAllocModel);
  clear_log();
  run(kInitModel, md, kSprite);
  // A 4-bit page with semi-transparency mode 1 at (896, 0): the whole page word, mode 2.
  EXPECT_EQ(word(kTpageOverride), (1u << 5) | (896u >> 6));
  EXPECT_EQ(word(kTpageOverrideMode), 2u);
  const auto got = log();
  EXPECT_EQ(std::count(got.begin(), got.end(), Logged{kClutOverride, {0, 510}}), 1);
}

class Freeing : public ModelNodes {};

TEST_F(Freeing, ATreeWithSiblingsFreesEveryNodeAndWhatItOwns) {
  const u32 root = run(kNodeAlloc), sibling = run(kNodeAlloc);
  set(root + node::kNext, sibling);
  // Under the root: a model node and a light; the sibling is an instance with a shadow.
  const u32 model = run(kNodeAlloc), md = run(kAllocModel);
  run(kInitModel, md, kSprite);
  run(kSetModel, model, md);
  run(kAddChild, root, model);
  const u32 light = run(kNodeAlloc), light_data = 0x80070000;
  run(kSetLight, light, light_data);
  run(kAddChild, root, light);
  const u32 instance_data = 0x80070100, shadow = 0x80070200;
  set(sibling + node::kType, 5);
  set(sibling + node::kData, instance_data);
  set(instance_data + 12, shadow);
  set(shadow + 8, 0x80070300);   // projected
  set(shadow + 16, 0x80070400);  // packets
  clear_log();
  run(kFreeTree, root);
  const u32 packets = word(md + 8);
  // A node's children and later siblings go before it: the light, then the model node.
  EXPECT_EQ(log(), (std::vector<Logged>{
                       {kFree, {light_data}},
                       {kFree, {light}},
                       {kDelayFree, {packets, 2}},
                       {kFreeOwnedBlock, {kSprite}},
                       {kFree, {md}},
                       {kFree, {model}},
                       {kFree, {0x80070300}},
                       {kDelayFree, {0x80070400, 2}},
                       {kFree, {shadow}},
                       {kFree, {instance_data}},
                       {kFree, {sibling}},
                       {kFree, {root}},
                   }));
  clear_log();
  run(kFreeTree, 0);
  EXPECT_TRUE(log().empty());
}

TEST_F(Freeing, ASkeletonFreesItsKeyBlocksUnlessTheyAreShared) {
  for (const u32 shared : {0u, 1u}) {
    set(kPlayersShareKeys, shared);
    const u32 root = run(kNodeAlloc), skeleton = 0x80070000, parts = 0x80070100;
    const u32 players = 0x80070200;
    set(root + node::kType, 2);
    set(root + node::kData, skeleton);
    set(skeleton, 3u << 16 | 2);  // two parts, three players
    set(skeleton + 4, parts);
    set(skeleton + 8, players);
    // Players 0 and 2 have animations; player 1 has none.
    for (u32 k = 0; k < 3; k++) {
      set(players + 20 * k, k == 1 ? 0 : 0x80060000 + k);
      set(players + 20 * k + 4, 0x80071000 + 0x100 * k);
    }
    clear_log();
    run(kFreeTree, root);
    std::vector<u32> expected = {parts};
    if (!shared) expected.insert(expected.end(), {0x80071200, 0x80071000});
    expected.insert(expected.end(), {players, skeleton, root});
    EXPECT_EQ(freed(), expected) << shared;
  }
}

}  // namespace
}  // namespace arena_nodes_test
