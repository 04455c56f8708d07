// The field snapshot and the random-encounter draw state, read from game memory in a fixed
// order; a refused read ends the read with none, except one actor record's, which only empties
// its slot.
#include <algorithm>

#include "field/layout.h"
#include "qel_core/readers/field/field.h"

namespace qel_core::field {

namespace {

using namespace layout;

// The size N is part of the result's type, so the fixed-extent spans taken by the helpers below
// are matched at compile time. A refused read discards the buffer instead of passing on its zeros.
template <std::size_t N>
std::optional<std::array<std::uint8_t, N>> read_array(memory::GameMemory& memory,
                                                      std::uint32_t address) {
  std::array<std::uint8_t, N> out{};
  if (!memory.read(address, out)) return std::nullopt;
  return out;
}

Camera camera_of(std::span<const std::uint8_t, kScaledWorldSize> world, std::int32_t projection,
                 std::int16_t angle) {
  Camera camera;
  // Rotation entries lie row by row as signed 16-bit values where 4096 means 1.0: r = 1, c = 2
  // reads byte 10, and a raw 2048 becomes 0.5. Translation words are kept unscaled.
  for (std::uint32_t r = 0; r < 3; ++r) {
    for (std::uint32_t c = 0; c < 3; ++c)
      camera.rotation[r][c] = static_cast<float>(s16_at(world, 2 * (3 * r + c))) / 4096.0f;
    camera.translation[r] = static_cast<float>(s32_at(world, kMatrixTranslation + 4 * r));
  }
  // A projection of zero or less falls back to 256, so the camera's projection is positive
  // whatever was read.
  camera.projection = projection > 0 ? static_cast<float>(projection) : 256.0f;
  camera.angle = angle;
  return camera;
}

std::vector<std::uint32_t> words_of(std::span<const std::uint8_t> bytes) {
  // The division drops a trailing partial word: 10 bytes give 2 words.
  std::vector<std::uint32_t> words(bytes.size() / 4);
  for (std::size_t k = 0; k < words.size(); ++k) words[k] = u32_at(bytes, 4 * k);
  return words;
}

// Joins two sources: the position comes from the drawable's descriptor, the other values read here
// from the actor record that descriptor points to.
Actor actor_of(std::uint32_t index, std::span<const std::uint8_t> descriptor,
               std::span<const std::uint8_t> record) {
  Actor a;
  a.index = index;
  // Clamped while still signed, so -1 becomes 0 and 7 becomes 3. Casting first would turn -1 into
  // 4294967295.
  a.layer = static_cast<std::uint32_t>(std::clamp<std::int16_t>(s16_at(record, kActorLayer), 0, 3));
  for (std::uint32_t k = 0; k < 4; ++k)
    a.triangle_hints[k] = s16_at(record, kActorTriangles + 2 * k);
  a.position = {static_cast<float>(s32_at(descriptor, kDescriptorTranslation)),
                static_cast<float>(s32_at(descriptor, kDescriptorTranslation + 4)),
                static_cast<float>(s32_at(descriptor, kDescriptorTranslation + 8))};
  a.flags = u32_at(record, kActorFlags);
  a.layer_flags = u32_at(record, kActorLayerFlags);
  a.radius = s16_at(record, kActorRadius);
  a.height = s16_at(record, kActorHeight);
  a.heading = s16_at(record, kActorHeading);
  a.heading_goal = s16_at(record, kActorHeadingGoal);
  return a;
}

// One slot per drawable; none when the descriptor array cannot be read.
std::optional<std::vector<std::optional<Actor>>> actors_of(
    std::span<const std::uint8_t, kComponentsSize> components, memory::GameMemory& memory) {
  std::vector<std::optional<Actor>> actors;
  const auto descriptors = ram(u32_at(components, kDescriptors));
  // A pointer that ram turns down gives an empty list, not a failed read, so the snapshot goes on
  // without actors.
  if (!descriptors) return actors;
  // A negative count becomes 0, and the upper bound also limits how many bytes the next read asks
  // for.
  const auto count = static_cast<std::uint32_t>(
      std::clamp<std::int32_t>(s32_at(components, kDescriptorCount), 0, kMaxDrawables));
  const auto all = read_bytes(memory, *descriptors, count * kDescriptorSize);
  if (!all) return std::nullopt;
  // Slots keep the drawable's index, empty ones included, because Field::read looks up the
  // controlled actor by that index.
  actors.resize(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto descriptor = all->view().subspan(i * kDescriptorSize, kDescriptorSize);
    const auto at = ram(u32_at(descriptor, kDescriptorActor));
    if (!at) continue;
    if (const auto record = read_bytes(memory, *at, kActorSize))
      actors[i] = actor_of(i, descriptor, record->view());
  }
  return actors;
}

}  // namespace

// An owned copy lives inside this object, so a view of it must not outlive the ReadBytes.
std::span<const std::uint8_t> ReadBytes::view() const {
  if (const auto* borrowed = std::get_if<0>(&bytes_)) return *borrowed;
  return std::get<1>(bytes_);
}

std::optional<ReadBytes> read_bytes(memory::GameMemory& memory, std::uint32_t address,
                                    std::uint32_t length) {
  if (const auto lent = memory.bytes(address, length)) return ReadBytes(*lent);
  std::vector<std::uint8_t> copy(length);
  if (!memory.read(address, copy)) return std::nullopt;
  return ReadBytes(std::move(copy));
}

std::int32_t s32(std::span<const std::uint8_t, kFieldWorkSize> work) {
  return s32_at(work, kControlled);
}

std::optional<Field> Field::read(memory::GameMemory& memory) {
  const auto world = read_array<kScaledWorldSize>(memory, kScaledWorld);
  if (!world) return std::nullopt;
  const auto projection = read_array<4>(memory, kProjection);
  if (!projection) return std::nullopt;
  const auto angle = read_array<2>(memory, kViewAngle);
  if (!angle) return std::nullopt;
  const auto components = read_array<kComponentsSize>(memory, kComponents);
  if (!components) return std::nullopt;

  Field field;
  field.camera = camera_of(*world, s32_at(*projection, 0), s16_at(*angle, 0));
  // The mesh comes before the attribute table because its highest attribute index sets that
  // table's length: an index of 9 asks for 10 words, 40 bytes.
  auto mesh = mesh_layers(*components, memory);
  if (!mesh) return std::nullopt;
  field.layers = std::move(mesh->layers);

  // A turned-down pointer leaves the attributes empty and the read goes on; a refused read of the
  // table ends it.
  if (const auto words = ram(u32_at(*components, kAttributes))) {
    const auto bytes = read_bytes(memory, *words, (mesh->highest_attribute + 1) * 4);
    if (!bytes) return std::nullopt;
    field.attributes = words_of(bytes->view());
  }
  auto actors = actors_of(*components, memory);
  if (!actors) return std::nullopt;
  field.actors = std::move(*actors);

  const auto work = read_array<kFieldWorkSize>(memory, kFieldWork);
  if (!work) return std::nullopt;
  const std::int32_t controlled = s32(*work);
  // The sign test must come before the cast, and the slot must hold an actor. Otherwise controlled
  // keeps the value a new Field starts with.
  if (controlled >= 0 && static_cast<std::uint32_t>(controlled) < field.actors.size() &&
      field.actors[static_cast<std::uint32_t>(controlled)]) {
    field.controlled = static_cast<std::uint32_t>(controlled);
  }
  field.work_flag = u16_at(*work, kWorkFlag) != 0;
  field.collisions_off = (*work)[kPartyProcessingMode] != 0;
  field.windows_open = u16_at(*work, kOpenWindows) != 0;
  return field;
}

std::optional<RandomDraw> RandomDraw::read(memory::GameMemory& memory) {
  const auto draw = read_array<kRandomDrawSize>(memory, kFieldWork + kRandomDraw);
  if (!draw) return std::nullopt;
  const auto map = read_array<4>(memory, kModeFieldMapId);
  if (!map) return std::nullopt;
  RandomDraw out;
  out.window = s32_at(*draw, 0);
  out.period = s32_at(*draw, 4);
  out.count = s32_at(*draw, 8);
  // The raw count stays in out.count while the loop uses the clamped one, so steps can be shorter
  // than count says, and a negative count gives no steps.
  const auto steps =
      static_cast<std::uint32_t>(std::clamp<std::int32_t>(out.count, 0, kMaxRandomSteps));
  for (std::uint32_t k = 0; k < steps; ++k)
    out.steps.push_back(u16_at(*draw, kRandomSteps + 2 * k));
  // Keeps the low 12 bits: 0x1234 becomes 0x234.
  out.map = static_cast<std::uint16_t>(u32_at(*map, 0) & 0xFFF);
  return out;
}

}  // namespace qel_core::field
