#pragma once

// What both modes write: the displayed picture as PNG and whole files of bytes.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

#include "qel_core/devices/gpu.h"
#include "qel_game/boot.h"
#include "qel_gpu/gpu.h"

namespace qel_headless {

// The console's GPU device, which every picture is taken from.
std::expected<qel_core::devices::gpu::Gpu*, std::string> gpu_device(
    qel_game::boot::GameRuntime& runtime);

// The displayed picture written as PNG; its size, as the picture was taken.
std::expected<qel_gpu::Rgba8Picture, std::string> write_displayed(
    qel_game::boot::GameRuntime& runtime, const std::filesystem::path& path);

// Replaces the file; what a failed write left is not removed.
std::expected<void, std::string> write_file(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> bytes);

}  // namespace qel_headless
