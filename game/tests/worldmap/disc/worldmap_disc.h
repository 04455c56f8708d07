// The world-map disc suite's host: a kit world of one area on a synthetic disc in the real CD
// drive, the graphics library's data of the disc's executable in memory and the module booted on
// it as the CD suites boot theirs, the kit's overlay and the world's overlay data installed,
// directory 36 selected, the area's size and block files set and the stream set up as the world map
// starts; then resets, camera moves and drains run to their end, and the held buffers read back
// against the area's blocks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "qel_testkit/worldmap/layout.h"
#include "qel_testkit/worldmap/overlay.h"
#include "qel_testkit/worldmap/world.h"
#include "qel_testkit/worldmap/world_data.h"
#include "system/global_addresses.h"
#include "tests/shared/host/disc_host.h"
#include "worldmap_disc_ids.h"

namespace worldmap_disc_test {

namespace kit = qel_testkit::worldmap;
namespace L = qel_testkit::worldmap::layout;
using u32 = std::uint32_t;
using s32 = std::int32_t;
using Bytes = std::vector<std::uint8_t>;

constexpr s32 kSpan = L::kBlockSpan;
constexpr std::size_t kExeHeaderBytes = 2048;
constexpr u32 kGraphicsData =
    game_globals::gpu_width_limits;  // five width limits, five height limits, two packets
constexpr std::size_t kGraphicsDataBytes = 0x40;
constexpr std::uint8_t kSetlocCommand = 2;

// The area of the suite: 20 x 10 blocks whose every corner height is its own.
inline const char* kWorldDescription = R"({"areas": [{"file": 200, "blocks_x": 20, "blocks_z": 10,
  "terrain": {"cell": {"tile_u": [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15]},
    "regions": [{"width": 320, "depth": 160, "height_noise": {"seed": 37, "amplitude": 100},
                 "encounter_set": [1, 2, 3, 4, 5, 6, 7]}]}}]})";

class WorldDisc {
 public:
  // The world's first area, booted and set up; the error says what failed.
  std::expected<void, std::string> start(const std::string& description = kWorldDescription) {
    auto world = kit::read_world(description);
    if (!world) return std::unexpected(world.error());
    world_ = std::move(*world);
    auto overlay = kit::WorldmapOverlay::load();
    if (!overlay) return std::unexpected(overlay.error());
    const auto image = kit::world_disc(world_);
    disc.insert_image(image.build());
    // The graphics library's drawing limits and fixed packets, as the executable brings them.
    const Bytes exe = image.executable();
    const std::size_t at =
        kExeHeaderBytes + kGraphicsData - qel_testkit::disc::TessaluneDisc::kTextAddress;
    auto memory = disc.module.memory();
    const std::span<const std::uint8_t> data(exe.begin() + static_cast<std::ptrdiff_t>(at),
                                             kGraphicsDataBytes);
    if (auto copied = memory.write(kGraphicsData, data); !copied)
      return std::unexpected(copied.error().message());
    if (auto ran = disc.run(kInitDigests); !ran) return std::unexpected(ran.error());
    if (auto installed = overlay->install(memory); !installed)
      return std::unexpected(installed.error());
    if (auto installed = kit::install_world_data(memory, world_); !installed) {
      return std::unexpected(installed.error());
    }
    if (auto booted = disc.boot(); !booted) return std::unexpected(booted.error());
    if (auto ran = disc.run(kSelectDirectoryEntry, kit::kWorldmapDirectory, 0); !ran) {
      return std::unexpected(ran.error());
    }
    const kit::Area& a = area();
    disc.set(L::kAreaBlocksX, a.terrain.blocks_x());
    disc.set(L::kAreaBlocksZ, a.terrain.blocks_z());
    disc.set(L::kRowFile, a.row_file());
    disc.set(L::kColumnFile, a.column_file());
    if (auto ran = disc.run(kStreamSetUp); !ran) return std::unexpected(ran.error());
    return {};
  }

  const kit::World& world() const { return world_; }
  const kit::Area& area() const { return world_.areas[0]; }

  std::expected<u32, std::string> reset(s32 x, s32 z) {
    set_vector(L::kPlayerPosition, x, 0, z);
    return disc.run(kResetAt);
  }
  std::expected<u32, std::string> move(s32 dx, s32 dz) {
    return disc.run(kMove, static_cast<u32>(dx), static_cast<u32>(dz));
  }
  std::expected<u32, std::string> drain() { return disc.run(kDrain); }

  // The blocks held whose buffer is not the block's first 1,808 bytes, and how many are held.
  struct Held {
    u32 count = 0;
    std::vector<u32> wrong;
  };
  Held check_buffers(const std::vector<u32>& blocks = {}) {
    Held h;
    for (u32 n = 0; n < L::kBlockTableEntries; ++n) {
      const u32 buffer = disc.word(L::kTerrainBlocks + 4 * n);
      if (buffer == 0 ||
          (!blocks.empty() && std::find(blocks.begin(), blocks.end(), n) == blocks.end()))
        continue;
      h.count++;
      if (disc.bytes(buffer, kit::kBlockBytes) != area().terrain.block(n)) h.wrong.push_back(n);
    }
    return h;
  }

  // The drive commands sent since the last call.
  std::vector<std::uint8_t> take_commands() { return std::exchange(disc.host.commands, {}); }
  static u32 setlocs(const std::vector<std::uint8_t>& commands) {
    return static_cast<u32>(std::count(commands.begin(), commands.end(), kSetlocCommand));
  }

  void set_vector(u32 address, s32 x, s32 y, s32 z) {
    disc.set(address, static_cast<u32>(x));
    disc.set(address + 4, static_cast<u32>(y));
    disc.set(address + 8, static_cast<u32>(z));
  }

  cd_test::DiscRunner disc;

 private:
  kit::World world_;
};

}  // namespace worldmap_disc_test
