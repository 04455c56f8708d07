/*
 * Turns textual AI scripts into 4-byte instructions, an opcode then three operand bytes, and maps
 * opcodes back to mnemonics. Both directions search the same table of names, opcodes and operand
 * widths, so a new instruction needs just one row. The assembler cuts its text into pieces, takes
 * an optional label off the front of each, looks up the mnemonic and packs the operands by width.
 * Labels wait until the next instruction fixes their byte offset. The first error ends the
 * assembly with a message that starts with a line number.
 */
#include "qel_testkit/battle/ai_script.h"

#include <array>
#include <charconv>
#include <optional>

namespace qel_testkit::battle {
namespace {

using u8 = std::uint8_t;
using u32 = std::uint32_t;

// An instruction's shape: the widths of its operands (1 a byte, 2 a 16-bit immediate), which
// fill bytes 1 to 3 in order.
struct Form {
  // A view, so it must point at a literal or at a string that lives as long as the table.
  std::string_view name;
  u8 op;
  // Zeros may only trail: the assembler counts the nonzero widths and then reads that many from
  // the front.
  std::array<u8, 3> widths;
};
// B stands for a one-byte operand and H for a 16-bit one; the widths of a shape must add up to at
// most 3, the room left after the opcode.
constexpr std::array<u8, 3> kNone{0, 0, 0}, kB{1, 0, 0}, kBB{1, 1, 0}, kBBB{1, 1, 1};
constexpr std::array<u8, 3> kBH{1, 2, 0}, kH{2, 0, 0};

// The order fixes opcodes, because a name's place here is added to its group's first opcode.
constexpr std::string_view kOperations[] = {"add", "sub", "mul", "div", "rem", "and", "or", "xor"};

// Builds the table by value; the two lookups below each keep a static copy made on first use.
std::vector<Form> forms() {
  std::vector<Form> f = {
      {"set_field", 1, kBB},
      {"set_field_from_byte", 2, kBB},
      {"copy_entry", 3, kBB},
      {"set_byte", 4, kBB},
      {"set_half", 5, kBH},
      {"set_fixed", 6, kBBB},
      {"set_ai_var", 7, kBB},
      {"set_own_attr8", 40, kBB},
      {"set_own_attr16", 41, kBH},
      {"get_attr8", 42, kBBB},
      {"put_attr8", 43, kBBB},
      {"get_attr16", 44, kBBB},
      {"put_attr16", 45, kBBB},
      {"get_gear_word", 46, kBBB},
      {"put_gear_word", 47, kBBB},
      {"get_ai_var", 48, kBB},
      {"put_ai_var", 49, kBB},
      {"move_byte", 50, kBB},
      {"move_half", 51, kBB},
      {"move_word", 52, kBB},
      {"widen_byte", 53, kBB},
      {"widen_half", 54, kBB},
      {"clear_bytes", 55, kNone},
      {"clear_halves", 56, kNone},
      {"set_exp_reward", 57, kH},
      {"set_money_reward", 58, kH},
      {"set_odd_bytes", 59, kBBB},
      {"set_even_bytes", 60, kBBB},
      {"set_field_pair", 61, kBBB},
      {"random_byte", 62, kBB},
      {"random_half", 63, kBH},
      {"pick_party_on_foot", 64, kBB},
      {"pick_party_own_group", 65, kBB},
      {"pick_enemy_own_group", 66, kBB},
      {"pick_party_other_group", 67, kBB},
      {"pick_enemy_other_group", 68, kBB},
      {"pick_party_soonest", 69, kBB},
      {"pick_enemy_soonest", 70, kBB},
      {"pick_party_weakest", 71, kBB},
      {"pick_enemy_weakest", 72, kBB},
      {"pick_party_gear_own_group", 73, kBB},
      {"pick_party_in_gear", 74, kBB},
      {"pick_enemy_in_gear", 75, kBB},
      {"count_party_in_group", 76, kBB},
      {"count_enemies_in_group", 77, kBB},
      {"read_reach", 78, kBB},
      {"count_party_in_group_of", 79, kBB},
      {"count_enemies_in_group_of", 80, kBB},
      {"count_item", 81, kBB},
      {"set_field_half", 82, kBB},
      {"get_gold", 83, kB},
      {"pick_character", 84, kBB},
      {"get_result_code", 85, kB},
      {"pick_hidden_enemy", 86, kBB},
      {"pick_party_down", 87, kB},
      {"count_party_standing", 88, kB},
      {"count_enemies_standing", 89, kB},
      {"pick_party_weakest_gear", 90, kBB},
      {"pick_enemy_weakest_gear", 91, kBB},
      {"pick_party_attr", 92, kBBB},
      {"pick_enemy_attr", 93, kBBB},
      {"pick_party_gear_attr", 94, kBBB},
      {"pick_enemy_gear_attr", 95, kBBB},
      {"pick_party_attr_any", 96, kBBB},
      {"pick_party_gear_attr_any", 97, kBBB},
      {"mark_reaction", 98, kNone},
      {"set_hidden", 99, kB},
      {"get_own_bit", 100, kB},
      {"party_visible", 101, kBB},
      {"enemies_visible", 102, kBB},
      {"party_in_group_of", 103, kBB},
      {"enemies_in_group_of", 104, kBB},
      {"miss_self", 105, kNone},
      {"add_word", 106, kBBB},
      {"sub_word", 107, kBBB},
      {"mul_word", 108, kBB},
      {"div_word", 109, kBB},
      {"set_event_var", 112, kBB},
      {"set_party_flag", 113, kBB},
      {"set_reach", 114, kBBB},
      {"force_next_turn", 115, kB},
      {"reset_timers", 116, kNone},
      // Conditions.
      {"always", 0x80, kNone},
      {"if_byte_eq", 0x81, kBB},
      {"if_half_eq", 0x82, kBH},
      {"if_byte_le", 0x83, kBB},
      {"if_half_le", 0x84, kBH},
      {"if_byte_ge", 0x85, kBB},
      {"if_half_ge", 0x86, kBH},
      {"if_bytes_eq", 0x87, kBB},
      {"if_halves_eq", 0x88, kBB},
      {"if_bytes_le", 0x89, kBB},
      {"if_halves_le", 0x8A, kBB},
      {"if_byte_any", 0x8B, kBB},
      {"if_half_any", 0x8C, kBH},
      {"if_bytes_any", 0x8D, kBB},
      {"if_halves_any", 0x8E, kBB},
      {"if_byte_ne", 0x8F, kBB},
      {"if_half_ne", 0x90, kBH},
      {"if_bytes_ne", 0x91, kBB},
      {"if_halves_ne", 0x92, kBB},
      {"if_words_eq", 0x93, kBB},
      {"if_words_le", 0x94, kBB},
      {"if_slot_down", 0x95, kB},
      {"if_group_empty", 0x96, kB},
      {"if_front_gone", 0x97, kNone},
      {"if_enemies_gone", 0x98, kNone},
      {"any_of", 0x99, kNone},
      {"also_always", 0x9A, kNone},
      {"if_hidden", 0x9B, kNone},
      {"end", 0xFF, kNone},
      {"end_alt", 0xFD, kNone},
  };
  // The arithmetic groups: byte with an immediate, halfword with an immediate, then the
  // three-address byte and halfword forms.
  static std::vector<std::string> names;
  // Filled once and never touched again: the rows hold views into these strings, so a second fill
  // could move them and leave an earlier table's names dangling.
  if (names.empty()) {
    for (const char* suffix : {"_byte", "_half", "_bytes", "_halves"}) {
      for (const std::string_view o : kOperations) names.push_back(std::string(o) + suffix);
    }
  }
  // Opcodes 8 to 39, eight per suffix. For k = 10 the group is 1 and the operation is the third,
  // which gives "mul_half", opcode 18, with a byte and a 16-bit immediate.
  for (u32 k = 0; k < 32; ++k) {
    const u32 group = k / 8;
    f.push_back({names[k], static_cast<u8>(8 + k), group == 0 ? kBB : group == 1 ? kBH : kBBB});
  }
  return f;
}

// Compares the whole name, case included, and gives nothing for an unknown one.
std::optional<Form> form_named(std::string_view name) {
  static const std::vector<Form> all = forms();
  for (const Form& f : all) {
    if (f.name == name) return f;
  }
  return std::nullopt;
}

// The opcodes below 0x80 that have no row in the table. Giving one of them a row means taking it
// out here, or "entry" would still accept it.
bool is_default(u32 op) { return op == 0 || op == 110 || op == 111 || (op >= 117 && op <= 127); }
// The range leaves out 0xFD and 0xFF, so a label cannot stand on "end" or "end_alt".
bool starts_rule(u8 op) { return op >= 0x80 && op <= 0xEF; }

// Decimal, or hexadecimal after 0x. The whole word must be digits, so a sign, trailing characters,
// a bare "0x" or a value past 32 bits gives nothing.
std::optional<u32> parse_number(std::string_view s) {
  u32 v = 0;
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) s.remove_prefix(2), base = 16;
  const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (error != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Runs of blanks, tabs and commas count as one separator, so "1,2" and "1 , 2" both give two words
// and no word is empty.
std::vector<std::string_view> words_of(std::string_view s) {
  std::vector<std::string_view> out;
  std::size_t k = 0;
  while (k < s.size()) {
    while (k < s.size() && (s[k] == ' ' || s[k] == '\t' || s[k] == ',')) ++k;
    const std::size_t from = k;
    while (k < s.size() && s[k] != ' ' && s[k] != '\t' && s[k] != ',') ++k;
    if (k > from) out.push_back(s.substr(from, k - from));
  }
  return out;
}

}  // namespace

// Empty text, or text of comments alone, gives an empty script and no error.
std::expected<AiScript, std::string> assemble_ai_script(std::string_view text) {
  AiScript out;
  std::vector<std::pair<std::string, u32>> waiting;  // labels and their lines, before a rule
  u32 line = 1;
  // Captures the line by reference, so a message carries the value it has at the time of the call.
  const auto fail = [&](const std::string& why) {
    return std::unexpected("line " + std::to_string(line) + ": " + why);
  };
  std::size_t at = 0;
  // Equality is let through for text that ends in a separator, which yields one last empty piece;
  // the step past the end then stops the loop.
  while (at <= text.size()) {
    std::size_t end = text.find_first_of(";\n", at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(at, end - at);
    // The piece is already cut at ';', so a comment ends there as well as at a newline.
    if (const std::size_t hash = piece.find('#'); hash != std::string_view::npos) {
      piece = piece.substr(0, hash);
    }
    std::vector<std::string_view> w = words_of(piece);
    // The label may share its piece with an instruction or stand alone; several in a row end up at
    // the same offset.
    if (!w.empty() && w[0].size() > 1 && w[0].back() == ':') {
      const std::string name(w[0].substr(0, w[0].size() - 1));
      if (out.labels.contains(name)) return fail("the label \"" + name + "\" is used twice");
      // Waiting labels are not in the map yet, so duplicates have to be looked for in both places.
      for (const auto& [n, l] : waiting) {
        if (n == name) return fail("the label \"" + name + "\" is used twice");
      }
      waiting.emplace_back(name, line);
      w.erase(w.begin());
    }
    if (!w.empty()) {
      std::array<u8, 4> ins{};
      std::array<u8, 3> widths{};
      if (w[0] == "entry") {
        ins[0] = 0;
        widths = kBBB;
        if (w.size() != 5) return fail("\"entry\" takes an opcode and three operands");
        const auto op = parse_number(w[1]);
        if (!op || !is_default(*op)) return fail("\"entry\" takes an opcode without a row");
        ins[0] = static_cast<u8>(*op);
        // Dropping the opcode word leaves the name and three operands, the form the shared count
        // check and packing below expect.
        w.erase(w.begin() + 1);
      } else {
        const auto f = form_named(w[0]);
        if (!f) return fail("no mnemonic \"" + std::string(w[0]) + "\"");
        ins[0] = f->op;
        widths = f->widths;
      }
      u32 needed = 0;
      for (const u8 width : widths) needed += width != 0;
      if (w.size() - 1 != needed) {
        return fail("\"" + std::string(w[0]) + "\" takes " + std::to_string(needed) + " operands");
      }
      u32 place = 1;
      for (u32 k = 0; k < needed; ++k) {
        const auto v = parse_number(w[k + 1]);
        const u32 top = widths[k] == 1 ? 0xFF : 0xFFFF;
        if (!v || *v > top) {
          return fail("operand " + std::to_string(k + 1) + " of \"" + std::string(w[0]) +
                      "\" is no number up to " + std::to_string(top));
        }
        // Low byte first: "set_half 5 0x1234" becomes 05 05 34 12. Bytes no operand fills stay 0,
        // as in "set_exp_reward 300", which gives 57, 44, 1, 0.
        ins[place++] = static_cast<u8>(*v);
        if (widths[k] == 2) ins[place++] = static_cast<u8>(*v >> 8);
      }
      if (!waiting.empty()) {
        if (!starts_rule(ins[0])) return fail("a label stands on no rule's first condition");
        // The offset is taken before the instruction is appended, so it names the opcode byte and
        // is a multiple of 4.
        for (const auto& [n, l] : waiting) out.labels[n] = static_cast<u32>(out.bytes.size());
        waiting.clear();
      }
      if (out.bytes.size() + ins.size() > kMostAiScriptBytes) {
        return fail("the script is longer than " + std::to_string(kMostAiScriptBytes) + " bytes");
      }
      out.bytes.insert(out.bytes.end(), ins.begin(), ins.end());
    }
    // Counted after the piece is handled, so its errors name its own line; pieces parted by ';'
    // share one.
    if (end < text.size() && text[end] == '\n') ++line;
    at = end + 1;
  }
  if (!waiting.empty()) {
    // Points the message at the first label left over rather than at the end of the text.
    line = waiting.front().second;
    return fail("a label stands on no rule's first condition");
  }
  return out;
}

// Gives an empty view for an opcode without a row; the others stay valid after the call, since the
// names are literals or static strings.
std::string_view ai_mnemonic(std::uint8_t op) {
  static const std::vector<Form> all = forms();
  for (const Form& f : all) {
    if (f.op == op) return f.name;
  }
  return {};
}

}  // namespace qel_testkit::battle
