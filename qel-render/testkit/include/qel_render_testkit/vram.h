#pragma once

// Native VRAM for the renderer's suites: a snapshot of 1024 x 512 words.

#include <cstdint>
#include <memory>
#include <span>

#include "qel_render/enhanced/snapshot.h"

namespace qel_render_testkit {

std::shared_ptr<const qel_render::enhanced::VramSnapshot> snapshot_of(
    std::span<const std::uint16_t, qel_render::enhanced::kVramWords> words);

}  // namespace qel_render_testkit
