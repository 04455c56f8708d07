/*
 * Turns words written to two command ports into changes to video memory and registers, and serves
 * reads back. Words on the first port gather in partial until command_length says the command is
 * complete, then execute picks a handler by the top bits; a polyline or image load instead takes
 * over as receiver and consumes the following words itself. Drawing handlers combine the stored
 * registers into a Shader and a clip rectangle and meet in raster, which draws at once or, while
 * tracing, queues the draw in pixels. Code that touches memory directly must therefore call
 * prepare_image on its rectangle before it uses the live pixels.
 */
#include "qel_gpu/gpu.h"

#include <algorithm>
#include <array>

namespace qel_gpu {
namespace {

using raster::ClipRect;
using raster::PixelsOp;
using raster::Shader;
using raster::Vertex;

// The longest command is a shaded, textured quad of 12 words, so this room holds any command.
constexpr std::size_t kCommandCapacity = 16;
// Only the top four bits of each half-word count for the end of a polyline: 0x55555555 and
// 0x50005000 both match.
constexpr std::uint32_t kTerminatorMask = 0xF000F000;
constexpr std::uint32_t kTerminator = 0x50005000;
// Opaque plain rectangles at least this large let the queue drop what they paint over.
constexpr std::int64_t kOverwriteArea = 4096;

constexpr bool bit(std::uint32_t word, int n) { return ((word >> n) & 1) != 0; }

// Flipping the sign bit and then subtracting its weight extends the sign: 0x7FF becomes 0x3FF and
// then -1, 0x400 becomes -1024, and 0x3FF stays 1023.
constexpr std::int32_t signed11(std::uint32_t v) {
  return static_cast<std::int32_t>((v & 0x7FF) ^ 0x400) - 0x400;
}

struct Position {
  std::uint16_t x;
  std::uint16_t y;
};

Position position_of(std::uint32_t word) {
  return {static_cast<std::uint16_t>(word & 0x3FF),
          static_cast<std::uint16_t>((word >> 16) & 0x1FF)};
}

Transfer transfer_of(std::uint32_t position, std::uint32_t size) {
  const Position p = position_of(position);
  // Subtracting 1 before the mask and adding it back after maps 0 to the full 1024 while leaving 1
  // to 1024 as they are. The height does the same with 512, so neither size is ever 0 and the
  // division by width in the transfer loops is defined.
  const auto width = static_cast<std::uint16_t>((((size & 0xFFFF) - 1) & 0x3FF) + 1);
  const auto height = static_cast<std::uint16_t>((((size >> 16) - 1) & 0x1FF) + 1);
  return {p.x, p.y, width, height, 0};
}

void set_colour(Vertex& v, std::uint32_t colour) {
  v.r = static_cast<std::int32_t>(colour & 0xFF);
  v.g = static_cast<std::int32_t>((colour >> 8) & 0xFF);
  v.b = static_cast<std::int32_t>((colour >> 16) & 0xFF);
}

std::array<std::int32_t, 3> channels(std::uint32_t colour) {
  return {static_cast<std::int32_t>(colour & 0xFF), static_cast<std::int32_t>((colour >> 8) & 0xFF),
          static_cast<std::int32_t>((colour >> 16) & 0xFF)};
}

// Keeps the top five bits of each 8-bit channel, with the lowest channel in the low bits: 0x0000FF
// gives 0x001F and 0xFF0000 gives 0x7C00. Bit 15, the mask bit, stays clear.
std::uint16_t pixel_of(std::uint32_t colour) {
  return static_cast<std::uint16_t>(((colour & 0xFF) >> 3) | (((colour >> 8) & 0xFF) >> 3) << 5 |
                                    (((colour >> 16) & 0xFF) >> 3) << 10);
}

// Each vertex takes one word, or two with a texture, and each vertex after the first adds a colour
// when shaded, since the first colour shares the command word. A shaded, textured quad has 2 * 4 +
// 3 + 1 = 12 words.
std::size_t polygon_length(std::uint32_t command) {
  const bool textured = bit(command, 26), quad = bit(command, 27), gouraud = bit(command, 28);
  const std::size_t vertices = quad ? 4 : 3;
  return (textured ? 2 : 1) * vertices + (gouraud ? vertices - 1 : 0) + 1;
}

}  // namespace

// Gives the number of words to gather before execute may run, counting the first. The handlers
// index their words without checking, so this must agree with what they read. For a polyline it
// covers only the first segment, and for an image load only the header.
std::size_t command_length(std::uint32_t first_word) {
  const std::uint32_t command = first_word >> 24;
  if (command == 0x02) {
    return 3;
  }
  switch (command >> 5) {
    case 1:
      return polygon_length(first_word);
    case 2:
      return bit(first_word, 28) ? 4 : 3;
    case 3:
      // The command word and position are fixed; a texture word and an explicit size are optional.
      // Top byte 0x64 has bit 26 set and size bits of 0, so it takes 2 + 1 + 1 = 4 words.
      return 2 + (bit(first_word, 26) ? 1 : 0) + (((first_word >> 27) & 3) == 0 ? 1 : 0);
    case 4:
      return 4;
    case 5:
    case 6:
      return 3;
    default:
      return 1;
  }
}

Gpu::Gpu() { partial.reserve(kCommandCapacity); }

// Unpacks the two corner registers, with x in bits 0 to 9 and y in bits 10 to 18. Right and bottom
// are inclusive, which is why widths elsewhere are computed as right - left + 1.
ClipRect Gpu::drawing_area() const {
  return {static_cast<std::int32_t>(area_top_left & 0x3FF),
          static_cast<std::int32_t>((area_top_left >> 10) & 0x1FF),
          static_cast<std::int32_t>(area_bottom_right & 0x3FF),
          static_cast<std::int32_t>((area_bottom_right >> 10) & 0x1FF)};
}

raster::Point Gpu::offset() const {
  return {signed11(drawing_offset), signed11(drawing_offset >> 11)};
}

// A running polyline or image load claims the word before it can be taken for a command. While
// tracing, word_addresses grows in step with partial, one source for each gathered word.
void Gpu::write_gp0(std::uint32_t word) {
  if (auto* p = std::get_if<Polyline>(&receiver)) {
    write_polyline(*p, word);
    return;
  }
  if (auto* t = std::get_if<Transfer>(&receiver)) {
    load_image_words(*t, std::span<const std::uint32_t>(&word, 1));
    return;
  }
  partial.push_back(word);
  if (trace) {
    trace->word_addresses.push_back(trace->source);
  }
  if (partial.size() == command_length(partial.front())) {
    finish_command();
  }
}

// Moves the words out so that partial is empty while the command runs, then hands the cleared
// vector back so its storage is reused. The trace hooks must stand on either side of execute, and
// the addresses are dropped only after the second hook.
void Gpu::finish_command() {
  std::vector<std::uint32_t> words = std::move(partial);
  trace_before_command(words);
  execute(words);
  trace_command(words);
  words.clear();
  partial = std::move(words);
  if (trace) {
    trace->word_addresses.clear();
  }
}

void Gpu::write_gp0_words(std::span<const std::uint32_t> words) {
  while (!words.empty()) {
    if (auto* t = std::get_if<Transfer>(&receiver)) {
      // An image load takes as many words as it needs in one call; the rest of the span goes round
      // the loop again as commands. An active load has at least one pixel left, so each pass
      // consumes a word.
      words = words.subspan(load_image_words(*t, words));
    } else {
      write_gp0(words.front());
      words = words.subspan(1);
    }
  }
}

// Continues a polyline from its last vertex. Here p refers into receiver, so it must not be used
// once receiver is set to AwaitCommand.
void Gpu::write_polyline(Polyline& p, std::uint32_t word) {
  const bool terminator = (word & kTerminatorMask) == kTerminator;
  if (bit(p.command, 28)) {
    // Shaded polylines alternate colour and vertex. The terminator is looked for only where a
    // colour is due, so a vertex that happens to match the pattern is still drawn.
    if (p.pending_colour) {
      const std::uint32_t colour = *p.pending_colour;
      // The old end point is copied before p is advanced to the new one, as the segment needs
      // both.
      const Polyline was = p;
      p = {p.command, colour, word, std::nullopt};
      draw_line(was.command, was.colour, was.vertex, colour, word);
    } else if (terminator) {
      receiver = AwaitCommand{};
    } else {
      p.pending_colour = word;
    }
    return;
  }
  if (terminator) {
    receiver = AwaitCommand{};
    return;
  }
  const std::uint32_t colour = p.pending_colour.value_or(p.colour);
  const Polyline was = p;
  p = {p.command, colour, word, std::nullopt};
  draw_line(was.command, was.colour, was.vertex, colour, word);
}

// Stores two pixels for each word, low half first, and returns the number of words used so the
// caller can skip them. Progress lives in t.index, so a load can be split over any number of
// calls; column and row are worked out again from it on entry.
std::size_t Gpu::load_image_words(Transfer& t, std::span<const std::uint32_t> words) {
  pixels.unchanged_since.reset();
  raster::Vram vram = pixels.live();
  const std::uint16_t mask_or = bit(mask_setting, 0) ? 0x8000 : 0;
  const bool check_mask = bit(mask_setting, 1);
  const std::uint32_t total = t.pixels();
  std::uint32_t column = t.index % t.width;  // within the rectangle, stepped without division
  std::uint32_t row = t.index / t.width;
  const auto put = [&](std::uint16_t half) {
    // Coordinates wrap at the edges of video memory: a rectangle at x 1020 continues at column 0
    // after four pixels.
    std::uint16_t& p = vram[((t.y + row) & 511) * raster::kVramWidth + ((t.x + column) & 1023)];
    if (!check_mask || (p & 0x8000) == 0) {
      p = half | mask_or;
    }
    // A pixel protected by its mask bit still uses up its half-word; without this step the rest of
    // the image would shift.
    ++t.index;
    if (++column == t.width) {
      column = 0;
      ++row;
    }
  };
  std::size_t used = 0;
  while (used < words.size() && t.index < total) {
    const std::uint32_t word = words[used++];
    put(static_cast<std::uint16_t>(word));
    // With an odd number of pixels the upper half of the last word is padding: a 3 by 1 image
    // takes two words and ignores the last half.
    if (t.index < total) {
      put(static_cast<std::uint16_t>(word >> 16));
    }
  }
  if (t.index >= total) {
    const Transfer done = t;  // t is the receiver's, about to go
    receiver = AwaitCommand{};
    trace_write(done.x, done.y, done.width, done.height, true);
  }
  return used;
}

// The top three bits of the command select the group of handlers. Values not handled here, such as
// 0x00, have no effect and take one word.
void Gpu::execute(std::span<const std::uint32_t> words) {
  const std::uint32_t command = words[0] >> 24;
  switch (command >> 5) {
    case 0:
      if (command == 0x02) {
        execute_fill(words);
      } else if (command == 0x1F) {
        irq = true;
      }
      break;
    case 1:
      execute_polygon(words);
      break;
    case 2:
      execute_line(words);
      break;
    case 3:
      execute_rectangle(words);
      break;
    case 4:
      execute_copy(words);
      break;
    case 5: {
      const Transfer t = transfer_of(words[1], words[2]);
      pixels.prepare_image(t.x, t.y, t.width, t.height, true);
      // From here on, incoming words are pixels until the rectangle is full. The rectangle was
      // prepared for writing just before.
      receiver = t;
      break;
    }
    case 6:
      read_transfer = transfer_of(words[1], words[2]);
      // Preparation is left to the first read, because draws may still be queued between this
      // command and that read.
      read_prepared = false;
      break;
    default:
      if (command >= 0xE1 && command <= 0xE6) {
        execute_environment(words[0]);
      }
      break;
  }
}

// Requires a top byte from 0xE1 to 0xE6, which execute checks, since it indexes the table
// directly. Each mask drops the command byte: 0xE6000003 stores 3 in mask_setting.
void Gpu::execute_environment(std::uint32_t word) {
  struct Register {
    std::uint32_t Gpu::*field;
    std::uint32_t mask;
  };
  static constexpr Register kRegisters[] = {
      {&Gpu::draw_mode, 0x3FFF},        {&Gpu::texture_window, 0xFFFFF},
      {&Gpu::area_top_left, 0x7FFFF},   {&Gpu::area_bottom_right, 0x7FFFF},
      {&Gpu::drawing_offset, 0x3FFFFF}, {&Gpu::mask_setting, 3}};
  const Register& r = kRegisters[(word >> 24) - 0xE1];
  this->*r.field = word & r.mask;
}

// Collects what the current registers say about any draw; the handlers add the flags of their own
// command. Call it after any change to draw_mode, since the values are copied out here.
Shader Gpu::base_shader() const {
  Shader s;
  s.blend_mode = (draw_mode >> 5) & 3;
  s.page_x = (draw_mode & 0xF) * 64;
  s.page_y = ((draw_mode >> 4) & 1) * 256;
  s.texture_depth = (draw_mode >> 7) & 3;
  const std::uint32_t mask_x = texture_window & 0x1F, mask_y = (texture_window >> 5) & 0x1F;
  const std::uint32_t offset_x = (texture_window >> 10) & 0x1F;
  const std::uint32_t offset_y = (texture_window >> 15) & 0x1F;
  // The window replaces some bits of a texture coordinate in steps of 8. With mask 1 and offset 1,
  // the first pattern is 0xF7, which clears bit 3, and the second is 8, which sets it. Masking the
  // offset keeps the second pattern within the bits the first one clears.
  s.window_and_u = (mask_x * 8) ^ 0xFF;
  s.window_and_v = (mask_y * 8) ^ 0xFF;
  s.window_or_u = (offset_x & mask_x) * 8;
  s.window_or_v = (offset_y & mask_y) * 8;
  s.mask_or = bit(mask_setting, 0) ? 0x8000 : 0;
  s.check_mask = bit(mask_setting, 1);
  return s;
}

// Walks the words with one running index, in the order colour, position, texture; the first vertex
// takes its colour from the command word. The steps must match polygon_length.
void Gpu::execute_polygon(std::span<const std::uint32_t> words) {
  const std::uint32_t command = words[0];
  const bool textured = bit(command, 26), gouraud = bit(command, 28);
  const std::size_t count = bit(command, 27) ? 4 : 3;
  std::array<Vertex, 4> v{};
  std::array<std::uint32_t, 4> texture_words{};
  const raster::Point off = offset();
  std::size_t i = 1;
  for (std::size_t k = 0; k < count; ++k) {
    set_colour(v[k], gouraud && k > 0 ? words[i++] : command);
    const std::uint32_t xy = words[i++];
    v[k].x = signed11(xy) + off.x;
    v[k].y = signed11(xy >> 16) + off.y;
    if (textured) {
      texture_words[k] = words[i++];
      v[k].u = static_cast<std::int32_t>(texture_words[k] & 0xFF);
      v[k].v = static_cast<std::int32_t>((texture_words[k] >> 8) & 0xFF);
    }
  }
  if (textured) {
    // The second vertex's texture word carries bits 0 to 8 and 11 of draw_mode. They are stored in
    // the register, so later commands see them too, and this must come before base_shader reads
    // it.
    draw_mode = (draw_mode & ~0x9FFu) | ((texture_words[1] >> 16) & 0x9FF);
  }
  Shader s = base_shader();
  s.semi_transparent = bit(command, 25);
  // The first vertex's texture word holds the palette position in its upper half, with x in units
  // of 16 pixels.
  s.clut_x = ((texture_words[0] >> 16) & 0x3F) * 16;
  s.clut_y = (texture_words[0] >> 22) & 0x1FF;
  s.textured = textured && !(bit(draw_mode, 11) && texture_disable_allowed);
  s.raw_texture = bit(command, 24);
  s.gouraud = gouraud;
  // Dithering applies only where colours are computed, by shading or by tinting a texture; flat
  // colours and raw texels are left alone.
  s.dither = bit(draw_mode, 9) && (gouraud || (s.textured && !s.raw_texture));
  std::array<Vertex, 3> first{v[0], v[1], v[2]};
  draw_triangle(first, s);
  if (count == 4) {
    // A quad is drawn as vertices 0, 1, 2 and then 1, 2, 3. Each triangle gets its own copy
    // because draw_triangle overwrites the vertices it is given.
    std::array<Vertex, 3> second{v[1], v[2], v[3]};
    draw_triangle(second, s);
  }
}

void Gpu::execute_line(std::span<const std::uint32_t> words) {
  const std::uint32_t command = words[0];
  const bool gouraud = bit(command, 28);
  const std::uint32_t colour1 = gouraud ? words[2] : command;
  const std::uint32_t vertex1 = gouraud ? words[3] : words[2];
  draw_line(command, command, words[1], colour1, vertex1);
  // The first segment of a polyline is drawn like any line; its end point then becomes the start
  // for write_polyline. The raw words are kept, so the drawing offset is applied per segment in
  // draw_line.
  if (bit(command, 27)) {
    receiver = Polyline{command, colour1, vertex1, std::nullopt};
  }
}

void Gpu::execute_rectangle(std::span<const std::uint32_t> words) {
  const std::uint32_t command = words[0];
  const bool textured = bit(command, 26);
  const std::uint32_t size_bits = (command >> 27) & 3;
  const std::uint32_t texture_word = textured ? words[2] : 0;
  // Index 0 stands for a size given in the last word, which is why that entry is replaced below.
  static constexpr std::int32_t kSizes[] = {0, 1, 8, 16};
  std::int32_t width = kSizes[size_bits], height = kSizes[size_bits];
  if (size_bits == 0) {
    const std::uint32_t size = words[textured ? 3 : 2];
    width = static_cast<std::int32_t>(size & 0x3FF);
    height = static_cast<std::int32_t>((size >> 16) & 0x1FF);
  }
  const raster::Point off = offset();
  const std::int32_t x = signed11(words[1]) + off.x;
  const std::int32_t y = signed11(words[1] >> 16) + off.y;
  const ClipRect area = drawing_area();
  // Edges are inclusive: x 10 and width 16 reach column 25. A width or height of 0 puts the far
  // edge before the near one, and nothing is drawn.
  const ClipRect clip{std::max(x, area.left), std::max(y, area.top),
                      std::min(x + width - 1, area.right), std::min(y + height - 1, area.bottom)};
  if (clip.empty()) {
    return;
  }
  Shader s = base_shader();
  s.semi_transparent = bit(command, 25);
  s.clut_x = ((texture_word >> 16) & 0x3F) * 16;
  s.clut_y = (texture_word >> 22) & 0x1FF;
  s.textured = textured && !(bit(draw_mode, 11) && texture_disable_allowed);
  s.raw_texture = bit(command, 24);
  const std::int64_t pixel_count =
      std::int64_t{clip.right - clip.left + 1} * (clip.bottom - clip.top + 1);
  // Blending, texturing and the mask check can each leave or use old pixels, so only a rectangle
  // with none of them may drop queued work beneath it. The clipped area counts, so 64 by 64
  // visible pixels just qualify.
  if (trace && !s.semi_transparent && !s.textured && !s.check_mask &&
      pixel_count >= kOverwriteArea) {
    pixels.overwrite(clip);
  }
  const auto [r, g, b] = channels(command);
  // The sprite keeps its unclipped corner, while the clip is passed separately. Bits 12 and 13 of
  // draw_mode reverse the texture steps along x and y.
  const raster::Sprite sprite{r,
                              g,
                              b,
                              x,
                              y,
                              static_cast<std::int32_t>(texture_word & 0xFF),
                              static_cast<std::int32_t>((texture_word >> 8) & 0xFF),
                              bit(draw_mode, 12) ? -1 : 1,
                              bit(draw_mode, 13) ? -1 : 1};
  raster(clip, s, sprite);
}

void Gpu::execute_copy(std::span<const std::uint32_t> words) {
  const Transfer source = transfer_of(words[1], words[3]);
  const Transfer destination = transfer_of(words[2], words[3]);
  const bool set_mask = bit(mask_setting, 0), check_mask = bit(mask_setting, 1);
  // Copying a rectangle onto itself changes nothing unless the mask bit has to be set on its
  // pixels.
  if (source.x == destination.x && source.y == destination.y && !set_mask) {
    return;
  }
  pixels.prepare_image(source.x, source.y, source.width, source.height, false);
  pixels.prepare_image(destination.x, destination.y, destination.width, destination.height, true);
  pixels.unchanged_since.reset();
  raster::Vram vram = pixels.live();
  const std::uint16_t mask_or = set_mask ? 0x8000 : 0;
  // Each row is read in full before it is written, so source and destination may overlap sideways.
  // A width of at most 1024 fits the buffer.
  std::array<std::uint16_t, raster::kVramWidth> row;
  for (std::uint32_t i = 0; i < source.height; ++i) {
    const std::uint16_t* from = vram.data() + ((source.y + i) & 511) * raster::kVramWidth;
    for (std::uint32_t j = 0; j < source.width; ++j) {
      row[j] = from[(source.x + j) & 1023];
    }
    std::uint16_t* to = vram.data() + ((destination.y + i) & 511) * raster::kVramWidth;
    for (std::uint32_t j = 0; j < source.width; ++j) {
      std::uint16_t& p = to[(destination.x + j) & 1023];
      if (!check_mask || (p & 0x8000) == 0) {
        p = row[j] | mask_or;
      }
    }
  }
}

void Gpu::execute_fill(std::span<const std::uint32_t> words) {
  const std::uint16_t value = pixel_of(words[0]);
  // Fills work in blocks of 16 columns: x is rounded down and the width up, so x 5 and width 1
  // paint columns 0 to 15. Unlike a transfer, a size of 0 paints nothing.
  const std::uint32_t x = words[1] & 0x3F0, y = (words[1] >> 16) & 0x1FF;
  const std::uint32_t width = ((words[2] & 0x3FF) + 15) & ~15u;
  const std::uint32_t height = (words[2] >> 16) & 0x1FF;
  if (trace) {
    Shader s = base_shader();
    // A fill that crosses an edge of video memory is split into pieces, because a draw covers one
    // plain rectangle. Each piece drops the queued work beneath it before it is queued itself.
    for (const trace::VramRect& piece : trace::VramRect::wrapped(x, y, width, height)) {
      const ClipRect area{piece.x, piece.y, piece.x + piece.w - 1, piece.y + piece.h - 1};
      pixels.overwrite(area);
      raster(area, s, raster::Fill{value});
    }
    return;
  }
  raster::Vram vram = pixels.pixels_mut();
  // The part past column 1023 goes to the start of the same row: x 1008 and width 32 give 16
  // pixels at each end. Without a wrap the second fill is empty.
  const std::uint32_t first_run = std::min(width, 1024 - x);
  for (std::uint32_t i = 0; i < height; ++i) {
    std::uint16_t* row = vram.data() + ((y + i) & 511) * raster::kVramWidth;
    std::fill(row + x, row + x + first_run, value);
    std::fill(row, row + (width - first_run), value);
  }
}

// Abandons a half-gathered command, a running polyline or load, and a pending read. Pixels already
// loaded stay, and registers are untouched.
void Gpu::reset_command_buffer() {
  partial.clear();
  if (trace) {
    trace->word_addresses.clear();
  }
  receiver = AwaitCommand{};
  read_transfer.reset();
}

void Gpu::write_gp1(std::uint32_t word) {
  // The top two bits are ignored, so 0x40 acts as 0x00.
  const std::uint32_t command = (word >> 24) & 0x3F;
  switch (command) {
    case 0x00:
      reset_command_buffer();
      irq = false;
      odd_field = false;
      display_disabled = true;
      dma_direction = 0;
      display_start = 0;
      horizontal_range = kHorizontalRangeAtReset;
      vertical_range = kVerticalRangeAtReset;
      display_mode = 0;
      draw_mode = texture_window = area_top_left = area_bottom_right = 0;
      drawing_offset = mask_setting = 0;
      break;
    case 0x01:
      reset_command_buffer();
      break;
    case 0x02:
      irq = false;
      break;
    case 0x03:
      display_disabled = bit(word, 0);
      break;
    case 0x04:
      dma_direction = word & 3;
      break;
    case 0x05:
      display_start = word & 0x7FFFF;
      break;
    case 0x06:
      horizontal_range = word & 0xFFFFFF;
      break;
    case 0x07:
      vertical_range = word & 0xFFFFF;
      break;
    case 0x08:
      display_mode = word & 0xFF;
      break;
    case 0x09:
      texture_disable_allowed = bit(word, 0);
      break;
    default:
      if (command >= 0x10 && command < 0x20) {
        static constexpr std::uint32_t Gpu::*kInformation[8] = {nullptr,
                                                                nullptr,
                                                                &Gpu::texture_window,
                                                                &Gpu::area_top_left,
                                                                &Gpu::area_bottom_right,
                                                                &Gpu::drawing_offset,
                                                                nullptr,
                                                                nullptr};
        // Selects what the next plain read returns. Indices 2 to 5 copy a register, 7 gives the
        // constant 2, and the others leave gpuread as it was.
        const std::uint32_t which = word & 7;
        if (which == 7) {
          gpuread = 2;
        } else if (kInformation[which] != nullptr) {
          gpuread = this->*kInformation[which];
        }
      }
      break;
  }
}

// Returns two pixels per call while a transfer is pending, otherwise the latched value. The last
// word of a transfer stays latched and is returned again by later reads.
std::uint32_t Gpu::read_gpuread() {
  if (!read_transfer) {
    return gpuread;
  }
  Transfer& t = *read_transfer;
  // Runs on the first read and again after any draw queued meanwhile, since defer_raster clears
  // the flag.
  if (!read_prepared) {
    pixels.prepare_image(t.x, t.y, t.width, t.height, false);
    read_prepared = true;
  }
  pixels.unchanged_since.reset();
  raster::Vram vram = pixels.live();
  const auto next = [&]() -> std::uint32_t {
    if (t.index >= t.pixels()) {
      return 0;
    }
    const std::uint32_t column = (t.x + t.index % t.width) & 1023;
    const std::uint32_t row = (t.y + t.index / t.width) & 511;
    ++t.index;
    return vram[row * raster::kVramWidth + column];
  };
  // Two separate statements fix the order, as each call advances t.index. With an odd pixel count
  // the last high half is 0.
  const std::uint32_t low = next();
  const std::uint32_t high = next();
  if (t.index >= t.pixels()) {
    read_transfer.reset();
  }
  gpuread = low | high << 16;
  return gpuread;
}

// Clips and prepares the triangle; an empty result means there is nothing to draw. The prepared
// vertices are written back into the caller's array.
void Gpu::draw_triangle(std::array<Vertex, 3>& vertices, const Shader& shader) {
  const std::optional<raster::PreparedTriangle> prepared =
      raster::prepare_triangle(vertices, drawing_area());
  if (!prepared) {
    return;
  }
  vertices = prepared->triangle.vertices;
  raster(prepared->clip, shader, prepared->triangle);
}

void Gpu::draw_line(std::uint32_t command, std::uint32_t colour0, std::uint32_t vertex0,
                    std::uint32_t colour1, std::uint32_t vertex1) {
  Shader s = base_shader();
  s.semi_transparent = bit(command, 25);
  s.gouraud = bit(command, 28);
  s.dither = bit(draw_mode, 9) && s.gouraud;
  // Ends are passed without the drawing offset, which prepare_line receives separately; adding it
  // here as well would apply it twice. A flat line uses the first colour at both ends.
  raster::LineEnds ends{signed11(vertex0), signed11(vertex0 >> 16),
                        signed11(vertex1), signed11(vertex1 >> 16),
                        channels(colour0), channels(s.gouraud ? colour1 : colour0)};
  const std::optional<raster::PreparedLine> prepared =
      raster::prepare_line(ends, offset(), drawing_area());
  if (!prepared) {
    return;
  }
  raster(prepared->clip, s, prepared->line);
}

// The single point where a draw is either run at once or queued, so handlers need not know about
// tracing. Empty areas stop here and reach neither path.
void Gpu::raster(const ClipRect& area, const Shader& shader, const PixelsOp& op) {
  if (area.empty()) {
    return;
  }
  if (trace) {
    defer_raster(area, shader, op);
    return;
  }
  raster::run_op(op, pixels.pixels_mut(), area, shader);
}

void Gpu::defer_raster(const ClipRect& area, const Shader& shader, const PixelsOp& op) {
  // A read in progress must prepare its rectangle again before its next word.
  read_prepared = false;
  pixels.defer(raster::RasterDraw::of(area, shader, op));
}

void Gpu::set_trace(bool on) {
  if (on && !trace) {
    trace = std::make_unique<trace::Recorder>();
    // Tracing may start in the middle of a command, so the words already gathered get address 0 to
    // keep the two lists the same length.
    trace->word_addresses.assign(partial.size(), 0);
  } else if (!on && trace) {
    // The pixels are dereferenced while the recorder still exists; only then is it released. Calls
    // that ask for the current state do nothing.
    pixels.deref();
    trace.reset();
  }
}

}  // namespace qel_gpu
