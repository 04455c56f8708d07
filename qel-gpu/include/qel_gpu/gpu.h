#pragma once

// The console's graphics processor as the game program sees it: the GP0 command port, the GP1
// control port, GPUREAD, video memory with its drawing and display registers, and the
// displayed picture. Untimed: a command takes effect when its last word arrives. The record's
// fields are public so that the device adapter can compose the status word and save and load
// them.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "qel_gpu/dma.h"
#include "qel_gpu/pixels.h"
#include "qel_gpu/raster.h"
#include "qel_gpu/snapshot.h"
#include "qel_gpu/trace.h"

namespace qel_gpu {

// A traced vertex whose word came from no recorded address.
inline constexpr std::size_t kNoWordAddress = static_cast<std::size_t>(-1);

// The number of words of the GP0 command that starts with this word.
std::size_t command_length(std::uint32_t first_word);

// A rectangle of a VRAM transfer; pixel k lies at column (x + k mod width) AND 1023, row
// (y + k div width) AND 511.
struct Transfer {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 1;
  std::uint16_t height = 1;
  std::uint32_t index = 0;  // the next pixel, row-major

  std::uint32_t pixels() const { return std::uint32_t{width} * height; }
  bool operator==(const Transfer&) const = default;
};

// A polyline being received: its command and the last vertex with its colour.
struct Polyline {
  std::uint32_t command = 0;
  std::uint32_t colour = 0;
  std::uint32_t vertex = 0;
  std::optional<std::uint32_t> pending_colour;  // a shaded polyline's colour before its vertex
  bool operator==(const Polyline&) const = default;
};

// Where the next GP0 word goes: into a command, a polyline, or the pixels of a load.
struct AwaitCommand {
  bool operator==(const AwaitCommand&) const = default;
};
using Receiver = std::variant<AwaitCommand, Polyline, Transfer>;

struct DisplayInfo {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint32_t nominal_width = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  bool enabled = false;
  bool depth24 = false;
  bool interlaced = false;
  bool pal = false;
  bool operator==(const DisplayInfo&) const = default;
};

struct Rgba8Picture {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;  // rows top to bottom, red, green, blue, alpha
};

inline constexpr std::uint32_t kHorizontalRangeAtReset = 0xC00200;
inline constexpr std::uint32_t kVerticalRangeAtReset = 0x40010;

// The processor's record; its fields are the state a snapshot keeps.
struct Gpu {
  Gpu();

  raster::Pixels pixels;
  std::uint32_t draw_mode = 0;
  std::uint32_t texture_window = 0;
  std::uint32_t area_top_left = 0;
  std::uint32_t area_bottom_right = 0;
  std::uint32_t drawing_offset = 0;
  std::uint32_t mask_setting = 0;
  std::uint32_t dma_direction = 0;
  std::uint32_t display_start = 0;
  std::uint32_t horizontal_range = kHorizontalRangeAtReset;
  std::uint32_t vertical_range = kVerticalRangeAtReset;
  std::uint32_t display_mode = 0;
  std::uint32_t gpuread = 0;
  bool display_disabled = true;
  bool texture_disable_allowed = false;
  bool irq = false;
  bool odd_field = false;
  std::vector<std::uint32_t> partial;
  Receiver receiver;
  std::optional<Transfer> read_transfer;
  std::unique_ptr<trace::Recorder> trace;
  bool read_prepared = false;

  // Command intake.
  void write_gp0(std::uint32_t word);
  void write_gp0_words(std::span<const std::uint32_t> words);
  // Pixel words of the load held by the receiver (advanced in place); returns the words used
  // (a word of which only the low half was needed counts). Later words are commands again.
  std::size_t load_image_words(Transfer& transfer, std::span<const std::uint32_t> words);
  // One complete command.
  void execute(std::span<const std::uint32_t> words);
  void write_gp1(std::uint32_t word);
  std::uint32_t read_gpuread();

  // DMA: words from RAM to GP0, GPUREAD words to RAM, and linked lists of command packets.
  void dma_block_read(dma::MemoryMut& memory, std::uint32_t address, std::uint64_t words);
  void dma_block_write(dma::Memory& memory, std::uint32_t address, std::uint64_t words);
  // Stops before a node that would take the words past `budget`, and at a loop.
  std::expected<dma::ListDone, dma::DmaError> dma_linked_list(dma::Memory& memory,
                                                              std::uint32_t start,
                                                              std::uint32_t budget);
  // The words of one packet: whole commands run in place, the rest go through GP0.
  void write_node(std::uint32_t node_address, std::span<const std::uint32_t> words);

  // Drawing.
  void draw_triangle(const raster::Vertex& a, const raster::Vertex& b, const raster::Vertex& c,
                     const raster::ClipRect& area, const raster::Shader& shader);
  void draw_line(std::uint32_t command, std::uint32_t colour0, std::uint32_t vertex0,
                 std::uint32_t colour1, std::uint32_t vertex1);
  // The single drawing entry: at once, or queued while tracing.
  void raster(const raster::ClipRect& area, const raster::Shader& shader,
              const raster::PixelsOp& op);
  // The same for the commonest primitives, drawn at once without wrapping them in an op first.
  void raster(const raster::ClipRect& area, const raster::Shader& shader,
              const raster::Triangle& op);
  void raster(const raster::ClipRect& area, const raster::Shader& shader, const raster::Sprite& op);
  raster::ClipRect drawing_area() const;
  raster::Point offset() const;

  // Tracing is on while a recorder is attached; turning it off runs the queued draws.
  void set_trace(bool on);
  bool tracing() const { return trace != nullptr; }
  // The frame hand-off: the records since the last one, and a new trace begun. A rendered
  // trace samples in cells and ends with its identity; any other samples in the drawn list.
  trace::Trace take(bool render);
  trace::Trace take_render_trace() { return take(true); }

  // The draw trace's hooks around every complete command (the intake and the linked-list node
  // writer call them), at the end of a load and at every vertical blank.
  void trace_before_command(std::span<const std::uint32_t> words);
  void trace_command(std::span<const std::uint32_t> words);
  void trace_polygon(std::span<const std::uint32_t> words, bool revealed);
  // One corner of a traced primitive from its words; `word_index` names its word's recorded
  // address (kNoWordAddress for none). With the projection when the vertex is linked.
  std::pair<trace::TraceVertex, std::optional<trace::Projected>> trace_vertex(
      std::uint32_t offset, std::uint32_t vertex, std::size_t word_index, std::size_t slot,
      std::uint32_t colour, std::uint32_t texture);
  void trace_drawn(trace::Primitive primitive);
  // One drawn line segment, from the words draw_line takes.
  void trace_line(std::uint32_t command, std::uint32_t colour0, std::uint32_t vertex0,
                  std::uint32_t colour1, std::uint32_t vertex1);
  void trace_write(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h, bool upload);
  // Copies every dirty part of video memory inside the rectangle into the trace. Tracing only.
  void flush_sampled(const trace::VramRect& rect);
  void trace_vblank();
  // The packet whose words are written next, 0 after it.
  void trace_source(std::uint32_t address);
  // New entries of the game's projection, vertex-link and reveal-face rings, each as up to
  // two runs of whole records in ring order; `first` numbers the first projection record.
  void trace_projection_iter(std::uint32_t first, const trace::RingRuns& projections,
                             const trace::RingRuns& links, const trace::RingRuns& faces);
  // Called on a record that replaces `old` (a state load): the host's trace carries on.
  void keep_presentation(Gpu& old);

  // The widened-view settings: set by the host, told to the game program while tracing.
  void set_reveals(const std::optional<trace::Reveals>& reveals);
  std::uint32_t reveal_reach() const;
  std::uint32_t reveal_pull_back() const;
  std::uint16_t reveal_margin() const;
  std::uint8_t reveal_around() const;
  // The viewpoint's x and z, for settings of kind 1.
  std::optional<std::array<std::uint32_t, 2>> reveal_viewpoint() const;

  // What the host passes to the trace between commands; nothing while tracing is off.
  void trace_sprite_facing(std::uint32_t first, std::uint32_t end, trace::SpriteFacing facing);
  void trace_sprite_full_size(std::uint32_t first, std::uint32_t end, trace::SpriteFacing facing);
  void trace_dialogue(std::uint32_t first, std::uint32_t end);
  void trace_movie_frames_left(std::uint16_t frames);
  // The movie decoder's macroblocks since the last call, in decoding order; dropped while off.
  void trace_macroblocks(std::span<const trace::DecodedMacroblock> blocks);
  // The session's timeline marker; a captured checkpoint first copies every dirty part.
  void trace_history(std::optional<std::uint64_t> oldest, std::uint64_t frame, bool checkpoint);

  // Snapshot: the core blob, with VRAM fully drawn.
  void save_into(std::vector<std::uint8_t>& out);
  // Replaces this record with the blob's; on an error nothing changes.
  std::expected<void, snapshot::SnapshotError> load(std::span<const std::uint8_t> blob);

  // Display.
  DisplayInfo display() const;
  Rgba8Picture display_rgba8();
  // The whole video memory, every queued draw run first: as 16-bit words, 1024 a row, and as
  // a 1024 x 512 picture.
  std::span<const std::uint16_t, raster::kVramPixels> vram();
  Rgba8Picture vram_rgba8();
  void vblank();

 private:
  // write_gp0 for a word that goes to a polyline or a load, or while tracing.
  void write_gp0_word(std::uint32_t word);
  void finish_command();
  // A whole command straight from its words, the trace's word addresses already set.
  void run_in_place(std::span<const std::uint32_t> command);
  void write_polyline(Polyline& p, std::uint32_t word);
  void execute_polygon(std::span<const std::uint32_t> words);
  void execute_line(std::span<const std::uint32_t> words);
  void execute_rectangle(std::span<const std::uint32_t> words);
  void execute_copy(std::span<const std::uint32_t> words);
  void execute_fill(std::span<const std::uint32_t> words);
  void execute_environment(std::uint32_t word);
  void defer_raster(const raster::ClipRect& area, const raster::Shader& shader,
                    const raster::PixelsOp& op);
  void reset_command_buffer();
  // The registers' part of every primitive's shader.
  raster::Shader base_shader() const;
  // With a polygon's or rectangle's flags and CLUT (the high half of clut_word).
  raster::Shader primitive_shader(std::uint32_t command, std::uint32_t clut_word) const;
  // The traced commands other than polygons, and the registers every traced primitive carries.
  void trace_fill(std::span<const std::uint32_t> words);
  void trace_rectangle(std::span<const std::uint32_t> words);
  void trace_copy(std::span<const std::uint32_t> words);
  trace::Primitive traced_registers() const;
};

}  // namespace qel_gpu
