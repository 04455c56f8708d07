// The movie renderer: planes up, compose, enlarge and sharpen (or blend bilinearly on a
// software GPU) into the "movie" output, skipping all of it while the displayed blocks, place,
// size and blend stay as they were.

#include "qel_render/enhanced/movie/renderer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "movie_fs_compose.h"
#include "movie_fs_linear.h"
#include "movie_fs_sharpen.h"
#include "movie_fs_upscale.h"
#include "movie_vs_full.h"
#include "qel_core/memory/hash.h"

namespace qel_render::enhanced::movie {

namespace {

using namespace qel_gfx;

// The uniform entry states the size of Params as its minimum; textures state 0. All bindings are
// visible to the fragment stage alone, so a vertex shader that needs Params would need this
// changed.
BindGroupLayout layout(Device& device, const std::string& label,
                       std::initializer_list<std::pair<std::uint32_t, BindingKind>> bindings) {
  std::vector<BindGroupLayoutEntry> entries;
  for (const auto& [binding, kind] : bindings)
    entries.push_back(
        {binding, stage::kFragment, kind, kind == BindingKind::UniformBuffer ? sizeof(Params) : 0});
  return device.create_bind_group_layout(label, entries);
}

// The entry name doubles as the label and as the fragment function to run. The target format must
// stay the one Targets::create gives the frame, enlarged and output textures, since each pipeline
// draws into one of them.
RenderPipeline pipeline(Device& device, const BindGroupLayout& group, const ShaderModule& vertex,
                        std::span<const std::uint32_t> fragment, const std::string& entry) {
  const PipelineLayout layout = device.create_pipeline_layout(entry, std::span(&group, 1));
  RenderPipelineDescriptor descriptor{entry,
                                      layout,
                                      vertex,
                                      "vs_full",
                                      device.create_shader_module("movie", fragment),
                                      entry,
                                      {{TextureFormat::Rgba8Unorm, std::nullopt}}};
  return device.create_render_pipeline(descriptor);
}

Texture texture(Device& device, const std::string& label, Size size, TextureFormat format,
                std::uint32_t use) {
  return device.create_texture({label, {size.width, size.height, 1}, format, use});
}

// Binding 0 is the same parameter buffer in every group, so the single write in present serves all
// the passes of a frame.
BindGroupEntry buffer_entry(const Buffer& buffer) {
  BindGroupEntry entry;
  entry.binding = 0;
  entry.buffer = &buffer;
  entry.size = sizeof(Params);
  return entry;
}

BindGroupEntry view_entry(std::uint32_t binding, TextureView view) {
  BindGroupEntry entry;
  entry.binding = binding;
  entry.view = std::move(view);
  return entry;
}

// The span only views the vector's storage, so the vector must outlive the call that reads it.
template <typename T>
std::span<const std::uint8_t> bytes_of(const std::vector<T>& items) {
  return {reinterpret_cast<const std::uint8_t*>(items.data()), items.size() * sizeof(T)};
}

}  // namespace

// The pipelines start out null because they need the layouts that this same initializer creates;
// they are filled in below. Sharpen and linear share the output layout, so present can build one
// kind of output group and use it with either.
Passes Passes::create(Device& device) {
  Passes p{
      device.create_buffer(
          {"movie params", sizeof(Params), usage::kUniform | usage::kCopyDst, false}),
      layout(device, "movie", {{0, BindingKind::UniformBuffer}, {1, BindingKind::FloatTexture}}),
      layout(device, "movie planes",
             {{0, BindingKind::UniformBuffer},
              {1, BindingKind::FloatTexture},
              {2, BindingKind::FloatTexture}}),
      layout(device, "movie output",
             {{0, BindingKind::UniformBuffer},
              {1, BindingKind::FloatTexture},
              {3, BindingKind::UintTexture}}),
      RenderPipeline{nullptr},
      RenderPipeline{nullptr},
      RenderPipeline{nullptr},
      RenderPipeline{nullptr}};
  const ShaderModule vertex = device.create_shader_module("movie", movie_vs_full);
  p.compose = pipeline(device, p.planes_layout, vertex, movie_fs_compose, "fs_compose");
  p.upscale = pipeline(device, p.frame_layout, vertex, movie_fs_upscale, "fs_upscale");
  p.sharpen = pipeline(device, p.output_layout, vertex, movie_fs_sharpen, "fs_sharpen");
  p.linear = pipeline(device, p.output_layout, vertex, movie_fs_linear, "fs_linear");
  return p;
}

// Three vertices are drawn with no vertex buffer bound, so vs_full has to make the positions
// itself. Each call opens and ends its own render pass, which lets the next one sample what this
// one drew.
void Passes::pass(CommandEncoder& encoder, const RenderPipeline& pipeline, const BindGroup& group,
                  const TextureView& target) const {
  RenderPass pass = encoder.begin_render_pass("movie", target, Color{0, 0, 0, 1});
  pass.set_pipeline(pipeline);
  pass.set_bind_group(0, group);
  pass.draw(3, 1);
  pass.end();
}

// Builds the textures together with the groups that read them, because a group refers to
// particular views and a new size replaces them all. The output group is left to present, as it
// also depends on the VRAM texture and on which pass comes last.
Targets Targets::create(Device& device, const Passes& passes, Size plane, Size display,
                        Size output) {
  // Every drawn picture can be copied out, so that its passes can be checked on their own.
  const std::uint32_t drawn = usage::kTextureBinding | usage::kRenderAttachment | usage::kCopySrc;
  const std::uint32_t uploaded = usage::kTextureBinding | usage::kCopyDst;
  Texture luminance = texture(device, "movie luminance", plane, TextureFormat::R32Float, uploaded);
  // Chrominance has half the luminance size each way, so a 320 by 240 plane gets 160 by 120; the
  // upload in present divides the same way.
  Texture chrominance = texture(device, "movie chrominance", {plane.width / 2, plane.height / 2},
                                TextureFormat::Rgba32Float, uploaded);
  Texture frame = texture(device, "movie frame", display, TextureFormat::Rgba8Unorm, drawn);
  Texture enlarged = texture(device, "movie enlarged", output, TextureFormat::Rgba8Unorm, drawn);
  Texture out = texture(device, "movie", output, TextureFormat::Rgba8Unorm, drawn);
  const TextureView frame_view = frame.create_view();
  const BindGroupEntry compose[] = {buffer_entry(passes.params),
                                    view_entry(1, luminance.create_view()),
                                    view_entry(2, chrominance.create_view())};
  const BindGroupEntry enlarge[] = {buffer_entry(passes.params), view_entry(1, frame_view)};
  return Targets{plane,
                 display,
                 output,
                 luminance,
                 chrominance,
                 frame,
                 enlarged,
                 out,
                 frame_view,
                 enlarged.create_view(),
                 out.create_view(),
                 device.create_bind_group("movie", passes.planes_layout, compose),
                 device.create_bind_group("movie", passes.frame_layout, enlarge)};
}

// Without fill, the display keeps its proportions at the smaller of the two scales: 320 by 240 in
// 1920 by 1080 has 6 across and 4.5 down, so it becomes 1440 by 1080. With fill, the output is
// taken as it is. No side is ever 0, even for an empty display or window.
Size output_size(std::uint32_t display_width, std::uint32_t display_height,
                 std::uint32_t output_width, std::uint32_t output_height, bool fill) {
  if (fill) return {std::max(output_width, 1u), std::max(output_height, 1u)};
  const double across = static_cast<double>(output_width) / std::max(display_width, 1u);
  const double down = static_cast<double>(output_height) / std::max(display_height, 1u);
  const double s = std::min(across, down);
  const auto side = [s](std::uint32_t d) {
    return static_cast<std::uint32_t>(std::max(std::round(static_cast<double>(d) * s), 1.0));
  };
  return {side(display_width), side(display_height)};
}

// With no count the blend is full. Otherwise it falls in a line over the last 15 frames: 30 gives
// 1, 6 gives 0.4 and 0 gives 0, at which present draws nothing.
float enhancement(std::optional<std::uint16_t> frames_left) {
  if (!frames_left) return 1.0f;
  return std::min(static_cast<float>(*frames_left) / 15.0f, 1.0f);
}

std::uint64_t block_list_hash(std::span<const SharedBlock> blocks) {
  // By content, not by address: the last list's blocks may be freed and their addresses given
  // to other blocks before the next frame asks.
  static_assert(sizeof(qel_gpu::trace::MovieBlock::samples) % 8 == 0);
  // FNV-1a's steps taken a 64-bit word at a time. The order of the blocks counts, so the same
  // blocks in other places give another hash.
  std::uint64_t hash = qel_core::kFnvOffsetBasis;
  const auto fold = [&hash](std::uint64_t word) {
    hash ^= word;
    hash *= qel_core::kFnvPrime;
  };
  for (const SharedBlock& block : blocks) {
    if (!block) {
      // A missing block still folds a word, so that a gap moving within the list changes the hash.
      fold(0);
      continue;
    }
    for (std::size_t at = 0; at < block->samples.size(); at += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, block->samples.data() + at, 8);
      fold(word);
    }
    // Bit 56 keeps this word from being zero, the value a missing block folds, even when the other
    // fields are all zero.
    fold(std::uint64_t{block->word} | std::uint64_t{block->half} << 32 |
         std::uint64_t{block->depth24} << 48 | std::uint64_t{1} << 56);
  }
  return hash;
}

// Makes the same two tests as the start of present, without touching the device, so the two must
// change together.
bool MovieRenderer::shows(const qel_gpu::DisplayInfo& display) const {
  if (tiles_.frames_left() && !(enhancement(tiles_.frames_left()) > 0)) return false;
  return tiles_.frame(display).has_value();
}

// Returns nothing when the blend has run out or no movie frame fits the display. The last member
// of the result tells whether passes were recorded this time or the earlier picture still stands.
std::optional<Presented> MovieRenderer::present(
    Device& device, Queue& queue, CommandEncoder& encoder, const qel_gpu::DisplayInfo& display,
    std::uint32_t output_width, std::uint32_t output_height, bool fill, const Texture& vram) {
  const float e = enhancement(tiles_.frames_left());
  if (!(e > 0)) return std::nullopt;
  const std::optional<MovieFrame> frame = tiles_.frame(display);
  if (!frame) return std::nullopt;
  // A window larger than the device can make a texture of is drawn at the largest it can.
  const std::uint32_t limit = device.limits().max_texture_dimension_2d;
  const Size output = output_size(display.width, display.height, std::min(output_width, limit),
                                  std::min(output_height, limit), fill);
  // Whatever changes the parameters or the planes has to be in this key, or a stale picture would
  // be kept. The blend goes in as its bits, so the comparison is exact and each step of the fade
  // draws again.
  const Key key{
      block_list_hash(frame->blocks), output, display.width, display.height, display.x, display.y,
      std::bit_cast<std::uint32_t>(e)};
  if (!passes_) passes_ = Passes::create(device);
  // This comes before the planes are built and uploaded, so an unchanged frame costs little more
  // than the hash.
  if (last_ && *last_ == key && targets_)
    return Presented{targets_->output_view, output.width, output.height, false};

  const Planes p = planes(frame->blocks, frame->columns, frame->rows);
  Params params;
  params.size[0] = static_cast<float>(display.width);
  params.size[1] = static_cast<float>(display.height);
  params.size[2] = static_cast<float>(output.width);
  params.size[3] = static_cast<float>(output.height);
  params.display[0] = display.x;
  params.display[1] = display.y;
  params.sharpness = kSharpness;
  params.enhancement = e;
  std::uint8_t raw[sizeof(Params)];
  std::memcpy(raw, &params, sizeof raw);
  queue.write_buffer(passes_->params, 0, raw);

  const Size plane{p.width, p.height}, shown{display.width, display.height};
  // The textures survive a change of content or blend; only a new plane, display or output size
  // replaces them.
  if (!targets_ || targets_->plane != plane || targets_->display != shown ||
      targets_->output != output) {
    targets_ = Targets::create(device, *passes_, plane, shown, output);
    // The output group holds a view of the old frame or enlarged texture, and the check further
    // down looks only at the VRAM texture, so it has to be dropped here.
    output_group_.reset();
  }
  // Row lengths are in bytes: a luminance texel is one float and a chrominance texel four, so a
  // plane 320 wide has rows of 1280 and 160 * 16 = 2560.
  queue.write_texture(targets_->luminance, Origin{}, bytes_of(p.luminance), p.width * 4,
                      {p.width, p.height, 1});
  queue.write_texture(targets_->chrominance, Origin{}, bytes_of(p.chrominance), (p.width / 2) * 16,
                      {p.width / 2, p.height / 2, 1});
  passes_->pass(encoder, passes_->compose, targets_->compose, targets_->frame_view);

  // On a software GPU the linear pass reads the composed frame directly. Otherwise the frame is
  // enlarged first and the sharpen pass reads that, so source and last_pass must change together.
  const RenderPipeline* last_pass = &passes_->linear;
  TextureView source = targets_->frame_view;
  if (!software_) {
    passes_->pass(encoder, passes_->upscale, targets_->enlarge, targets_->enlarged_view);
    last_pass = &passes_->sharpen;
    source = targets_->enlarged_view;
  }
  // Compared by the texture's state, so the group is rebuilt when the caller passes another VRAM
  // texture and reused while it stays the same.
  if (!output_group_ || !output_vram_ || output_vram_->state() != vram.state()) {
    const BindGroupEntry entries[] = {buffer_entry(passes_->params), view_entry(1, source),
                                      view_entry(3, vram.create_view())};
    output_group_ = device.create_bind_group("movie output", passes_->output_layout, entries);
    output_vram_ = vram;
  }
  passes_->pass(encoder, *last_pass, *output_group_, targets_->output_view);
  // Set only once all the passes are recorded, since a matching key lets the next call skip them.
  last_ = key;
  return Presented{targets_->output_view, output.width, output.height, true};
}

// Gives nothing until a picture has been drawn, because last_ is set at the end of present and not
// when the targets are created.
std::optional<Texture> MovieRenderer::output() const {
  if (!last_ || !targets_) return std::nullopt;
  return targets_->output_texture;
}

std::optional<TextureView> MovieRenderer::output_view() const {
  if (!last_ || !targets_) return std::nullopt;
  return targets_->output_view;
}

}  // namespace qel_render::enhanced::movie
