// The translated coprocessor against the host model, command by command, on a million seeded
// random register states each.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "gte_entries.h"
#include "gte_reference.h"
#include "qel_game/native.h"
#include "qel_testkit/scripted_imports.h"
#include "qel_testkit/test_entry.h"

namespace gte_test {
namespace {

using Rng = std::mt19937_64;

// Checks the translated commands by running the same random register states through the module and
// through a host model and comparing every output word. Each Case names a function code or a
// shortcut and the FLAG bits it should be able to raise. The test fills a batch of states, copies
// it into module memory, makes one batch call, and then replays each state on the model.
// Registers, tracking header and three record slots must all match. The FLAG words are also
// gathered over all states, which shows whether the random values reach the limits at all.
constexpr unsigned kStates = 1u << 20;
// Must divide kStates, or the last batch would overshoot it; here the test makes 32 batch calls.
constexpr unsigned kBatch = 1u << 15;

// Values of every magnitude: log-uniform widths and signs, the edges of the range, and values
// just inside or outside an edge (where the 44-bit, 32-bit and 16-bit limits are met).
std::int64_t spread(Rng& rng, int bits) {
  // One draw supplies every choice: the low three bits pick the case, higher bits the edge, width
  // and magnitude, and bit 63 the sign.
  const std::uint64_t r = rng();
  const std::int64_t top = std::int64_t(1) << (bits - 1);
  // For 16 bits the range edges are 32767 and -32768; the fixed values are offered for every
  // width.
  const std::int64_t edges[] = {0, 1, -1, top - 1, -top, 0x1000, -0x1000, 0x7FFF, -0x8000, 0xFFFF};
  const std::int64_t edge = edges[(r >> 3) % 10];
  // Choosing the width first makes small values as common as large ones. Width 0 gives 0, and the
  // full width can exceed the signed range, so callers narrow the result.
  const int width = int((r >> 8) % std::uint64_t(bits + 1));
  const std::int64_t magnitude = std::int64_t((r >> 16) & ((std::uint64_t(1) << width) - 1));
  switch (r % 8) {
    case 0:
      return edge;
    // Halving the width keeps the offset small: with 16 bits it is at most 65535 >> 8 = 255.
    case 1:
      return edge - (magnitude >> (bits / 2));
    case 2:
      return edge + (magnitude >> (bits / 2));
    default:
      return (r >> 63) ? -magnitude : magnitude;
  }
}

// Sign-extended to the whole register, so -1 becomes 0xFFFFFFFF.
std::uint32_t s16_word(Rng& rng) {
  return std::uint32_t(std::int32_t(std::int16_t(spread(rng, 16))));
}
// Asks for 17 bits so that the upper edge, top - 1, is 0xFFFF.
std::uint32_t u16_word(Rng& rng) { return std::uint32_t(spread(rng, 17)) & 0xFFFF; }
// The low half is masked because the sign extension of a negative value would otherwise overwrite
// the high half.
std::uint32_t halves(Rng& rng) { return (s16_word(rng) & 0xFFFF) | s16_word(rng) << 16; }
std::uint32_t long_word(Rng& rng) { return std::uint32_t(spread(rng, 32)); }

// Reduces a register to a 5-bit colour field: 0x0F80 gives 31, 0x1000 gives 32 and is held at 31,
// and a negative value gives 0.
std::uint32_t pack(std::uint32_t ir) {
  const std::int32_t q = std::int32_t(ir) >> 7;
  return q < 0 ? 0 : q > 31 ? 31 : std::uint32_t(q);
}

// A register state as the write routines leave it (16-bit registers in their extended forms).
GteState random_state(Rng& rng) {
  GteState s;
  auto& d = s.regs;
  for (int v = 0; v < 3; ++v) {
    d[2 * v] = halves(rng);
    d[2 * v + 1] = s16_word(rng);
  }
  d[6] = std::uint32_t(rng());
  d[7] = u16_word(rng);
  for (int i = 8; i < 12; ++i) d[i] = s16_word(rng);
  for (int i = 12; i < 15; ++i) d[i] = halves(rng);
  // SXYP reads as SXY2, so a state with two different values could not arise from register writes.
  d[15] = d[14];
  for (int i = 16; i < 20; ++i) d[i] = u16_word(rng);
  for (int i = 20; i < 24; ++i) d[i] = std::uint32_t(rng());
  for (int i = 24; i < 28; ++i) d[i] = long_word(rng);
  // IRGB and ORGB follow from IR1 to IR3, which must already be filled. With 0x0F80 in all three
  // the word is 0x7FFF.
  d[28] = d[29] = pack(d[9]) | pack(d[10]) << 5 | pack(d[11]) << 10;
  d[30] = long_word(rng);
  d[31] = reference_leading_count(d[30]);
  auto* c = &s.regs[32];
  // The rotation, light and colour matrices share one layout: four words of paired elements, then
  // the ninth element alone.
  for (int base : {0, 8, 16}) {
    for (int i = 0; i < 4; ++i) c[base + i] = halves(rng);
    c[base + 4] = s16_word(rng);
  }
  for (int i : {5, 6, 7, 13, 14, 15, 21, 22, 23, 24, 25, 28}) c[i] = long_word(rng);
  for (int i : {26, 27, 29, 30}) c[i] = s16_word(rng);
  // Starts with arbitrary old flags, so a command that kept them instead of setting FLAG afresh
  // would be noticed.
  c[31] = std::uint32_t(rng()) & 0xFFFFF000;
  // Favours counts next to the 16-bit and 32-bit wraps: from 0xFFFE the three slots are 0xFFFE,
  // 0xFFFF and 0.
  const std::uint32_t counts[] = {std::uint32_t(rng()), 0xFFFF, 0xFFFE, 0xFFFFFFFF, 0};
  s.header[0] = counts[rng() % 5];
  for (int i = 1; i < 6; ++i) s.header[i] = std::uint32_t(rng());
  // This is the word at 0x70000018, the tracking switch of the benchmarks. It is zero in half the
  // states, and the set bit 0 keeps it nonzero in the others.
  s.header[6] = (rng() & 1) ? std::uint32_t(rng()) | 1 : 0;
  s.header[7] = std::uint32_t(rng());
  return s;
}

// Indexed by position in GteState::regs, data registers first and control registers from 32, so
// the order must follow the register numbers.
const char* kRegisterNames[64] = {
    "VXY0",   "VZ0",    "VXY1",   "VZ1",    "VXY2",   "VZ2",    "RGBC", "OTZ",  "IR0",    "IR1",
    "IR2",    "IR3",    "SXY0",   "SXY1",   "SXY2",   "SXYP",   "SZ0",  "SZ1",  "SZ2",    "SZ3",
    "RGB0",   "RGB1",   "RGB2",   "RES1",   "MAC0",   "MAC1",   "MAC2", "MAC3", "IRGB",   "ORGB",
    "LZCS",   "LZCR",   "R11R12", "R13R21", "R22R23", "R31R32", "R33",  "TRX",  "TRY",    "TRZ",
    "L11L12", "L13L21", "L22L23", "L31L32", "L33",    "RBK",    "GBK",  "BBK",  "LR1LR2", "LR3LG1",
    "LG2LG3", "LB1LB2", "LB3",    "RFC",    "GFC",    "BFC",    "OFX",  "OFY",  "H",      "DQA",
    "DQB",    "ZSF3",   "ZSF4",   "FLAG"};

// Follows the output layout of a batch: 64 registers, 8 header words, then three records of ten
// words. Word 85 is "record 1 word 3".
std::string word_name(unsigned w) {
  if (w < 64) return kRegisterNames[w];
  if (w < 72) return "tracking word " + std::to_string(w - 64);
  return "record " + std::to_string((w - 72) / 10) + " word " + std::to_string((w - 72) % 10);
}

// For a shortcut case the code only helps to seed the generator, as the command word then comes
// from shortcut_word.
struct Case {
  const char* name;
  std::uint32_t code;               // function code; 0x40 marks the codes without an operation
  std::uint32_t flags;              // the FLAG bits the command can set
  Shortcut shortcut = kNoShortcut;  // run through a fixed-command shortcut instead
};

// The masks are compared for equality with the bits seen, so a bit never reached fails a case just
// as an unexpected one does.
constexpr std::uint32_t kProjection = 0xFFC7F000, kColor = 0xFFF80000, kMatrix = 0xFFC00000;
// A colour of bytes never pushes the far-colour difference above 44 bits.
constexpr std::uint32_t kColorBelow = 0x8FF80000;
constexpr std::uint32_t kSaturation = 0x81C00000, kAverage = 0x80058000;

class RandomStates : public ::testing::TestWithParam<Case> {};

// The command word each shortcut stands for.
std::uint32_t shortcut_word(Shortcut shortcut) {
  // Only the model uses these words, as the module ignores the command when a shortcut is given.
  // The kept variants share RTPT's word because they must give RTPT's results.
  switch (shortcut) {
    case kRt:
      return 0x80012;
    case kRtv0:
      return 0x86012;
    case kRtir:
      return 0x9E012;
    case kRtps:
      return 0x80001;
    case kRtpt:
      return 0x80030;
    case kDpcs:
      return 0x80010;
    case kRtptKept:
      return 0x80030;
    case kNclip:
      return 0x1400006;
    case kAvsz3:
      return 0x158002D;
    case kOp0:
      return 0x170000C;
    case kNccs:
      return 0x108041B;
    case kRtptKeptNclip:
      return 0x80030;
    default:
      return 0;
  }
}

// The command a shortcut runs after its first, if any.
std::optional<std::uint32_t> shortcut_second_word(Shortcut shortcut) {
  // Runs on the state the first command left, so the FLAG compared in this case is NCLIP's.
  if (shortcut == kRtptKeptNclip) return 0x1400006;  // NCLIP
  return std::nullopt;
}

std::uint32_t command_word(Rng& rng, std::uint32_t code) {
  static const std::uint32_t kNoOperation[] = {
      0x00, 0x02, 0x03, 0x04, 0x05, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0D, 0x0E, 0x0F, 0x15,
      0x17, 0x18, 0x19, 0x1A, 0x1D, 0x1F, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x2B,
      0x2C, 0x2F, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3A, 0x3B, 0x3C};
  // 0x40 does not fit the six-bit function field and has to be replaced before it is merged below.
  // The table holds the 42 codes that have no case of their own.
  if (code == 0x40) code = kNoOperation[rng() % std::size(kNoOperation)];
  // The other 26 bits stay random, so the option fields of the command are varied too.
  return (std::uint32_t(rng()) & ~0x3Fu) | code;
}

TEST_P(RandomStates, TranslatedCommandMatchesTheModel) {
  auto module = qel_game::native::NativeModule::create();
  qel_testkit::ScriptedImports imports;
  module.set_handler(&imports);
  auto memory = module.memory();
  // A fixed seed makes a failure repeatable. Mixing in the shortcut gives RTPS and ShortcutRtps
  // different states although their code is the same.
  Rng rng(0x9E3779B97F4A7C15ull ^ GetParam().code ^ std::uint64_t(GetParam().shortcut) << 8);

  std::uint32_t flags_seen = 0;
  std::vector<GteState> states(kBatch);
  std::vector<std::uint32_t> commands(kBatch), in(kBatch * kStateInWords);
  for (unsigned done = 0; done < kStates; done += kBatch) {
    for (unsigned k = 0; k < kBatch; ++k) {
      states[k] = random_state(rng);
      commands[k] = GetParam().shortcut ? shortcut_word(GetParam().shortcut)
                                        : command_word(rng, GetParam().code);
      std::uint32_t* w = &in[k * kStateInWords];
      std::memcpy(w, states[k].regs.data(), 256);
      std::memcpy(w + 64, states[k].header.data(), 32);
      w[72] = commands[k];
    }
    auto input = memory.bytes(kBatchIn, in.size() * 4);
    ASSERT_TRUE(input);
    std::memcpy(input->data(), in.data(), in.size() * 4);
    // The three values arrive as a, b and c of the batch entry: shortcut, input address and count.
    ASSERT_TRUE(qel_testkit::call_test(module, kEntryBatch, GetParam().shortcut, kBatchIn, kBatch));
    auto output = memory.bytes(kBatchOut, std::uint64_t(kBatch) * kStateOutWords * 4);
    ASSERT_TRUE(output);
    const auto* out = reinterpret_cast<const std::uint32_t*>(output->data());
    for (unsigned k = 0; k < kBatch; ++k) {
      // Works on a copy, because the untouched state is printed if a word differs.
      GteState expected = states[k];
      reference_execute(expected, commands[k]);
      if (const auto second = shortcut_second_word(GetParam().shortcut)) {
        reference_execute(expected, *second);
      }
      std::uint32_t want[kStateOutWords];
      std::memcpy(want, expected.regs.data(), 256);
      std::memcpy(want + 64, expected.header.data(), 32);
      // The batch clears these slots first, so a record that the module does not write must be
      // zero in the model too.
      std::memcpy(want + 72, expected.records.data(), 120);
      const std::uint32_t* got = out + k * kStateOutWords;
      // Word 63 is FLAG, the last control register.
      flags_seen |= got[63];
      for (unsigned w = 0; w < kStateOutWords; ++w) {
        if (got[w] != want[w]) {
          std::string before;
          char line[64];
          for (unsigned r = 0; r < 64; ++r) {
            std::snprintf(line, sizeof line, "%s=%08x ", kRegisterNames[r], states[k].regs[r]);
            before += line;
          }
          // Ends the test at the first differing word, before the check of the gathered flags. The
          // number counts across batches: index 5 of the third batch is state 65541.
          FAIL() << "state " << done + k << ", command " << std::hex << commands[k] << ": "
                 << word_name(w) << " is " << got[w] << ", the model gives " << want[w]
                 << "\nstate before: " << before;
        }
      }
    }
  }
  // The states must reach every FLAG bit the command can set.
  EXPECT_EQ(flags_seen, GetParam().flags) << std::hex << "FLAG bits seen: " << flags_seen;
}

// A shortcut can have a narrower mask than its general command: ShortcutRtv0 expects kSaturation
// where MVMVA, with random option bits, expects kMatrix. The case names become test names, so they
// must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Commands, RandomStates,
    ::testing::Values(
        Case{"RTPS", 0x01, kProjection}, Case{"NCLIP", 0x06, 0x80018000},
        Case{"OP", 0x0C, kSaturation}, Case{"DPCS", 0x10, kColorBelow}, Case{"INTPL", 0x11, kColor},
        Case{"MVMVA", 0x12, kMatrix}, Case{"NCDS", 0x13, kColor}, Case{"CDP", 0x14, kColor},
        Case{"NCDT", 0x16, kColor}, Case{"NCCS", 0x1B, kColor}, Case{"CC", 0x1C, kColor},
        Case{"NCS", 0x1E, kColor}, Case{"NCT", 0x20, kColor}, Case{"SQR", 0x28, kSaturation},
        Case{"DCPL", 0x29, kColor}, Case{"DPCT", 0x2A, kColorBelow}, Case{"AVSZ3", 0x2D, kAverage},
        Case{"AVSZ4", 0x2E, kAverage}, Case{"RTPT", 0x30, kProjection},
        Case{"GPF", 0x3D, 0x81F80000}, Case{"GPL", 0x3E, kColor}, Case{"NCCT", 0x3F, kColor},
        Case{"NoOperation", 0x40, 0}, Case{"ShortcutRt", 0x12, kMatrix, kRt},
        Case{"ShortcutRtv0", 0x12, kSaturation, kRtv0},
        Case{"ShortcutRtir", 0x12, kSaturation, kRtir},
        Case{"ShortcutRtps", 0x01, kProjection, kRtps},
        Case{"ShortcutRtpt", 0x30, kProjection, kRtpt},
        Case{"ShortcutDpcs", 0x10, kColorBelow, kDpcs},
        Case{"KeptProjectionsRtpt", 0x30, kProjection, kRtptKept},
        // RTPT's screen words lie within 11 bits, so NCLIP's sum of them never leaves 32.
        Case{"KeptProjectionsRtptThenNclip", 0x30, 0, kRtptKeptNclip},
        Case{"ShortcutNclip", 0x06, 0x80018000, kNclip},
        Case{"ShortcutAvsz3", 0x2D, kAverage, kAvsz3}, Case{"ShortcutOp0", 0x0C, kSaturation, kOp0},
        Case{"ShortcutNccs", 0x1B, kColor, kNccs}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace gte_test
