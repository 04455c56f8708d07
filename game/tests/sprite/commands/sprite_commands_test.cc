// The generic script commands, one row per opcode that has an effect and a sample of those
// without: the sprite's state and the operands before, the state after. Every byte of the
// sprite, its renderer, group entries, part, sequencer and variables that a row does not name
// must stay as it was. Some rows run through the tick's indirect command 0xC8, whose operand
// is a variable; the counted loop of 0xB4 and 0xE4 runs its body the pushed count plus once.
#include <functional>

#include "sprite_commands_fixture.h"

namespace sprite_commands_test {
namespace sprite_commands_test_unit {
namespace {

// The scratch areas start 0x100 bytes apart, so the 32 variable bytes at 0x80037200 end well
// before the sequencer at 0x80037300. A longer script or operand list has to stay within its own
// 0x100 bytes, or it would change data that a row compares or reads.
constexpr u32 kOperands = 0x80037000;
constexpr u32 kScript = 0x80037100;
constexpr u32 kVariables = 0x80037200;  // the sprite's variable area, `frames`
constexpr u32 kSequencer = 0x80037300;
constexpr u32 kAlternate = 0x80037400;  // an alternate resource's header words
constexpr u32 kVoice = 0x80037500;      // a SpriteVoice with `bank` 3
// The snapshot covers just this many bytes of the variable area, so a row's variables and its
// indirect operands have to lie at index 31 or below to be compared.
constexpr u32 kVariableCount = 32;

// Sprites are made anew for each row, so a table cannot hold their addresses. A field names its
// record here and gives an offset, and address_of adds the base once the row's sprite exists.
// Sequencer, variables and plain addresses are fixed.
enum class Of { kSprite, kRenderer, kEntries, kPart, kSequencer, kVariable, kAddress };
struct Field {
  Of of;
  u32 offset;
  u32 value;
  u32 width;
};
// The default widths differ: four bytes for the sprite, part, sequencer and plain addresses, two
// for the renderer and group entries, one for a variable. A narrower field needs its width spelled
// out, as in S(kDirection, 1024, 2); with the default, the two bytes behind it would be written or
// expected as zero too.
Field S(u32 offset, u32 value, u32 width = 4) { return {Of::kSprite, offset, value, width}; }
Field R(u32 offset, u32 value, u32 width = 2) { return {Of::kRenderer, offset, value, width}; }
Field E(u32 offset, u32 value, u32 width = 2) { return {Of::kEntries, offset, value, width}; }
Field P(u32 offset, u32 value, u32 width = 4) { return {Of::kPart, offset, value, width}; }
Field Q(u32 offset, u32 value, u32 width = 4) { return {Of::kSequencer, offset, value, width}; }
Field V(u32 index, u32 value) { return {Of::kVariable, index, value, 1}; }
Field A(u32 address, u32 value, u32 width = 4) { return {Of::kAddress, address, value, width}; }
// The cast to unsigned comes before the shift so that a negative place has a defined bit pattern:
// W(-88) is 0xFFA80000 and W(18) is 0x00120000.
constexpr u32 W(s32 whole) { return static_cast<u32>(whole) << 16; }  // a whole 16.16 position

// The order matters, because subject() uses the enumerator's value as an index into its list of
// kinds.
enum class Subject { kParts, kModel, kBare };  // kinds 0, 2 and 4: render kinds 1, 2 and 0
// A variable operand is one byte, so 0xFFFF cannot be mistaken for one.
constexpr u32 kDirect = 0xFFFF;                // the command runs alone, not through 0xC8

// Declared ahead because a hook takes the fixture by reference and Row, which holds hooks, is
// itself used by the fixture's methods.
class GenericCommands;
using Hook = std::function<void(GenericCommands&, u32 sprite)>;

// A row is a difference: `before` is laid over the baseline, and `after` has to list each field of
// the compared records that the command changes, since the rest must stay equal byte for byte. The
// members are filled by position, so a row with a hook also spells out its subject and kDirect.
struct Row {
  const char* name;
  u32 opcode;
  std::vector<u8> operands;
  std::vector<Field> before;
  std::vector<Field> after;
  Subject subject = Subject::kParts;
  u32 variable = kDirect;  // through 0xC8: the variable byte naming where the operands lie
  Hook setup = nullptr, check = nullptr;
};

// The base addresses of one sprite's records. An address of 0 means the sprite has no such record,
// and snapshot() then leaves it out.
struct Regions {
  u32 sprite, renderer, renderer_bytes, entries, part;
};

// The fixture behind the tables: check_row makes a sprite, brings it to the baseline, predicts the
// bytes after the command, runs it and compares. The helpers are public because the hooks are
// lambdas outside the class that call them.
class GenericCommands : public SpriteCommandsTest {
 protected:
  void SetUp() override {
    SpriteCommandsTest::SetUp();
    // The four header words become 0, 0x100, 0x200 and 0x300. They are written once per test, not
    // per row, so no row may rely on a change it makes here being undone.
    for (u32 i = 0; i < 4; ++i) set(kAlternate + 4 * i, 0x100 * i);
    set_half(kVoice + 20, 3);
  }

 public:
  // Makes a sprite of the wanted kind over the image record of `slot`. Only a parts sprite gets
  // group entries, which is why a model can stand for the case without them. Sprites alive
  // together should use different slots, as hooks change the image record.
  u32 subject(Subject kind, u32 slot) {
    const u32 kinds[] = {0, 2, 4};
    const u32 s = sprite_of_kind(kinds[static_cast<u32>(kind)], image_record(slot, 1));
    if (kind == Subject::kParts) call(kAllocEntries, {s});
    return s;
  }

  // The state every row starts from.
  void baseline(u32 s, u32 partner) {
    // Three different coordinates, so a command that moves the wrong axis gives a wrong value. The
    // expected places in the tables count from here: A9 8 ends at x 18, AA -3 at y 17, AB 5 at z
    // 35.
    set_position(s, 10, 20, 30);
    for (u32 o : {off::kSpeedX, off::kSpeedY, off::kSpeedZ, off::kSpeed, off::kGravity})
      set(s + o, 0);
    // 4096 is a scale of one. At 2048 the A9 row moves 8 units only 4, from x 10 to 14.
    set_half(s + off::kScale, 4096);
    set_half(s + off::kDirection, 0);
    set(s + off::kMotion, kNormalDivisor << kDivisorShift);
    set_half(s + off::kGravityScale, 4096);
    // A rate of 0 leaves movement unscaled: A9 8 goes from x 10 to 18 with it, while a rate of 512
    // halves the way and ends at 14.
    set_half(s + off::kRate, 0);
    // 16 is the empty stack. It grows downward, so the first push moves the top to 15 and stores
    // its byte at kStack + 15.
    set_byte(s + off::kStackTop, 16);
    set(s + off::kFrames, kVariables);
    // Read as a little-endian word these four bytes are 0x2CC89664, the value the look rows expect
    // in the part; the two have to change together.
    set_bytes(s + off::kRed, {100, 150, 200, 0x2C});
    // The ground lies apart from the sprite's y of 20, so a place set relative to the ground
    // shows: EE 16 gives 40 + 16 = 56.
    set_half(s + off::kGround, 40);
    set_half(s + off::kHeight, 16);
    set_half(s + off::kExtentDepth, 8);
    set(s + off::kFrameBits, 0);
    set(s + off::kB0, 0);
    set(s + off::kPartner, partner);
    set(s + off::kParent, 0);
    set(s + off::kSequencer, kSequencer);
    set(s + off::kSoundBank, 0);
    set(s + off::kScript, kScript);
    set_half(s + off::kCountdown, 0);
    set_half(s + off::kDepthBias, 0);
    set_half(s + off::kFacing, 0);
    set(s + off::kFlags, (word(s + off::kFlags) & 0xFu << 13) | 1u << 2);  // its kind, one part
    set(s + off::kRender, word(s + off::kRender) & 3);
    set(s + off::kAnimations, 0);
    // A bare sprite has no renderer, and without this test the angles and scales would be written
    // to addresses just above 0.
    if (renderer(s) != 0) {
      for (u32 o : {off::kAngleX, off::kAngleY, off::kAngleZ}) set_half(renderer(s) + o, 0);
      for (u32 o : {off::kScaleX, off::kScaleY, off::kScaleZ}) set_half(renderer(s) + o, 4096);
    }
    for (u32 i = 0; i < kVariableCount; ++i) set_byte(kVariables + i, 0);
    // A zero sequencer word has a meaning of its own: for an owned sprite A1 then falls back to
    // its operand, -8192 for -2, where a word of 0x3000 would have become the speed.
    for (u32 i = 0; i < 28; i += 4) set(kSequencer + i, 0);
    set(kPendingList, 0);
    set(kFrameSkip, 0);
    set(kRandSeed, 1);
    set(kScriptSoundBank, 0);
    set(kPauseTimer, 0);
  }

  // Reads the record addresses out of the sprite as it is now, so the result is stale once a
  // renderer, its entries or its part is replaced. Only render kind 1, the low two bits of
  // kRender, has entries and a part to follow; for other kinds those words of the renderer are not
  // taken as pointers.
  Regions regions(u32 s) const {
    const u32 r = renderer(s);
    const bool parts = (word(s + off::kRender) & 3) == 1;
    return {s, r,
            r == 0  ? 0u
            : parts ? 64u
                    : 84u,
            parts ? word(r + off::kEntries) : 0, parts ? word(r + 48) : 0};
  }

  // Turns a field into an address with the bases in `g`. For a record the sprite lacks the base is
  // 0 and the result is the bare offset, so a row may name renderer, entry or part fields only for
  // a subject that has them.
  u32 address_of(const Regions& g, const Field& f) const {
    switch (f.of) {
      case Of::kSprite:
        return g.sprite + f.offset;
      case Of::kRenderer:
        return g.renderer + f.offset;
      case Of::kEntries:
        return g.entries + f.offset;
      case Of::kPart:
        return g.part + f.offset;
      case Of::kSequencer:
        return kSequencer + f.offset;
      case Of::kVariable:
        return kVariables + f.offset;
      case Of::kAddress:
        return f.offset;
    }
    // The switch handles each enumerator, so this is reached only by a value outside the enum.
    return 0;
  }

  // Stores the low byte first, one byte at a time, so one loop serves widths 1, 2 and 4: 0x0503 at
  // width 2 stores 03, then 05. Bits above the width are dropped, which the EA row uses, its sum
  // being larger than 16 bits.
  void write(const Regions& g, const Field& f) {
    for (u32 i = 0; i < f.width; ++i)
      set_byte(address_of(g, f) + i, static_cast<u8>(f.value >> (8 * i)));
  }

  struct Snapshot {
    u32 address;
    std::vector<u8> bytes;
  };
  // Copies the records a row must leave alone apart from its `after` fields. The 64 bytes of
  // entries are eight entries of 8 bytes, so E(56 + 2, ...) lies in the last one. A change outside
  // these records is seen only if the row names its address.
  std::vector<Snapshot> snapshot(const Regions& g) const {
    std::vector<Snapshot> out = {{g.sprite, bytes(g.sprite, 180)},
                                 {kSequencer, bytes(kSequencer, 28)},
                                 {kVariables, bytes(kVariables, kVariableCount)}};
    if (g.renderer != 0) out.push_back({g.renderer, bytes(g.renderer, g.renderer_bytes)});
    if (g.entries != 0) out.push_back({g.entries, bytes(g.entries, 64)});
    if (g.part != 0) out.push_back({g.part, bytes(g.part, 24)});
    return out;
  }

  // Runs the row's command once, either by calling the generic commands directly or by a tick over
  // a small script.
  void run(u32 s, const Row& r) {
    if (r.variable == kDirect) {
      set_bytes(kOperands, r.operands);
      generic(s, r.opcode, kOperands);
      return;
    }
    // The operands lie in the variable area where the variable byte points.
    set_bytes(kVariables + (r.variable & 0x7F), r.operands);
    // The script is 0xC8 with its opcode and variable byte, then a frame command that ends the
    // tick's reading. Bit 7 of the variable byte picks the variable area and the low seven bits
    // the index, so 0x84 takes its operands from kVariables + 4.
    set_bytes(kScript, {0xC8, static_cast<u8>(r.opcode), static_cast<u8>(r.variable), 0x40});
    // The countdown has to be 1 for this tick to use it up and read the script.
    set_half(s + off::kCountdown, 1);
    tick(s);
  }

  // The order is fixed: baseline first, the row's fields over it, then the hook, then the
  // snapshot, then the command. Whatever is written before the snapshot counts as the starting
  // state and is not reported as a change.
  void check_row(const Row& r, u32 slot) {
    SCOPED_TRACE(r.name);
    // Partners take slots 200 to 249 and the hook's parent takes 190, so a table of up to 190 rows
    // keeps its own slots apart from both.
    const u32 partner = subject(Subject::kParts, 200 + slot % 50);
    const u32 s = subject(r.subject, slot);
    baseline(s, partner);
    // The partner stands 10 units toward -z from the sprite, which gives row 8C its direction of
    // 1024 and its speed of -0x10000 along z.
    set_position(partner, 10, 20, 20);
    Regions g = regions(s);
    for (const Field& f : r.before) write(g, f);
    if (r.setup) r.setup(*this, s);
    // The hook may have changed the pointers that regions() follows, so they are read again before
    // the snapshot.
    g = regions(s);
    auto expected = snapshot(g);
    std::vector<Field> after = r.after;
    // The tick changes more than the command does: the script moves on by 4 bytes, three for 0xC8
    // and one for the frame command, the countdown is set again and the frame bits grow by 1 <<
    // 22. The operands are added as well, because run() stores them in the variable area after the
    // snapshot.
    if (r.variable != kDirect) {  // the tick's own part: 0xC8 skipped, then the frame command
      after.push_back(S(off::kScript, kScript + 4));
      after.push_back(S(off::kCountdown, 1, 2));
      after.push_back(S(off::kFrameBits, word(s + off::kFrameBits) + (1u << 22)));
      for (u32 i = 0; i < r.operands.size(); ++i)
        after.push_back(V((r.variable & 0x7F) + i, r.operands[i]));
    }
    // Lays the expected changes over the snapshot. The test is made per byte, so a field outside
    // the copied records touches nothing here, and where two fields overlap the later one wins.
    for (const Field& f : after) {
      const u32 a = address_of(g, f);
      for (auto& e : expected) {
        for (u32 i = 0; i < f.width; ++i) {
          if (a + i >= e.address && a + i < e.address + e.bytes.size())
            e.bytes[a + i - e.address] = static_cast<u8>(f.value >> (8 * i));
        }
      }
    }
    run(s, r);
    for (const auto& e : expected) {
      const auto now = bytes(e.address, static_cast<u32>(e.bytes.size()));
      for (u32 i = 0; i < now.size(); ++i) {
        EXPECT_EQ(now[i], e.bytes[i]) << "byte " << i << " of the record at 0x" << std::hex
                                      << e.address << " (sprite 0x" << s << ")";
      }
    }
    // Plain addresses such as the random seed or the pause timer mostly lie outside the snapshot,
    // so they are read back here, low byte first.
    for (const Field& f : after) {
      if (f.of != Of::kAddress) continue;
      u32 v = 0;
      for (u32 i = 0; i < f.width; ++i) v |= static_cast<u32>(byte(f.offset + i)) << (8 * i);
      EXPECT_EQ(v, f.value) << "at 0x" << std::hex << f.offset;
    }
    if (r.check) r.check(*this, s);
  }

  // The row's index is its image slot, so the sprites of one table do not share an image record.
  void check_rows(const std::vector<Row>& rows) {
    for (u32 i = 0; i < rows.size(); ++i) check_row(rows[i], i);
  }
};

// These replace the whole motion word, which is harmless for the divisor rows since the baseline
// holds nothing but the divisor there. Half the normal divisor doubles a speed; 0 is the edge case
// of the division.
const u32 kDivisor128 = 128u << kDivisorShift, kDivisor0 = 0;
const u32 kOneStep = 0x00010000;
// A field write covers the full word, so rows combine this flag with the render kind, kStale | 1
// for parts and kStale | 2 for a model, to say that the kind is kept.
const u32 kStale = kDirty;

// Motion, place and direction.
TEST_F(GenericCommands, MotionCommandsChangeTheSpritesSpeedsAndPlace) {
  using namespace off;
  // Speeds grow with the inverse of the divisor and gravity with its square: at 128 instead of
  // 256, A1 2 gives 16384 rather than 8192, and A3 1 gives 8192 rather than 2048. Two steps a tick
  // act the same way. A division by zero yields -1, or 1 for a negative operand. For AC, 198 * 64
  // / 256 is 49, less half of 64 is 17, and 17 * 16 is 272.
  check_rows({
      {"8A stops on the ground",
       0x8A,
       {},
       {S(kSpeedX, 5), S(kSpeedY, 8), S(kSpeedZ, 6), S(kSpeed, 7)},
       {S(kSpeedX, 0), S(kSpeedZ, 0), S(kSpeed, 0)}},
      {"8C faces the partner",
       0x8C,
       {},
       {S(kSpeed, kOneStep)},
       {S(kDirection, 1024, 2), S(kSpeedZ, u(-0x10000)), S(kFacing, 1024, 2)}},
      {"A0 16 is one unit a step", 0xA0, {16}, {}, {S(kSpeed, 65536), S(kSpeedX, 65536)}},
      {"A0 16 with two steps a tick",
       0xA0,
       {16},
       {A(kFrameSkip, 1)},
       {S(kSpeed, 131072), S(kSpeedX, 131072)}},
      {"A0 -16 under half gravity scale",
       0xA0,
       {0xF0},
       {S(kGravityScale, 2048, 2)},
       {S(kSpeed, u(-32768)), S(kSpeedX, u(-32768))}},
      {"A1 -2", 0xA1, {0xFE}, {}, {S(kSpeedY, u(-8192))}},
      {"A1 from the owned sequencer",
       0xA1,
       {0xFE},
       {S(kFrameBits, 1), Q(0, 0x3000)},
       {S(kSpeedY, 0x3000)}},
      {"A1 owned, sequencer word 0", 0xA1, {0xFE}, {S(kFrameBits, 1)}, {S(kSpeedY, u(-8192))}},
      {"A1 -2 by divisor 0", 0xA1, {0xFE}, {S(kMotion, kDivisor0)}, {S(kSpeedY, 1)}},
      {"A1 2 by divisor 0", 0xA1, {2}, {S(kMotion, kDivisor0)}, {S(kSpeedY, u(-1))}},
      {"A1 2 at double speed", 0xA1, {2}, {S(kMotion, kDivisor128)}, {S(kSpeedY, 16384)}},
      {"A3 1 at divisor 256", 0xA3, {1}, {}, {S(kGravity, 2048)}},
      {"A3 1 at divisor 128 is four times",
       0xA3,
       {1},
       {S(kMotion, kDivisor128)},
       {S(kGravity, 8192)}},
      {"A3 1 at divisor 0 is none",
       0xA3,
       {1},
       {S(kMotion, kDivisor0), S(kGravity, 5)},
       {S(kGravity, 0)}},
      {"A3 1 with two steps a tick", 0xA3, {1}, {A(kFrameSkip, 1)}, {S(kGravity, 8192)}},
      {"A3 from the owned sequencer", 0xA3, {1}, {S(kFrameBits, 1), Q(4, 777)}, {S(kGravity, 777)}},
      {"A5 16 adds a unit a step",
       0xA5,
       {16},
       {S(kSpeed, kOneStep)},
       {S(kSpeed, 131072), S(kSpeedX, 131072)}},
      {"A6 2", 0xA6, {2}, {S(kSpeedY, 100)}, {S(kSpeedY, 8292)}},
      {"A6 2 by divisor 0 adds -1",
       0xA6,
       {2},
       {S(kSpeedY, 100), S(kMotion, kDivisor0)},
       {S(kSpeedY, 99)}},
      {"A6 -2 by divisor 0 adds 1",
       0xA6,
       {0xFE},
       {S(kSpeedY, 100), S(kMotion, kDivisor0)},
       {S(kSpeedY, 101)}},
      {"A6 owned does nothing", 0xA6, {2}, {S(kSpeedY, 100), S(kFrameBits, 1)}, {}},
      {"A7 3 waits four ticks", 0xA7, {3}, {S(kCountdown, 2, 2)}, {S(kCountdown, 6, 2)}},
      {"A7 0 at double speed waits one",
       0xA7,
       {0},
       {S(kMotion, kDivisor128)},
       {S(kCountdown, 1, 2)}},
      {"A7 0x85 sets the pause timer", 0xA7, {0x85}, {}, {A(kPauseTimer, 6)}},
      {"A8 64 turns a quarter",
       0xA8,
       {64},
       {S(kSpeed, kOneStep), S(kSpeedX, kOneStep)},
       {S(kDirection, 1024, 2), S(kSpeedX, 0), S(kSpeedZ, u(-0x10000))}},
      {"A8 -1", 0xA8, {0xFF}, {}, {S(kDirection, 0xFFF0, 2)}},
      {"A9 8", 0xA9, {8}, {}, {S(kX, W(18))}},
      {"A9 8 mirrored", 0xA9, {8}, {S(kMotion, (256u << 7) | kMirror)}, {S(kX, W(2))}},
      {"A9 8 at half rate", 0xA9, {8}, {S(kRate, 512, 2)}, {S(kX, W(14))}},
      {"A9 8 at half scale", 0xA9, {8}, {S(kScale, 2048, 2)}, {S(kX, W(14))}},
      {"AA -3", 0xAA, {0xFD}, {}, {S(kY, W(17))}},
      {"AB 5", 0xAB, {5}, {}, {S(kZ, W(35))}},
      {"AC 64 turns by the random byte 198",
       0xAC,
       {64},
       {},
       {S(kDirection, 272, 2), A(kRandSeed, 1103527590)}},
      {"AD 200 is the bounce",
       0xAD,
       {200},
       {S(kFrameBits, 0x80000001)},
       {S(kFrameBits, 0x80000001 | 400)}},
      {"BF 33 is the height", 0xBF, {33}, {}, {S(kHeight, 33, 2)}},
      {"C0 200 moves 118 units toward -z",
       0xC0,
       {200},
       {A(kRandSeed, 7869)},
       {S(kZ, W(-88)), A(kRandSeed, 0x94006403)}},
      {"C1 200 at angles (1024, 1024) moves 92 units down",
       0xC1,
       {200},
       {S(kX, W(10) + 0x8000), A(kRandSeed, 3250482)},
       {S(kX, W(10)), S(kY, W(112)), A(kRandSeed, 0x04003039)}},
      {"C4 255 swerves a quarter turn about z",
       0xC4,
       {255},
       {S(kSpeedX, kOneStep), S(kSpeedZ, 5), A(kRandSeed, 609)},
       {S(kSpeedX, 0), S(kSpeedY, kOneStep), A(kRandSeed, 0x78C0C186)}},
      {"C5 5 moves five steps", 0xC5, {5}, {S(kSpeedX, kOneStep)}, {S(kX, W(15))}},
      {"C5 5 with two steps a tick moves two",
       0xC5,
       {5},
       {S(kSpeedX, kOneStep), A(kFrameSkip, 1)},
       {S(kX, W(12))}},
      {"C5 1 with two steps a tick stays", 0xC5, {1}, {S(kSpeedX, kOneStep), A(kFrameSkip, 1)}, {}},
      {"C6 7 owned", 0xC6, {7}, {S(kFrameBits, 1)}, {Q(12, 7, 2)}},
      {"C6 7 not owned does nothing", 0xC6, {7}, {}, {}},
      {"C9 0x1234 owned", 0xC9, {0x34, 0x12}, {S(kFrameBits, 1)}, {Q(12, 0x1234, 2)}},
      {"ED 0xFFFF is -1.0", 0xED, {0xFF, 0xFF}, {S(kX, 0x12345)}, {S(kX, 0xFFFF0000)}},
      {"EE 16 above the ground", 0xEE, {16, 0}, {}, {S(kY, W(56))}},
      {"EE -16 at half scale", 0xEE, {0xF0, 0xFF}, {S(kScale, 2048, 2)}, {S(kY, W(32))}},
      {"EF 5", 0xEF, {5, 0}, {S(kZ, 0x12345)}, {S(kZ, W(5))}},
      {"BC 0x98 clears the fractions",
       0xBC,
       {0x98},
       {S(kX, W(10) + 0x8000), S(kZ, W(30) + 1)},
       {S(kX, W(10)), S(kZ, W(30))}},
      {"BC 0xD8 copies the place into the target",
       0xBC,
       {0xD8},
       {S(kX, W(10) + 0x8000)},
       {S(kTargetX, 10, 2), S(kTargetY, 20, 2), S(kTargetZ, 30, 2)}},
  });
}

// Colour, scale, orientation, frame index and resources.
TEST_F(GenericCommands, LookCommandsChangeTheSpritesRendererColourAndFrame) {
  using namespace off;
  const u32 colour = 0x2CC89664;  // blue, green, red and the code byte, as the part takes them
  // Gives the sprite a parent with recognisable values: direction 700, which row 94 expects as the
  // model's y angle, and entry bytes 1 to 64. It runs after the baseline, which clears kParent.
  // The parent is not in the snapshot, so only the sprite's own records are compared.
  const Hook with_parent = [](GenericCommands& t, u32 s) {
    const u32 parent = t.subject(Subject::kParts, 190);
    t.set(s + kParent, parent);
    t.set_half(parent + kDirection, 700);
    const u32 entries = t.word(t.renderer(parent) + kEntries);
    for (u32 i = 0; i < 64; ++i) t.set_byte(entries + i, static_cast<u8>(i + 1));
    t.set_half(t.renderer(parent) + kOffsetX, 0x0503);
  };
  // The same bytes 1 to 64 that with_parent writes into the parent's entries; if one sequence
  // changes, the other must follow.
  std::vector<u8> layout(64);
  for (u32 i = 0; i < 64; ++i) layout[i] = static_cast<u8>(i + 1);
  std::vector<Field> parent_layout = {S(kFlags, (14u << 13) | 1u << 17 | 1u << 2),
                                      R(kOffsetX, 0x0503)};
  // Packs four bytes into each field, low byte first, so the first is 0x04030201. The largest byte
  // is 64, so the shift by 24 stays clear of the sign bit.
  for (u32 i = 0; i < 64; i += 4) {
    parent_layout.push_back(E(i,
                              static_cast<u32>(layout[i] | layout[i + 1] << 8 |
                                               layout[i + 2] << 16 | layout[i + 3] << 24),
                              4));
  }
  // The angle operand of CD, CE and CF is a little-endian word: bit 12 sets instead of adding,
  // bits 9 to 11 pick a group entry, with 0 for the renderer, and the low nine bits times 8 are
  // the angle. 0x1320 thus sets entry 1 to 0x120 * 8 = 0x900. The scale commands add twice their
  // operand: E9 with 0x0201 gives 4096 + 1026 = 5122.
  check_rows({
      {"8D moves the texture page override",
       0x8D,
       {},
       {},
       {A(kTpageOverride, 0x1A), A(kTpageOverrideMode, 1)},
       Subject::kParts,
       kDirect,
       [](GenericCommands& t, u32 s) {
         t.set_half(t.word(s + kImage) + kTextureX, 640);
         t.set_half(t.word(s + kImage) + kTextureY, 256);
       }},
      {"90 binds the alternate resource",
       0x90,
       {},
       {S(kResourceBlock, 0x80031000), S(kAnimations, 0x80031000), S(kResource, kAlternate)},
       {S(kResourceBlock, kAlternate), S(kB0, 1u << 10), S(kRender, 1u << 30 | 1)}},
      {"90 binds the own resource again",
       0x90,
       {},
       {S(kResourceBlock, kAlternate), S(kAnimations, 0x80031000), S(kResource, kAlternate),
        S(kB0, 1u << 10)},
       {S(kResourceBlock, 0x80031000), S(kB0, 0), S(kRender, 1u << 30 | 1)}},
      {"91 clears colour bit 0",
       0x91,
       {},
       {S(kColourFlags, 0x2D, 1)},
       {S(kColourFlags, 0x2C, 1), P(16, colour)}},
      {"92 sets colour bit 0", 0x92, {}, {}, {S(kColourFlags, 0x2D, 1), P(16, colour | 1u << 24)}},
      {"93 takes the parent's layout",
       0x93,
       {},
       {},
       parent_layout,
       Subject::kParts,
       kDirect,
       with_parent},
      {"93 without a parent does nothing", 0x93, {}, {}, {}},
      {"94 turns a model with its parent",
       0x94,
       {},
       {},
       {R(kAngleY, 700), S(kRender, kStale | 2)},
       Subject::kModel,
       kDirect,
       with_parent},
      {"94 leaves a parts sprite", 0x94, {}, {}, {}, Subject::kParts, kDirect, with_parent},
      {"A2 0x5A", 0xA2, {0x5A}, {}, {S(kRender, 0x5A01)}},
      {"AE 4", 0xAE, {4}, {R(kAngleZ, 100)}, {R(kAngleZ, 164), S(kRender, kStale | 1)}},
      {"AE 4 mirrored",
       0xAE,
       {4},
       {S(kMotion, (256u << 7) | kMirror)},
       {R(kAngleZ, 0xFFC0), S(kRender, kStale | 1)}},
      {"AE without a renderer", 0xAE, {4}, {}, {}, Subject::kBare},
      {"AF -2", 0xAF, {0xFE}, {R(kAngleZ, 100)}, {R(kAngleZ, 0xFFE0), S(kRender, kStale | 1)}},
      {"B3 0x45 is frame index 5", 0xB3, {0x45}, {}, {S(kFrameBits, 5u << 11)}},
      {"B5 0x20 scales",
       0xB5,
       {0x20},
       {},
       {S(kScale, 0x2000, 2), R(kScaleX, 0x2000), R(kScaleY, 0x2000), R(kScaleZ, 0x2000),
        S(kRender, kStale | 1)}},
      {"B5 without a render kind", 0xB5, {0x20}, {}, {}, Subject::kBare},
      {"B6 3", 0xB6, {3}, {}, {R(kAngleX, 48), S(kRender, kStale | 1)}},
      {"B7 -3", 0xB7, {0xFD}, {}, {R(kAngleY, 0xFFD0), S(kRender, kStale | 1)}},
      {"BA 2 blends",
       0xBA,
       {2},
       {P(10, 0, 2)},
       {S(kRender, 2u << 5 | 1), S(kColourFlags, 0x2E, 1), P(16, colour | 2u << 24),
        P(10, 0x20, 2)}},
      {"BB -5", 0xBB, {0xFB}, {S(kDepthBias, 2, 2)}, {S(kDepthBias, 0xFFFD, 2)}},
      {"CD sets angle x",
       0xCD,
       {0x20, 0x10},
       {R(kAngleX, 7)},
       {R(kAngleX, 256), S(kRender, kStale | 1)}},
      {"CE adds to angle y, mirrored",
       0xCE,
       {0x20, 0x00},
       {R(kAngleY, 100), S(kMotion, (256u << 7) | kMirror)},
       {R(kAngleY, 0xFF64), S(kRender, kStale | 1)}},
      {"CF sets group entry 1's z angle", 0xCF, {0x20, 0x13}, {}, {E(8 + 6, 0x900)}},
      {"CD adds to group entry 7's x angle",
       0xCD,
       {0xFF, 0x0F},
       {E(56 + 2, 8)},
       {E(56 + 2, 0x1000)}},
      {"CF without group entries", 0xCF, {0x20, 0x13}, {}, {}, Subject::kModel},
      {"E7 grows the scale",
       0xE7,
       {10, 0x81},
       {},
       {S(kScale, 4628, 2), R(kScaleX, 4628), R(kScaleY, 4628), R(kScaleZ, 4628),
        S(kRender, kStale | 1)}},
      {"E9", 0xE9, {1, 2}, {}, {R(kScaleX, 5122), S(kRender, kStale | 1)}},
      {"EA", 0xEA, {0xFF, 0xF0}, {}, {R(kScaleY, 4096 + 510 + 0xF0 * 512), S(kRender, kStale | 1)}},
      {"EB", 0xEB, {0, 1}, {}, {R(kScaleZ, 4608), S(kRender, kStale | 1)}},
      {"F1 sets the colour of parts",
       0xF1,
       {1, 2, 3},
       {},
       {S(kRed, 0x2C030201), P(16, 0x2C030201)}},
      {"F1 sets the colour offsets of a model",
       0xF1,
       {1, 2, 3},
       {},
       {S(kRed, 0x2C030201), R(56, 1), R(58, 2), R(60, 3)},
       Subject::kModel},
      {"F2 adds with clamping",
       0xF2,
       {0xFF, 0x7F, 10},
       {S(kRed, 0x2CFAC800)},
       {S(kRed, 0x2CFFFF00), P(16, 0x2CFFFF00)}},
      {"F2 adds to a model's offsets",
       0xF2,
       {0xFF, 0x7F, 10},
       {R(56, 5), R(58, 0xFFFF), R(60, 0)},
       {S(kRed, 0x2CD2FF63), R(56, 4), R(58, 126), R(60, 10)},
       Subject::kModel},
  });
}

// The script's stack and variables.
TEST_F(GenericCommands, VariableCommandsDoTheirByteArithmetic) {
  using namespace off;
  // Bit 7 selects the variable area. Without it the byte counts upward from the top of the stack,
  // so with the top at 14, operand 1 names byte 15, the one pushed before.
  const u8 a = 0x80, b = 0x81;  // variables 0 and 1 of the variable area
  // Results keep their low byte: 200 + 100 is 300 and leaves 44, 20 * 13 is 260 and leaves 4.
  // Division by zero leaves 255. In D8 the variable is unsigned but the operand signed, so 200 by
  // 3 is 66 and 200 by -1 is -200, or 56. DB and DC treat two variables as one word, low byte
  // first: 0x0180 shifted left by 1 is 0x0300.
  check_rows({
      {"B4 pushes", 0xB4, {9}, {}, {S(kStackTop, 15, 1), S(kStack + 15, 9, 1)}},
      {"B8 3 reserves three", 0xB8, {3}, {}, {S(kStackTop, 13, 1)}},
      {"B8 0xFE releases two", 0xB8, {0xFE}, {S(kStackTop, 14, 1)}, {S(kStackTop, 16, 1)}},
      {"CC points the variables behind the script",
       0xCC,
       {0x10, 0x00},
       {},
       {S(kFrames, kScript + 16)}},
      {"CC backwards", 0xCC, {0xF0, 0xFF}, {}, {S(kFrames, kScript - 16)}},
      {"D0 adds", 0xD0, {a, b}, {V(0, 200), V(1, 100)}, {V(0, 44)}},
      {"D3 adds", 0xD3, {a, b}, {V(0, 7), V(1, 9)}, {V(0, 16)}},
      {"DD adds", 0xDD, {a, b}, {V(0, 7), V(1, 9)}, {V(0, 16)}},
      {"DE adds", 0xDE, {a, b}, {V(0, 7), V(1, 9)}, {V(0, 16)}},
      {"D1 multiplies", 0xD1, {a, b}, {V(0, 200), V(1, 2)}, {V(0, 144)}},
      {"D2 divides unsigned", 0xD2, {a, b}, {V(0, 200), V(1, 7)}, {V(0, 28)}},
      {"D2 by zero is 255", 0xD2, {a, b}, {V(0, 0), V(1, 0)}, {V(0, 255)}},
      {"D5 divides", 0xD5, {a, b}, {V(0, 0xFF), V(1, 0x80)}, {V(0, 1)}},
      {"D5 by zero is 255", 0xD5, {a, b}, {V(0, 3)}, {V(0, 255)}},
      {"D6 adds a byte", 0xD6, {a, 10}, {V(0, 250)}, {V(0, 4)}},
      {"D7 multiplies by a byte", 0xD7, {a, 13}, {V(0, 20)}, {V(0, 4)}},
      {"D8 by -1", 0xD8, {a, 0xFF}, {V(0, 200)}, {V(0, 56)}},
      {"D8 by 3", 0xD8, {a, 3}, {V(0, 200)}, {V(0, 66)}},
      {"D8 by 0 is 255", 0xD8, {a, 0}, {V(0, 200)}, {V(0, 255)}},
      {"D9 shifts out", 0xD9, {a, 1}, {V(0, 0x80)}, {V(0, 0)}},
      {"D9 shifts left", 0xD9, {a, 2}, {V(0, 3)}, {V(0, 12)}},
      {"DA shifts arithmetically", 0xDA, {a, 1}, {V(0, 0x80)}, {V(0, 0xC0)}},
      {"DB shifts a pair left", 0xDB, {a, 1}, {V(0, 0x80), V(1, 0x01)}, {V(0, 0x00), V(1, 0x03)}},
      {"DC shifts a pair right", 0xDC, {a, 4}, {V(0, 0x80), V(1, 0x01)}, {V(0, 0x18), V(1, 0x00)}},
      {"DF sets", 0xDF, {a, 9}, {V(0, 3)}, {V(0, 9)}},
      {"E5 255 with the random byte 198",
       0xE5,
       {a, 255},
       {},
       {V(0, 197), A(kRandSeed, 1103527590)}},
      {"E5 1 is always 0", 0xE5, {a, 1}, {V(0, 5)}, {V(0, 0), A(kRandSeed, 1103527590)}},
      {"E5 0 is always 0", 0xE5, {a, 0}, {V(0, 5)}, {V(0, 0), A(kRandSeed, 1103527590)}},
      {"E6 sets a pair from a byte", 0xE6, {a, 77}, {V(0, 1), V(1, 2)}, {V(0, 77), V(1, 0)}},
      {"D6 on the top of the stack",
       0xD6,
       {0, 5},
       {S(kStackTop, 15, 1), S(kStack + 15, 1, 1)},
       {S(kStack + 15, 6, 1)}},
      {"D6 on the byte pushed before",
       0xD6,
       {1, 5},
       {S(kStackTop, 14, 1), S(kStack + 15, 1, 1)},
       {S(kStack + 15, 6, 1)}},
  });
}

// Opcodes without a command of their own change nothing.
TEST_F(GenericCommands, OpcodesWithoutACommandChangeNothing) {
  std::vector<Row> rows;
  for (const u32 opcode :
       {0x83u, 0x89u, 0x8Bu, 0x8Fu, 0x95u, 0x97u, 0x9Cu, 0xB1u, 0xB2u, 0xC2u, 0xC3u, 0xC7u,
        0xCAu, 0xCBu, 0xE8u, 0xECu, 0xF0u, 0xF3u, 0xF4u, 0xF8u, 0xFBu, 0xFDu, 0xFFu}) {
    // With both field lists empty the snapshot must come back unchanged. The operands are nonzero
    // so that a command that did use them would be likely to show.
    rows.push_back({"no command", opcode, {0x12, 0x34, 0x56}, {}, {}});
  }
  check_rows(rows);
}

// Commands reached through the tick's 0xC8, their operands taken from a variable.
TEST_F(GenericCommands, TheIndirectCommandTakesItsOperandsFromAVariable) {
  using namespace off;
  // The variable bytes 0x84 to 0x8A place the operands at indices 4, 6, 8 and 10, inside the
  // compared area. Each row then also shows that its operands are only read.
  check_rows({
      {"C8 A0 [v] = 16",
       0xA0,
       {16},
       {},
       {S(kSpeed, 65536), S(kSpeedX, 65536)},
       Subject::kParts,
       0x84},
      {"C8 ED [v] = (5, 0)", 0xED, {5, 0}, {}, {S(kX, W(5))}, Subject::kParts, 0x86},
      {"C8 A7 [v] = 0x83", 0xA7, {0x83}, {}, {A(kPauseTimer, 4)}, Subject::kParts, 0x88},
      {"C8 F1 [v] = (1, 2, 3)",
       0xF1,
       {1, 2, 3},
       {},
       {S(kRed, 0x2C030201), P(16, 0x2C030201)},
       Subject::kParts,
       0x8A},
  });
}

// 11.141's counted loop: 0xB4 n, a body that shows a frame, 0xE4 back to the body.
TEST_F(GenericCommands, ACountedLoopRunsItsBodyTheCountPlusOnce) {
  // 0 is the edge case, a body that still runs once.
  for (const u8 n : {u8{0}, u8{2}, u8{5}}) {
    // The cast makes the trace print a number; a byte would be printed as a character.
    SCOPED_TRACE(static_cast<int>(n));
    const u32 s = subject(Subject::kParts, n);
    // Also clears variable 0, which counts the runs of the body, so each n starts from 0.
    baseline(s, 0);
    // The script pushes n, adds 1 to variable 0, shows a frame, and 0xE4 goes back by -4, counted
    // from its own opcode at byte 6 to the body at byte 2. Inserting a byte in the body means
    // changing that distance.
    set_bytes(kScript, {0xB4, n, 0xD6, 0x80, 1, 0x40, 0xE4, 0xFC, 0xFF, 0x8E});
    set_half(s + off::kCountdown, 1);
    // The limit turns a loop that does not end into a failed check instead of a hang. The largest
    // count, 5, shows six frames, so ten ticks are enough.
    for (u32 t = 0; t < 10u && word(s + off::kScript) != 0; ++t) {
      tick(s);
      // Checked after each tick, so a run too many is caught at the tick where it happens.
      EXPECT_LE(byte(kVariables), n + 1u);
    }
    // A script pointer of 0 marks a script that has ended, so this fails if the tick limit stopped
    // the loop instead.
    EXPECT_EQ(word(s + off::kScript), 0u);
    EXPECT_EQ(byte(kVariables), n + 1u);
    // The finished loop must take its counter off the stack, or a script with several loops would
    // use up the 16 bytes.
    EXPECT_EQ(byte(s + off::kStackTop), 16u) << "the stack is as it was";
  }
}

}  // namespace
}  // namespace sprite_commands_test_unit
}  // namespace sprite_commands_test
