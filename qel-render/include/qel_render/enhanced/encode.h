#pragma once

// Playing a builder's command list into a command encoder: draws in render passes, uploads into
// the native VRAM texture, copies within the scaled pictures and feedback snapshots; with the
// small operations every pass of the renderer shares (its textures, uploads, region copies
// through a scratch texture, and the clearing of a frame's targets).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>

#include "qel_gfx/gfx.h"
#include "qel_gpu/trace.h"
#include "qel_render/enhanced/capture.h"
#include "qel_render/enhanced/commands.h"
#include "qel_render/enhanced/pipelines.h"

namespace qel_render::enhanced {

// A 2-D texture of one mip level and one sample; a width or height of 0 becomes 1.
qel_gfx::Texture texture(qel_gfx::Device& device, const std::string& label, std::uint32_t width,
                         std::uint32_t height, qel_gfx::TextureFormat format, std::uint32_t usage);

// Bytes between rows of an upload of `width` 16-bit words: 2 x width rounded up to 256.
std::uint32_t upload_row_bytes(std::uint32_t width);

// Copies the rectangle's words from the buffer at the offset, rows upload_row_bytes apart,
// into the texture at the rectangle's position.
void upload(qel_gfx::CommandEncoder& encoder, const qel_gfx::Buffer& buffer,
            const qel_gfx::Texture& texture, std::uint64_t offset,
            const qel_gpu::trace::VramRect& rect);

// One render pass labelled "frame clear" that clears both colour textures to (0, 0, 0, 0) and,
// when given, the depth view to its value; a depth without one keeps its contents.
void clear(qel_gfx::CommandEncoder& encoder, const qel_gfx::Texture& colour,
           const qel_gfx::Texture& aux,
           const std::optional<std::pair<qel_gfx::TextureView, float>>& depth);

// A scaled picture of VRAM with its auxiliary picture: the VRAM position of its top-left
// pixel and its pixels per VRAM pixel.
struct ScaledPicture {
  qel_gfx::Texture colour;
  qel_gfx::Texture aux;
  std::array<float, 2> origin{};
  std::uint32_t scale = 1;
};

// Where a region copy reads and writes, in picture pixels, and how much.
struct RegionCopy {
  std::array<std::uint32_t, 2> source{}, destination{};
  std::uint32_t width = 0, height = 0;
  bool operator==(const RegionCopy&) const = default;
};

// The copy of width x height VRAM pixels from (source x, y) to (destination x, y), widened by
// `side` pixels on the left and right, in a picture of the given size through a scratch of the
// given size (whose upper half takes the colour and lower half the auxiliary picture). None
// when either start lies left of or above the picture, or nothing is left once clipped.
std::optional<RegionCopy> region_copy(qel_gfx::Extent picture, qel_gfx::Extent scratch,
                                      std::array<float, 2> origin, std::uint32_t scale,
                                      const qel_gpu::trace::Copy& copy, std::uint32_t side);

// Records the region copy through the scratch: colour to scratch, scratch to colour, then the
// same for the auxiliary picture.
void copy_region(qel_gfx::CommandEncoder& encoder, const ScaledPicture& picture,
                 const qel_gfx::Texture& scratch, const qel_gpu::trace::Copy& copy,
                 std::uint32_t side);

// A draw's scissor in target pixels: x, y, width, height.
std::array<std::uint32_t, 4> scissor_rect(const Scissor& scissor, std::array<float, 2> origin,
                                          std::uint32_t scale, std::uint32_t target_width,
                                          std::uint32_t target_height);

// What encode draws into: the colour and auxiliary targets with their depth, the VRAM position
// of their top-left pixel and their pixels per VRAM pixel; and the blend base, at least the
// colour target's size, that blend-base snapshots copy into (the one the bind group holds).
struct EncodeTargets {
  qel_gfx::Texture colour;
  qel_gfx::Texture aux;
  qel_gfx::TextureView depth;
  std::array<float, 2> origin{};
  std::uint32_t scale = 1;
  std::optional<qel_gfx::Texture> blend_base;
};

// Copies while a frame is drawn into the scaled VRAM picture: through its scratch (none for a
// target whose frames hold no copies), followed by the frame's own capture and then its
// previous ones.
struct PictureCopySources {
  const qel_gfx::Texture* scratch = nullptr;
  const Capture* own = nullptr;
  std::span<const Capture> previous;
};

// Copies while a displayed frame is drawn: local ones through the frame's scratch, others out
// of the VRAM picture when there is one at the targets' scale; feedback snapshots into the
// feedback pair.
struct FrameCopySources {
  const Capture* current = nullptr;
  std::optional<qel_gfx::Texture> scratch;
  std::span<const Capture> previous;
  std::optional<std::pair<qel_gfx::Texture, qel_gfx::Texture>> feedback;  // colour, auxiliary
  std::optional<ScaledPicture> pictures;  // the VRAM picture pair, origin (0, 0)
};

using CopySources = std::variant<PictureCopySources, FrameCopySources>;

// Offers a VRAM copy to a capture: when one of its areas has the copy's size and lies at its
// source (or, for an area covering a display, at its destination) and the capture is at the
// target's scale, its picture goes to the scaled destination, sides included when asked.
// True when the capture took the copy, even when nothing was left to copy once clipped.
bool copy_capture(qel_gfx::CommandEncoder& encoder, const EncodeTargets& target,
                  const Capture& capture, std::array<std::uint16_t, 2> src,
                  std::array<std::uint16_t, 2> dst, std::array<std::uint16_t, 2> size,
                  bool with_sides);

// Records the commands in order: each run of draws as one render pass "trace draw" that loads
// and stores the targets, uploads (when an upload buffer is given) into the native VRAM
// texture, copies and feedback snapshots as the copy sources say, and blend-base snapshots into
// the targets' blend base. Nothing for no commands.
void encode(qel_gfx::Device& device, Pipelines& pipelines, qel_gfx::CommandEncoder& encoder,
            const qel_gfx::BindGroup& group, const qel_gfx::Buffer& vertices,
            const qel_gfx::Buffer* uploads, const qel_gfx::Texture& native_vram,
            const CopySources& sources, const EncodeTargets& targets,
            std::span<const Command> commands);

}  // namespace qel_render::enhanced
