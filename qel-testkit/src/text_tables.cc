/*
 * Builds little-endian binary tables in memory. The header and its offset slots are reserved as
 * zeros first, and each slot is filled in when its entry is appended and the start is known.
 * system_text() wraps several such tables in one offset_block().
 */
#include "qel_testkit/text_tables.h"

namespace qel_testkit::text {

namespace {

void put_u16(Bytes& out, std::size_t at, std::uint32_t value) {
  out[at] = static_cast<std::uint8_t>(value);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void put_u32(Bytes& out, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; i++) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

Bytes resource_table(std::uint16_t key, const std::vector<Bytes>& entries) {
  Bytes out(4 + 2 * entries.size(), 0);
  put_u16(out, 0, key);
  for (std::size_t i = 0; i < entries.size(); i++) {
    // Two entries of 3 and 5 bytes follow an 8-byte header, so their offsets are 8 and 11. The
    // slot holds 16 bits, so entries must start below 65536.
    put_u16(out, 4 + 2 * i, static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), entries[i].begin(), entries[i].end());
  }
  return out;
}

Bytes code_table(const std::vector<std::pair<std::uint8_t, std::uint8_t>>& pairs) {
  Bytes out;
  for (const auto& [first, second] : pairs) {
    out.push_back(first);
    out.push_back(second);
  }
  return out;
}

Bytes offset_block(const std::vector<Bytes>& parts) {
  Bytes out(4 + 4 * parts.size(), 0);
  put_u32(out, 0, static_cast<std::uint32_t>(parts.size()));
  for (std::size_t i = 0; i < parts.size(); i++) {
    // Each part starts on a multiple of four: a size of 13 grows to 16.
    out.resize((out.size() + 3) & ~std::size_t{3}, 0);
    put_u32(out, 4 + 4 * i, static_cast<std::uint32_t>(out.size()));
    out.insert(out.end(), parts[i].begin(), parts[i].end());
  }
  out.resize((out.size() + 3) & ~std::size_t{3}, 0);
  return out;
}

Bytes system_text(const std::map<std::uint32_t, Bytes>& tables) {
  // The map is ordered, so its last key is the highest number: tables 0 and 3 give four parts,
  // with 1 and 2 filled by entryless tables.
  const std::uint32_t count = tables.empty() ? 0 : tables.rbegin()->first + 1;
  std::vector<Bytes> parts(count, resource_table(0, {}));
  for (const auto& [number, table] : tables) parts[number] = table;
  return offset_block(parts);
}

}  // namespace qel_testkit::text
