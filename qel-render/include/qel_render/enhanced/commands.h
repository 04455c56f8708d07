#pragma once

// The builder's command list, which the encoder plays back in order, and the storage the
// builder's owner keeps between passes so that its vectors are reused.

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "qel_gpu/trace.h"
#include "qel_render/enhanced/pipelines.h"
#include "qel_render/enhanced/vertex.h"

namespace qel_render::enhanced {

// A rectangle in VRAM pixels.
struct Scissor {
  std::int32_t x = 0, y = 0;
  std::uint32_t width = 0, height = 0;
  bool operator==(const Scissor&) const = default;
};

namespace command {

// The vertex range first..end (end excluded) with a pipeline; the whole target without a
// scissor.
struct Draw {
  std::optional<Scissor> scissor;
  PipelineKey key;
  std::uint32_t first = 0, end = 0;
  bool operator==(const Draw&) const = default;
};

// Rows of 16-bit words at a byte offset of the upload stream, into a VRAM rectangle.
struct Upload {
  std::uint64_t offset = 0;
  qel_gpu::trace::VramRect rect;
  bool operator==(const Upload&) const = default;
};

// A VRAM-to-VRAM copy, in the trace's order of fields. `local`: the source lies within the
// builder's feedback area; `side`: the widening when such a copy is exactly as wide as it.
struct Copy {
  bool local = false;
  std::uint32_t side = 0;
  std::uint16_t source_x = 0, source_y = 0, destination_x = 0, destination_y = 0;
  std::uint16_t width = 0, height = 0;
  bool operator==(const Copy&) const = default;
};

// A snapshot of what has been drawn so far, for primitives that sample this frame's screen.
struct Feedback {
  bool operator==(const Feedback&) const = default;
};

// The target's colour under a VRAM rectangle copied into the blend base, which the
// `SemiFifteen` draws after it read where they blend.
struct BlendBase {
  Scissor area;
  bool operator==(const BlendBase&) const = default;
};

}  // namespace command

using Command = std::variant<command::Draw, command::Upload, command::Copy, command::Feedback,
                             command::BlendBase>;

// The encoder's kind: 0 draw over the whole target, 1 draw within a scissor, 2 upload,
// 3 copy, 4 feedback snapshot, 5 blend-base snapshot.
std::uint32_t command_kind(const Command& command);

// Whether some semi-transparent draw of the commands blends over a blend base.
bool blends_over_base(std::span<const Command> commands);

// The builder's three vectors, kept by their owner between passes.
struct BuilderBuffers {
  std::vector<Vertex> vertices;
  std::vector<Command> commands;
  std::vector<std::uint8_t> uploads;  // rows of 16-bit words
};

}  // namespace qel_render::enhanced
