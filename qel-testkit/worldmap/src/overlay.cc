/*
 * Prepares the world-map overlay as an ordered list of memory writes and applies it to a game
 * memory. load() reads the dispatch map and hands it to from_map(), which gathers code for the
 * map's rows, then the data tables, then the code digests. install() carries the list out in that
 * order and changes nothing in the object, so one overlay can be installed into several memories.
 */
#include "qel_testkit/worldmap/overlay.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "dispatch_map_reader.h"
#include "qel_testkit/geometry_tables.h"
#include "qel_testkit/worldmap/cloud_tables.h"
#include "qel_testkit/worldmap/effect_tables.h"
#include "qel_testkit/worldmap/sky_tables.h"
#include "qel_testkit/worldmap/spawn_lists.h"
#include "qel_testkit/worldmap/terrain_tables.h"
#include "qel_testkit/worldmap/view_tables.h"

namespace qel_testkit::worldmap {

namespace {

constexpr const char* kOverlay = "worldmap";
// The value 1.0 in the matrix's fixed-point entries.
constexpr std::int16_t kOne = 4096;

// Code of the kit's own for a group: bytes that differ from group to group.
std::vector<std::uint8_t> made_up_code(const std::string& group, std::uint32_t length) {
  // Seeded by the group's name alone, so the same group gets the same bytes on every run.
  const std::uint64_t seed =
      qel_dispatch_test::fnv1a64(reinterpret_cast<const std::uint8_t*>(group.data()), group.size());
  std::vector<std::uint8_t> code(length);
  for (std::uint32_t i = 0; i < length; ++i) {
    code[i] = static_cast<std::uint8_t>((seed >> (8 * (i % 8))) ^ (i * 37) ^ 0xA7);
  }
  return code;
}

// Negative values come out in two's complement: -1 at width 2 is FF FF. The width must not exceed
// 8.
std::vector<std::uint8_t> le_bytes(std::initializer_list<std::int64_t> values, std::size_t width) {
  std::vector<std::uint8_t> out;
  for (const std::int64_t v : values) {
    for (std::size_t k = 0; k < width; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
  }
  return out;
}

}  // namespace

std::expected<WorldmapOverlay, std::string> WorldmapOverlay::load() {
  auto map = qel_dispatch_test::read_dispatch_map(
      QEL_WORLDMAP_DISPATCH_MAP, QEL_WORLDMAP_STUB_NAMES, QEL_WORLDMAP_DIGEST_GROUPS);
  if (!map) return std::unexpected(map.error());
  return from_map(*map);
}

std::expected<WorldmapOverlay, std::string> WorldmapOverlay::from_map(
    const qel_dispatch_test::DispatchMap& map) {
  WorldmapOverlay o;
  std::map<std::string, std::vector<std::uint8_t>> codes;
  std::vector<Write> digests;
  for (const auto& row : map.rows) {
    for (const auto& c : row.candidates) {
      // Candidates with no code, or belonging to another overlay, add neither a write nor a row.
      if (c.length == 0 || c.overlay != kOverlay) continue;
      const auto group = map.groups.find(c.group);
      if (group == map.groups.end())
        return std::unexpected("no digest entry for code group " + c.group);
      // Code is made once per group, on its first candidate, whose length sets the size of made-up
      // code. Later candidates reuse those bytes, and the group adds a single digest.
      auto [code, fresh] = codes.try_emplace(c.group);
      if (fresh) {
        const auto known = map.known.find(c.group);
        code->second = known != map.known.end() ? known->second : made_up_code(c.group, c.length);
        // Computed over the very bytes that will be written, known or made up, so that the digest
        // entry matches the code in memory.
        const std::uint64_t digest =
            qel_dispatch_test::fnv1a64(code->second.data(), code->second.size());
        const auto entry = qel_dispatch_test::known_digest_entry(digest);
        digests.push_back({qel_dispatch_test::digest_entry(group->second),
                           std::vector<std::uint8_t>(entry.begin(), entry.end())});
      }
      o.writes_.push_back({row.address, code->second});
      o.rows_.push_back({row.address, c.routine});
    }
  }
  if (o.rows_.empty()) return std::unexpected("the dispatch map has no world-map rows");
  // Only the rows are sorted; the writes keep the order in which they were added.
  std::ranges::sort(o.rows_, {}, &Row::address);
  o.writes_.push_back({kIdentityMatrix, le_bytes({kOne, 0, 0, 0, kOne, 0, 0, 0, kOne, 0}, 2)});
  // The nine entries and their padding halfword take 20 bytes, so the translation begins there.
  o.writes_.push_back({kIdentityMatrix + 20, le_bytes({0, 0, 0}, 4)});
  o.writes_.push_back(
      {kGridCornerCells,
       le_bytes({kCornerCells[0], kCornerCells[1], kCornerCells[2], kCornerCells[3]}, 2)});
  // The terrain tables, the sky's and the horizon's corners, the clouds' tables, the cull data and
  // the camera's tables, and the executable's sine, root and arctangent tables that the terrain
  // queries, the headings and the layers read.
  auto tables = terrain_tables().runs();
  for (auto& run : sky_tables().runs()) tables.push_back(std::move(run));
  for (auto& run : cloud_tables().runs()) tables.push_back(std::move(run));
  for (auto& run : view_tables().runs()) tables.push_back(std::move(run));
  for (auto& run : geometry_tables::runs()) tables.push_back(std::move(run));
  for (auto& run : effect_tables().runs()) tables.push_back(std::move(run));
  for (auto& run : spawn_lists().runs()) tables.push_back(std::move(run));
  for (auto& [address, bytes] : tables) o.writes_.push_back({address, std::move(bytes)});
  // The digests go last: memory without the digest table still takes the code and the data.
  o.writes_.insert(o.writes_.end(), digests.begin(), digests.end());
  return o;
}

// Stops at the first write that fails and returns its message. Earlier writes are not undone, so
// when only the digest table is missing, the code and data are already in place although an error
// comes back.
std::expected<void, std::string> WorldmapOverlay::install(
    qel_core::memory::GameMemory& memory) const {
  for (const auto& [address, bytes] : writes_) {
    if (auto done = memory.write(address, bytes); !done)
      return std::unexpected(done.error().message());
  }
  return {};
}

}  // namespace qel_testkit::worldmap
