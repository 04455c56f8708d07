// The two-operand forms and the general compare-and-branch against a reference written here from
// their rules, on random variables (each signed or unsigned at random), random immediates and
// random variable references (odd offsets among them), in every operand kind. Each batch runs a
// few thousand instructions one at a time through the translated module, in order, as the
// reference does; the pc after each and the variable it computed into must agree.
#include <random>

#include "field_script_fixture.h"

namespace field_script_test {
namespace {

constexpr u32 kCasesPerRule = 1u << 18;
constexpr u32 kBatch = 3072;  // instructions of at most 8 bytes: the code fits the package room
constexpr u32 kVariableBytes = 2048;  // references 0 to 2,047, odd ones too
static_assert(kBatch <= kCaseCapacity);

// The variables as the rules read and write them.
struct Variables {
  std::array<u16, 1024> raw{};
  std::array<bool, 1024> is_unsigned{};

  std::int64_t read(u32 offset) const {
    const u32 i = offset / 2;
    return is_unsigned[i] ? std::int64_t{raw[i]} : std::int64_t{std::int16_t(raw[i])};
  }
  void write(u32 offset, std::int64_t v) { raw[offset / 2] = static_cast<u16>(v & 0xFFFF); }
  // A 16-bit pattern read as the variable at offset is.
  std::int64_t like(u32 offset, std::int64_t bits) const {
    const u16 b = static_cast<u16>(bits & 0xFFFF);
    return is_unsigned[offset / 2] ? std::int64_t{b} : std::int64_t{std::int16_t(b)};
  }
};

// The two-operand forms, in the order of the reference below.
constexpr std::array<const char*, 10> kForms = {
    "field_event_set_variable",      "field_event_add_variable",    "field_event_subtract_variable",
    "field_event_multiply_variable", "field_event_divide_variable", "field_event_and_variable",
    "field_event_or_variable",       "field_event_xor_variable",    "field_event_set_variable_bit",
    "field_event_clear_variable_bit"};

std::int64_t two_operand(u32 form, std::int64_t v, std::int64_t x) {
  const std::int64_t bit = std::int64_t{1} << (x & 31);
  switch (form) {
    case 0:
      return x;
    case 1:
      return v + x;
    case 2:
      return v - x;
    case 3:
      return v * x;
    case 4: {
      const std::int64_t d = x == 0 ? 1 : x;  // an operand of 0 counts as 1
      return v / d;                           // truncating toward zero
    }
    case 5:
      return v & x;
    case 6:
      return v | x;
    case 7:
      return v ^ x;
    case 8:
      return v | bit;
    case 9:
      return v & ~bit;
  }
  ADD_FAILURE() << "no form " << form;
  return 0;
}

// The general branch's operands by the mode's high nibble, then its test by the low nibble.
bool branch_holds(const Variables& vars, u16 a, u16 b, u8 mode) {
  std::int64_t x = 0, y = 0;
  switch (mode >> 4) {
    case 0x0:
      x = vars.read(a);
      y = vars.like(a, vars.read(b));
      break;
    case 0x4:
      x = vars.read(a);
      y = vars.like(a, b);
      break;
    case 0x8:
      x = vars.like(b, a);
      y = vars.read(b);
      break;
    case 0xC:
      x = std::int16_t(a);
      y = std::int16_t(b);
      break;
  }
  switch (mode & 0xF) {
    case 0:
      return x == y;
    case 1:
    case 7:
      return x != y;
    case 2:
      return x > y;
    case 3:
      return x < y;
    case 4:
      return x >= y;
    case 5:
      return x <= y;
    case 6:
    case 9:
      return (x & y) != 0;
    case 8:
      return (x | y) != 0;
    case 10:
      return (~x & y) != 0;
  }
  return false;
}

class Reference : public FieldScript {
 protected:
  // Values that catch the edges (signs, overflow, the shift and bit limits) half the time.
  u16 value() {
    static constexpr u16 kEdges[] = {0,  1,      2,      15,     16,     31,     32,    33,
                                     47, 0x7FFE, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};
    if (rng() % 2) return kEdges[rng() % std::size(kEdges)];
    return static_cast<u16>(rng());
  }
  u16 offset() { return static_cast<u16>(rng() % kVariableBytes); }

  Variables random_variables() {
    Variables v;
    for (u32 i = 0; i < v.raw.size(); ++i) {
      v.raw[i] = value();
      v.is_unsigned[i] = rng() % 2 != 0;
    }
    return v;
  }

  // Loads the batch with the variables, runs every instruction once, in order, from the pcs
  // given, watching a variable each; the pc after each and the watched variable's bits.
  std::vector<std::pair<u16, u16>> run_batch(const ScriptAssembler& a, const Variables& vars,
                                             const std::vector<std::pair<u16, u16>>& cases) {
    std::vector<u32> unsigned_variables;
    for (u32 i = 0; i < vars.raw.size(); ++i) {
      if (vars.is_unsigned[i]) unsigned_variables.push_back(i);
    }
    load(a, {{0, 1, "start"}}, unsigned_variables);
    std::memcpy(memory + L::kEventVariables, vars.raw.data(), sizeof(vars.raw));
    for (u32 i = 0; i < cases.size(); ++i) {
      set(kCaseTable + 4 * i, cases[i].first | u32{cases[i].second} << 16);
    }
    make_current(0, 0);
    set(L::kEventYieldEndsRun, 1);
    call(kRunEach, static_cast<u32>(cases.size()), kCaseTable);
    std::vector<std::pair<u16, u16>> out;
    for (u32 i = 0; i < cases.size(); ++i) {
      const u32 w = word(kCaseTable + 4 * i);
      out.emplace_back(static_cast<u16>(w), static_cast<u16>(w >> 16));
    }
    return out;
  }

  std::mt19937 rng{0xF1E1D};
};

TEST_F(Reference, TwoOperandFormsAgreeWithTheirRules) {
  for (u32 form = 0; form < kForms.size(); ++form) {
    u32 failures = 0;
    for (u32 done = 0; done < kCasesPerRule && failures < 5; done += kBatch) {
      Variables vars = random_variables();
      auto a = script();
      a.label("start");
      struct Instruction {
        u16 destination;
        bool immediate;
        u16 operand;  // the immediate's bits or the operand variable's offset
      };
      std::vector<Instruction> program;
      std::vector<std::pair<u16, u16>> cases;
      for (u32 i = 0; i < kBatch; ++i) {
        Instruction ins{offset(), rng() % 2 != 0, 0};
        ins.operand = ins.immediate ? value() : offset();
        cases.emplace_back(static_cast<u16>(a.size()), ins.destination);
        a.op(kForms[form], {O::half(ins.destination),
                            ins.immediate ? O::selected_immediate(std::int16_t(ins.operand))
                                          : O::half(ins.operand),
                            O::flag_byte()});
        program.push_back(ins);
      }
      const auto out = run_batch(a, vars, cases);
      for (u32 i = 0; i < kBatch && failures < 5; ++i) {
        const Instruction& ins = program[i];
        const std::int64_t v = vars.read(ins.destination);
        const std::int64_t x =
            ins.immediate ? std::int64_t{std::int16_t(ins.operand)} : vars.read(ins.operand);
        vars.write(ins.destination, two_operand(form, v, x));
        const u16 want = vars.raw[ins.destination / 2];
        if (out[i].second != want || out[i].first != past(kForms[form], 6, cases[i].first)) {
          ++failures;
          ADD_FAILURE() << kForms[form] << " of " << v << " and " << x
                        << (ins.immediate ? " (immediate)" : " (variable)") << ": stored "
                        << out[i].second << ", the rules give " << want << "; pc " << out[i].first;
        }
      }
    }
  }
}

TEST_F(Reference, BranchTestsAgreeWithTheirRules) {
  // Tests 0 to 10 one by one, then 11 to 15 together.
  for (u32 test = 0; test <= 11; ++test) {
    u32 failures = 0;
    for (u32 done = 0; done < kCasesPerRule && failures < 5; done += kBatch) {
      const Variables vars = random_variables();
      auto a = script();
      a.label("start");
      struct Instruction {
        u16 a, b;
        u8 mode;
        u16 target;
      };
      std::vector<Instruction> program;
      std::vector<std::pair<u16, u16>> cases;
      for (u32 i = 0; i < kBatch; ++i) {
        // The four kinds, and now and then one of the others.
        static constexpr u8 kKinds[] = {0x0, 0x4, 0x8, 0xC, 0x0, 0x4, 0x8, 0xC, 0x0, 0x4,
                                        0x8, 0xC, 0x0, 0x4, 0x8, 0xC, 0x1, 0x6, 0xB, 0xF};
        const u8 kind = kKinds[rng() % std::size(kKinds)];
        const u8 t = static_cast<u8>(test < 11 ? test : 11 + rng() % 5);
        const bool a_variable = kind == 0x0 || kind == 0x4;
        const bool b_variable = kind == 0x0 || kind == 0x8;
        const u16 pc = static_cast<u16>(a.size());
        Instruction ins{a_variable ? offset() : value(), b_variable ? offset() : value(),
                        static_cast<u8>(kind << 4 | t), static_cast<u16>(pc + 8 + 1 + rng() % 100)};
        cases.emplace_back(pc, 0);
        a.op("field_event_branch_if_false",
             {O::half(ins.a), O::half(ins.b), O::byte(ins.mode), O::half(ins.target)});
        program.push_back(ins);
      }
      const auto out = run_batch(a, vars, cases);
      for (u32 i = 0; i < kBatch && failures < 5; ++i) {
        const Instruction& ins = program[i];
        const bool holds = branch_holds(vars, ins.a, ins.b, ins.mode);
        const u16 want =
            holds ? past("field_event_branch_if_false", 8, cases[i].first) : ins.target;
        if (out[i].first != want) {
          ++failures;
          ADD_FAILURE() << "mode " << std::hex << int(ins.mode) << " on " << ins.a << ", " << ins.b
                        << std::dec << ": the rules " << (holds ? "fall through" : "jump")
                        << ", the module went to " << out[i].first;
        }
      }
    }
  }
}

}  // namespace
}  // namespace field_script_test
