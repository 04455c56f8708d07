/*
 * Builds the constant particle and script tables, and packs scripts, emitter records and billboard
 * lists into byte blocks. The tables are made once by effect_tables() and laid out by runs(); the
 * three packing functions don't touch them and work only on what the caller passes in.
 */
#include "qel_testkit/worldmap/effect_tables.h"

#include <cstring>

namespace qel_testkit::worldmap {

namespace {

// The handler rows of this build's dispatch map, in the operations' order (their address order).
constexpr std::array<std::uint32_t, 12> kHandlerRows = {
    0x80076BC4, 0x80076BDC, 0x80076C18, 0x80076C3C, 0x80076C68, 0x80076C88,
    0x80076CB4, 0x80076CD4, 0x80076CF4, 0x80076D1C, 0x80076D50, 0x80076D8C};

void put(std::vector<std::uint8_t>& out, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

EffectTables make_tables() {
  EffectTables t;
  // Starts at 1, so shape 0 keeps the value EffectTables gives it. Shape 5 gets corners at plus
  // and minus 20, and its 16 by 16 texture cell starts at u = 16, v = 16, packed as 0x1010 with
  // the far corner at 0x1F1F.
  for (std::size_t k = 1; k < EffectTables::kShapes; ++k) {
    const auto h = static_cast<std::int16_t>(4 * k);
    const auto n = static_cast<std::int16_t>(-h);
    t.shapes[k] = {{{n, n, 0}, {h, n, 0}, {n, h, 0}, {h, h, 0}}};
    const auto u = static_cast<std::uint16_t>(16 * (k % 4)),
               v = static_cast<std::uint16_t>(16 * (k / 4));
    const auto uv = [](std::uint16_t a, std::uint16_t b) {
      return static_cast<std::uint16_t>(a | b << 8);
    };
    t.uvs[k] = {uv(u, v), uv(u + 15, v), uv(u, v + 15), uv(u + 15, v + 15)};
  }
  t.handlers = kHandlerRows;
  return t;
}

// The instructions listed here take 8 bytes and the others 4, so a new operation with three
// arguments must be added or its last two are dropped.
bool long_instruction(ScriptOp op) {
  switch (op) {
    case ScriptOp::kSendActor:
    case ScriptOp::kSetPlayerPosition:
    case ScriptOp::kSetEmitterPosition:
    case ScriptOp::kFadeMusic:
    case ScriptOp::kSlideSoundVolume:
    case ScriptOp::kSetFade:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::vector<std::pair<std::uint32_t, std::vector<std::uint8_t>>> EffectTables::runs() const {
  std::vector<std::uint8_t> corners, coordinates, table;
  for (const auto& shape : shapes)
    for (const auto& c : shape)
      for (const std::int16_t h : {c[0], c[1], c[2], std::int16_t{0}})
        put(corners, static_cast<std::uint16_t>(h), 2);
  for (const auto& shape : uvs)
    for (const std::uint16_t uv : shape) put(coordinates, uv, 2);
  for (const std::uint32_t a : handlers) put(table, a, 4);
  return {{kParticleShapes, corners}, {kParticleUvs, coordinates}, {kScriptHandlers, table}};
}

const EffectTables& effect_tables() {
  static const EffectTables tables = make_tables();
  return tables;
}

// Instructions are packed back to back with no padding: a short one followed by a long one gives
// 12 bytes, the second starting at byte 4.
std::vector<std::uint8_t> assemble_script(std::span<const ScriptInstruction> script) {
  std::vector<std::uint8_t> out;
  for (const ScriptInstruction& i : script) {
    put(out, static_cast<std::uint16_t>(i.op), 2);
    put(out, static_cast<std::uint16_t>(i.arg), 2);
    if (!long_instruction(i.op)) continue;
    put(out, static_cast<std::uint16_t>(i.arg_b), 2);
    put(out, static_cast<std::uint16_t>(i.arg_c), 2);
  }
  return out;
}

std::vector<std::uint8_t> emitter_records(
    std::span<const std::pair<std::uint32_t, EmitterRecord>> records) {
  constexpr std::size_t kRecords = 512;
  std::vector<std::uint8_t> out(kRecords * sizeof(EmitterRecord));
  // Unlisted slots hold a default-constructed record, not just zeroed bytes.
  const EmitterRecord idle{};
  for (std::size_t n = 0; n < kRecords; ++n)
    std::memcpy(out.data() + n * sizeof idle, &idle, sizeof idle);
  // Indices of 512 and above are ignored, and a repeated index keeps the last record given.
  for (const auto& [n, record] : records) {
    if (n < kRecords) std::memcpy(out.data() + n * sizeof record, &record, sizeof record);
  }
  return out;
}

// The block opens with 256 pairs of offset and count, then the points at 8 bytes each. If block 5
// comes first with 3 points, its pair at byte 40 reads 2048 and 3, and the next block's points
// start at 2072. An empty block keeps 0 and 0.
std::vector<std::uint8_t> billboard_lists(
    const std::map<std::uint8_t, std::vector<BillboardPoint>>& blocks) {
  constexpr std::uint32_t kTableBytes = 256 * 8;
  std::vector<std::uint8_t> out(kTableBytes);
  for (const auto& [block, points] : blocks) {
    if (points.empty()) continue;
    // Taken before the points are appended, since the current end is where they will start.
    const auto offset = static_cast<std::uint32_t>(out.size());
    const auto count = static_cast<std::uint32_t>(points.size());
    std::memcpy(out.data() + 8 * block, &offset, 4);
    std::memcpy(out.data() + 8 * block + 4, &count, 4);
    for (const BillboardPoint& p : points)
      for (const std::int16_t h : {p.x, p.y, p.z, std::int16_t{0}})
        put(out, static_cast<std::uint16_t>(h), 2);
  }
  return out;
}

}  // namespace qel_testkit::worldmap
