#include "qel_testkit/battle/overlay.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "dispatch_map_reader.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/disc/overlay_code.h"

namespace qel_testkit::battle {
namespace {

using qel_dispatch_test::Candidate;
using qel_dispatch_test::DispatchMap;

constexpr std::uint32_t kDigestKnown = 1;
constexpr unsigned kTableEntries = 16;

bool battle_overlay(std::string_view overlay) {
  return std::find(std::begin(BattleOverlay::kOverlays), std::end(BattleOverlay::kOverlays),
                   overlay) != std::end(BattleOverlay::kOverlays);
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

std::vector<std::uint8_t> table(std::uint16_t (*bit)(unsigned)) {
  std::vector<std::uint8_t> out;
  for (unsigned n = 0; n < kTableEntries; ++n) {
    out.push_back(static_cast<std::uint8_t>(bit(n)));
    out.push_back(static_cast<std::uint8_t>(bit(n) >> 8));
  }
  return out;
}

std::expected<void, std::string> write(qel_core::memory::GameMemory& memory, std::uint32_t address,
                                       std::span<const std::uint8_t> bytes) {
  if (auto done = memory.write(address, bytes); !done) return std::unexpected(done.error().message());
  return {};
}

}  // namespace

std::expected<BattleOverlay, std::string> BattleOverlay::load() {
  auto map = qel_dispatch_test::read_dispatch_map(QEL_BATTLE_DISPATCH_MAP, QEL_BATTLE_STUB_NAMES,
                                                  QEL_BATTLE_DIGEST_GROUPS);
  if (!map) return std::unexpected(map.error());
  return from_map(*map);
}

std::expected<BattleOverlay, std::string> BattleOverlay::from_map(const DispatchMap& map) {
  BattleOverlay o;
  std::map<std::string, std::uint32_t> digest_of_group;
  for (const auto& row : map.rows) {
    for (const Candidate& c : row.candidates) {
      if (c.length == 0 || !battle_overlay(c.overlay)) continue;
      const auto group = map.groups.find(c.group);
      if (group == map.groups.end()) return std::unexpected("no digest entry for code group " + c.group);
      const auto known = map.known.find(c.group);
      auto bytes = known != map.known.end() ? known->second : disc::group_code(group->second, c.length);
      bytes.resize(c.length);
      for (const Code& other : o.code_) {
        const bool apart = other.address + other.bytes.size() <= row.address ||
                           row.address + c.length <= other.address;
        if (!apart) {
          return std::unexpected("the dispatch map checks overlapping battle code at " +
                                 std::to_string(row.address));
        }
      }
      if (!digest_of_group.contains(c.group)) {
        digest_of_group[c.group] = group->second;
        o.digests_.push_back({kDigestTable + kDigestEntry * group->second,
                              qel_dispatch_test::fnv1a64(bytes.data(), bytes.size())});
      }
      o.code_.push_back({row.address, c.overlay, c.group, std::move(bytes)});
    }
  }
  return o;
}

std::expected<void, std::string> BattleOverlay::install(qel_core::memory::GameMemory& memory) const {
  for (const Code& c : code_) {
    if (auto done = write(memory, c.address, c.bytes); !done) return done;
  }
  for (const Digest& d : digests_) {
    std::vector<std::uint8_t> entry(8);
    std::memcpy(entry.data(), &d.value, 8);
    put_u32(entry, kDigestKnown);
    if (auto done = write(memory, d.entry, entry); !done) return done;
  }
  if (auto done = write(memory, kSlotBits, table(&slot_bit)); !done) return done;
  return write(memory, kFlagBits, table(&flag_bit));
}

}  // namespace qel_testkit::battle
