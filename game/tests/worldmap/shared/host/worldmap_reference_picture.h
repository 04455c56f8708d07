// Buffer 0's picture of a booted world-map run as the reference rasteriser draws it: the list
// walked in `listed` (main memory as it was once the frame's actors had listed it, since the next
// frame links shared packets into its own list) from the buffer's draw state, over the textures
// and palettes the device holds and the buffer's clear colour. The runs compare the device's
// picture with it and it with their goldens.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "qel_disc/identify.h"
#include "tests/shared/host/gpu_picture.h"
#include "tests/worldmap/run/worldmap_run.h"

namespace worldmap_reference_picture {

using worldmap_run::u32;
using worldmap_run::WindowMemory;

constexpr u32 kPictureWidth = 320, kPictureHeight = 216;
constexpr u32 kDrawEnvTpage = 20, kDrawEnvDither = 22, kDrawEnvClear = 25;

struct Drawing {
  std::uint16_t background = 0;  // the buffer's clear colour
  u32 packets = 0;               // drawn by the reference's walk
};

// Draws into `p` (a picture of kPictureWidth x kPictureHeight); `drawn` is the device's video
// memory, whose pixels outside the picture the reference starts from.
inline std::optional<Drawing> draw(std::span<const std::uint16_t> drawn, WindowMemory& listed,
                                   gpu_picture::PictureMemory& p) {
  namespace wr = worldmap_run;
  const u32 env = wr::WorldmapRun::display_buffer(0);
  const std::uint16_t tpage = listed.read_u16(env + kDrawEnvTpage).value_or(0);
  const std::uint8_t dither = listed.read_u8(env + kDrawEnvDither).value_or(0);
  std::uint8_t clear[3] = {};
  if (!listed.read(env + kDrawEnvClear, clear)) return std::nullopt;
  Drawing out;
  out.background =
      static_cast<std::uint16_t>(clear[0] >> 3 | (clear[1] >> 3) << 5 | (clear[2] >> 3) << 10);
  for (u32 y = 0; y < 512; ++y) {
    for (u32 x = 0; x < 1024; ++x) {
      const bool picture = x < kPictureWidth && y < kPictureHeight;
      p.vram[1024 * y + x] = picture ? out.background : drawn[1024 * y + x];
    }
  }
  qel_gpu::reference::DrawState state;
  state.mode = (tpage & 0x1FFu) | (dither != 0 ? 0x200u : 0u);
  const u32 first =
      listed.read_u32(env + wr::kDisplayBufferOt).value_or(0) + 4 * (wr::kOtEntries - 1);
  out.packets = p.draw_reference_list(listed, first, wr::kOtEntries + 8192, state);
  return out;
}

// The pixels of the picture where the device's drawing and the reference's differ.
inline u32 differing(std::span<const std::uint16_t> drawn, const gpu_picture::PictureMemory& p) {
  u32 n = 0;
  for (u32 y = 0; y < kPictureHeight; ++y) {
    for (u32 x = 0; x < kPictureWidth; ++x) n += drawn[1024 * y + x] != p.vram[1024 * y + x];
  }
  return n;
}

// The digest a golden's .sha256 file holds.
inline std::string golden_digest(const std::string& png) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.data());
  return qel_disc::identify::hex(qel_disc::identify::sha256({bytes, png.size()}));
}

}  // namespace worldmap_reference_picture
