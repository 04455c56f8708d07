#pragma once

// Native VRAM for the renderer's suites: a snapshot of 1024 x 512 words.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "qel_gfx/gfx.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/snapshot.h"
#include "qel_render_testkit/pictures.h"

namespace qel_render_testkit {

std::shared_ptr<const qel_render::enhanced::VramSnapshot> snapshot_of(
    std::span<const std::uint16_t, qel_render::enhanced::kVramWords> words);

// Words that differ from their neighbours and are never 0; every seventh has its mask bit.
std::vector<std::uint16_t> vram_pattern();
// Sets the rectangle's words of a 1024-wide VRAM.
void put_words(std::vector<std::uint16_t>& vram, qel_gpu::trace::VramRect rect, std::uint16_t word);
// The words as a native 1024 x 512 R16Uint "vram" texture, sampled and copied into.
qel_gfx::Texture vram_texture(qel_gfx::Device& device, qel_gfx::Queue& queue,
                              std::span<const std::uint16_t> words);
// What a native picture of the words looks like at the scale over the area.
Picture native_picture(const std::vector<std::uint16_t>& vram, qel_gpu::trace::VramRect area,
                       std::uint32_t scale);

}  // namespace qel_render_testkit
