/*
 * Writes a world's tables into game memory: the area file sets, the background colour, and the
 * texture animation slots with their frame lists. The slots of both sets point into one shared run
 * of frame lists, which is gathered along the way and written last. The first failed write ends
 * the work, and earlier writes stay in memory.
 */
#include "qel_testkit/worldmap/world_data.h"

#include "bytes.h"
#include "qel_testkit/worldmap/area_files.h"
#include "qel_testkit/worldmap/layout.h"

namespace qel_testkit::worldmap {

namespace {

using namespace bytes;
namespace L = layout;

constexpr std::uint32_t kSlotTables[2] = {L::kTexAnimSlots, L::kTexAnim2Slots};
constexpr std::uint32_t kSlotMark = 0x534C4F54;  // the slot's word nothing reads

// Eight bytes an area, in the world's order, so an area's index in the world is its index here.
Bytes area_file_sets(const World& world) {
  Bytes out;
  for (const Area& a : world.areas) {
    put16(out, static_cast<std::uint16_t>(a.file));
    put16(out, static_cast<std::uint16_t>(a.terrain.blocks_x()));
    put16(out, static_cast<std::uint16_t>(a.terrain.blocks_z()));
    put16(out, static_cast<std::uint16_t>(a.default_result));
  }
  return out;
}

}  // namespace

std::expected<void, std::string> install_world_data(qel_core::memory::GameMemory& memory,
                                                    const World& world) {
  const auto write = [&](std::uint32_t address,
                         const Bytes& b) -> std::expected<void, std::string> {
    if (auto done = memory.write(address, b); !done) return std::unexpected(done.error().message());
    return {};
  };
  if (auto done = write(L::kAreaFileSets, area_file_sets(world)); !done) return done;
  const Bytes colour(world.background_color.begin(), world.background_color.end());
  if (auto done = write(L::kBackgroundColor, colour); !done) return done;
  Bytes lists;
  for (std::uint32_t set = 0; set < 2; ++set) {
    Bytes table;
    for (const TextureAnimationSlot& s : texture_animation_slots()[set]) {
      for (const std::uint16_t v : {s.x, s.y, s.w, s.h}) put16(table, v);
      put32(table, kSlotMark);
      // Taken before this slot's frames are added, so the address is that of its first frame.
      put32(table, kFrameLists + here(lists));
      for (const AnimationFrame& f : s.frames) {
        put16(lists, static_cast<std::uint16_t>(f.image));
        put16(lists, static_cast<std::uint16_t>(f.duration));
      }
    }
    if (auto done = write(kSlotTables[set], table); !done) return done;
  }
  // Checked once both sets are gathered, since they share the room.
  if (lists.size() > kFrameListBytes) return std::unexpected("the frame lists overrun their room");
  return write(kFrameLists, lists);
}

}  // namespace qel_testkit::worldmap
