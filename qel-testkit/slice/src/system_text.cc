#include "qel_testkit/slice/system_text.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <map>
#include <string_view>
#include <utility>

#include "qel_testkit/menu/menu_set.h"
#include "qel_testkit/text_tables.h"

namespace qel_testkit::slice {
namespace {

namespace menu = qel_testkit::menu;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kIds = 256;
constexpr std::uint32_t kFirstIdsNamed = 16;  // the new game's own and the gear shop's
constexpr std::uint16_t kFirstDigitCode = 16, kBlankCode = 195;
constexpr std::uint32_t kCodes = 256, kOneByteCodes = 0x80;

// A kind's system text table, its word and the first id of the menu kit's shop stock.
struct Kind {
  std::uint32_t table;
  std::string_view word;
  std::uint32_t first_stocked;
};
constexpr std::array<Kind, 5> kKinds = {{{23, "SWORD", menu::kShopFirstWeapon},
                                         {17, "RING", menu::kShopFirstAccessory},
                                         {22, "TONIC", menu::kShopFirstItem},
                                         {50, "PLATE", kIds},
                                         {51, "CANNON", kIds}}};

const Kind& kind_of(NamedKind kind) { return kKinds.at(static_cast<std::size_t>(kind)); }

bool named(const Kind& k, std::uint32_t id) {
  return id < kFirstIdsNamed ||
         (id >= k.first_stocked && id - k.first_stocked < menu::kShopStockIds);
}

std::string name_of(const Kind& k, std::uint32_t id) {
  return named(k, id) ? std::string(k.word) + " " + std::to_string(id) : std::string();
}

// A code a byte: the figures' codes their digits and the blank, the rest below 0x80 themselves;
// a code from 0x80 would be a byte the text renderer takes for a member's name, so it is a blank.
Bytes code_table() {
  std::vector<std::pair<std::uint8_t, std::uint8_t>> pairs;
  for (std::uint32_t c = 0; c < kCodes; ++c) {
    std::uint8_t byte = c < kOneByteCodes ? static_cast<std::uint8_t>(c) : ' ';
    if (c >= kFirstDigitCode && c < kFirstDigitCode + 10u)
      byte = static_cast<std::uint8_t>('0' + (c - kFirstDigitCode));
    if (c == kBlankCode) byte = ' ';
    pairs.emplace_back(0, byte);
  }
  return text::code_table(pairs);
}

}  // namespace

std::string shop_name(NamedKind kind, std::uint32_t id) { return name_of(kind_of(kind), id); }

std::vector<std::uint8_t> system_text() {
  constexpr std::uint32_t kCodeTable = 27;
  std::map<std::uint32_t, Bytes> tables = {{kCodeTable, code_table()}};
  for (const Kind& k : kKinds) {
    std::vector<Bytes> entries;
    for (std::uint32_t id = 0; id < kIds; ++id) {
      const std::string name = name_of(k, id);
      Bytes text(name.begin(), name.end());
      text.push_back(0);
      entries.push_back(std::move(text));
    }
    tables[k.table] = text::resource_table(0, entries);
  }
  return text::system_text(tables);
}

void put_name(menu::GameData& data, std::uint32_t n, std::string_view text) {
  constexpr std::uint8_t kNameEnd = 15;
  std::uint8_t* at = data.names[n];
  std::fill(std::begin(data.names[n]), std::end(data.names[n]), 0);
  for (const char c : text.substr(0, kNameCharacters)) {
    *at++ = static_cast<std::uint8_t>(c);
    *at++ = 0;
  }
  *at = kNameEnd;
}

menu::Options legible_menu(menu::Options options) {
  options.digit_glyphs = true;
  options.clear_list_columns = true;
  options.framed_panels = true;
  options.lettered_headings = true;
  return options;
}

}  // namespace qel_testkit::slice
