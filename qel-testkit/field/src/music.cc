/*
 * Prepares what the music stream callback needs in game memory: a two-byte row per track, the
 * callback's code and a digest entry for that code. load finds the callback through the dispatch
 * map, settles its bytes and hashes them; install then writes the three pieces.
 */
#include "qel_testkit/field/music.h"

#include <cstring>

#include "dispatch_map_reader.h"

namespace qel_testkit::field {
namespace {

constexpr int kCallbackDispatcher = 10;  // one argument, no result

}  // namespace

// Tracks from kWaveBanks up get kNoWaveBank. The use value cycles through 1, 0, 2, so track 5 gets
// 2, as 5 % 3 is 2.
MusicTrack FieldMusic::track(std::uint32_t t) {
  const std::uint8_t bank = t < kWaveBanks ? static_cast<std::uint8_t>(t) : kNoWaveBank;
  const std::uint8_t uses[3] = {1, 0, 2};
  return {bank, uses[t % 3]};
}

std::vector<std::uint8_t> FieldMusic::wave_table() {
  std::vector<std::uint8_t> table;
  for (std::uint32_t t = 0; t < kTracks; ++t) {
    table.push_back(track(t).wave_bank);
    table.push_back(track(t).shared_use);
  }
  return table;
}

std::expected<FieldMusic, std::string> FieldMusic::load() {
  auto map = qel_dispatch_test::read_dispatch_map(QEL_FIELD_DISPATCH_MAP, QEL_FIELD_STUB_NAMES,
                                                  QEL_FIELD_DIGEST_GROUPS);
  if (!map) return std::unexpected(map.error());
  const auto* row = map->find(kCallbackDispatcher, kGatherWaveChunk);
  if (row == nullptr || row->candidates.empty() || row->candidates[0].length == 0) {
    return std::unexpected("the dispatch map has no checked row for the music stream callback");
  }
  const auto& c = row->candidates[0];
  const auto group = map->groups.find(c.group);
  if (group == map->groups.end())
    return std::unexpected("no digest entry for code group " + c.group);
  FieldMusic m;
  const auto known = map->known.find(c.group);
  if (known != map->known.end()) {
    m.code_ = known->second;
  } else {
    // Without known bytes, a repeatable pattern of the row's length is made: byte 0 is 0x5A, and
    // byte 7 is 0x5A ^ 259 cut to 0x59.
    m.code_.resize(c.length);
    for (std::uint32_t i = 0; i < c.length; ++i) {
      m.code_[i] = static_cast<std::uint8_t>(0x5A ^ (i * 37));
    }
  }
  // Hashed after either branch, so the digest fits the bytes that install writes.
  m.digest_ = qel_dispatch_test::fnv1a64(m.code_.data(), m.code_.size());
  m.digest_entry_ = qel_dispatch_test::digest_entry(group->second);
  return m;
}

std::expected<void, std::string> FieldMusic::install(qel_core::memory::GameMemory& memory) const {
  const auto entry = qel_dispatch_test::known_digest_entry(digest_);
  for (const auto& [address, bytes] :
       {std::pair{kWaveTable, wave_table()}, std::pair{kGatherWaveChunk, code_},
        std::pair{digest_entry_, std::vector<std::uint8_t>(entry.begin(), entry.end())}}) {
    // The first failed write ends the loop, and earlier writes stay in memory.
    if (auto done = memory.write(address, bytes); !done) {
      return std::unexpected(done.error().message());
    }
  }
  return {};
}

}  // namespace qel_testkit::field
