#pragma once

// The records of the draw trace: everything the graphics processor did in one frame, with what
// the game told the host about the scene behind each primitive. Plain values; pixel buffers,
// facing records and movie blocks are shared read-only, so copying a record never copies pixels.
//
// While tracing, every command becomes records, and the video memory that later commands read is
// copied in as it was drawn (a drawn list of areas, or a grid of 64x32 cells while the trace is
// taken for rendering). `Gpu::take` hands a frame over; a rendered one ends with its `Identity`,
// whose number is unique in the process. At each projections call `Recorder::ingest` reads the
// game's new ring entries: the table of recent projections (a window of numbers) with the page
// table of RAM words holding projected coordinates, the scene records (camera, battle stage,
// view points, placements) in drawing order, and revealed faces, drawn when the linked list
// reaches their ordering-table place (`Gpu::trace_source`) or dropped after two counted frames.
// Uploads made of the movie decoder's macroblocks (`Gpu::trace_macroblocks`) become movie
// pictures, remembered so that repeats count, and mark the textured primitives that draw from
// them.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace qel_gpu::raster {
class Pixels;
}

namespace qel_gpu::trace {

using SharedPixels = std::shared_ptr<const std::vector<std::uint16_t>>;

// A rectangle of video memory in pixels; once split by `wrapped` it never crosses column 1024
// or line 512.
struct VramRect {
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t w = 0;
  std::uint16_t h = 0;

  bool operator==(const VramRect&) const = default;

  std::uint64_t packed() const {
    return std::uint64_t{x} | std::uint64_t{y} << 16 | std::uint64_t{w} << 32 |
           std::uint64_t{h} << 48;
  }
  static VramRect unpacked(std::uint64_t p) {
    return {static_cast<std::uint16_t>(p), static_cast<std::uint16_t>(p >> 16),
            static_cast<std::uint16_t>(p >> 32), static_cast<std::uint16_t>(p >> 48)};
  }

  struct Pieces;
  // The pieces of an unwrapped rectangle (x taken modulo 1024, y modulo 512), in the order
  // (x, y), (0, y), (x, 0), (0, 0); none for a zero width or height.
  static Pieces wrapped(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h);
};

struct VramRect::Pieces {
  std::array<VramRect, 4> rects{};
  std::size_t count = 0;

  const VramRect* begin() const { return rects.data(); }
  const VramRect* end() const { return rects.data() + count; }
  std::size_t size() const { return count; }
  const VramRect& operator[](std::size_t i) const { return rects[i]; }
};

struct TraceVertex {
  std::optional<std::array<float, 3>> view;  // view-space position of its projection
  std::int32_t x = 0;                        // vertex plus drawing offset
  std::int32_t y = 0;
  std::array<float, 2> position{};  // precise screen position
  float depth = 0.0f;               // SZ, 0 read as 1; 0 without a projection
  std::uint32_t colour = 0;         // low 24 bits of the colour word
  std::uint16_t u = 0;
  std::uint16_t v = 0;
};

enum class Class : std::uint8_t { kFlat = 0, kScene = 1, kModel = 2, kSpritePiece = 3 };

// What a linked vertex learned from its projection record.
struct Projected {
  std::uint32_t offset = 0;  // screen offset: x low half, y high half
  std::uint32_t owner = 0;
  std::uint32_t source = 0;  // placement number of the owner, 0 when none
  std::uint16_t h = 0;
  std::int16_t sz = 0;
  Class class_of = Class::kScene;
  bool backdrop = false;
};

// One part of a sprite alternative: four projected corners and the part's nine packet words.
struct SpriteFacingCorner {
  std::int32_t xy = 0;
  std::int32_t screen_x = 0;  // signed 16.16
  std::int32_t screen_y = 0;
  std::uint32_t offset = 0;
  std::uint32_t owner = 0;
  std::array<std::int32_t, 3> view{};
  std::uint16_t sz = 0;
  std::int16_t h = 0;
  std::uint16_t kind = 0;
};

struct SpriteFacingPart {
  std::array<SpriteFacingCorner, 4> corners{};
  std::array<std::uint32_t, 9> packet{};
};

struct SpriteFacing {
  std::vector<SpriteFacingPart> parts;
  std::vector<std::pair<VramRect, SharedPixels>> textures;
  std::vector<std::pair<VramRect, SharedPixels>> pictures;
};

using SharedFacing = std::shared_ptr<const SpriteFacing>;

// One macroblock as the movie decoder produced it.
struct MovieBlock {
  std::array<std::uint8_t, 768> samples{};
  std::uint32_t word = 0;  // kept for the decoder, never read here
  std::uint16_t half = 0;
  bool depth24 = false;
};

// A macroblock as the decoder hands it over: the block and the FNV-1a 64 hash of the output
// words it produced, which is the hash of its pixels as the game uploads them.
struct DecodedMacroblock {
  MovieBlock block;
  std::uint64_t key = 0;
};

struct Primitive {
  std::array<TraceVertex, 4> vertices{};
  std::optional<std::pair<std::array<float, 2>, float>> anchor;
  std::optional<std::pair<std::uint32_t, std::uint16_t>> projection;  // offset, h
  std::array<std::uint16_t, 4> area{};                                // x1, y1, x2, y2
  std::uint32_t mode = 0;
  std::uint32_t window = 0;
  std::uint32_t mask = 0;
  std::int16_t offset_x = 0;
  std::int16_t offset_y = 0;
  SharedFacing facing;
  SharedFacing full_size;
  std::uint32_t owner = 0;
  std::uint32_t source = 0;
  std::uint32_t order = 0;  // packet address << 8 | sequence number in the packet
  std::uint16_t clut = 0;
  bool textured = false;
  bool raw = false;
  bool gouraud = false;
  bool semi = false;
  bool dither = false;
  bool revealed = false;
  bool backdrop = false;
  bool movie = false;
  bool dialogue = false;
  std::uint8_t shape = 0;  // 0 triangle, 1 quad, 2 rectangle, 3 line
  Class class_of = Class::kFlat;

  // The mean of the vertex depths above 0, or 0 when there are none.
  float depth() const;
};

// The class of a primitive from the projections of its linked vertices.
Class primitive_class(std::span<const Projected> linked, std::size_t vertex_count);

struct Placement {
  std::uint32_t number = 0;
  std::uint32_t key = 0;
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  std::array<float, 9> rotation{};  // three columns
  std::array<float, 3> translation{};
};

struct Combatant {
  float size = 0.0f;
  std::array<float, 3> position{};

  bool operator==(const Combatant&) const = default;
};

struct Stage {
  bool flag_a = false;
  std::array<std::optional<Combatant>, 11> combatants{};
  std::array<float, 3> point_a{};
  std::array<float, 3> point_b{};

  bool operator==(const Stage&) const = default;
};

struct Camera {
  std::optional<float> value18;
  std::optional<Stage> stage;
  std::array<float, 9> rotation{};
  std::array<float, 3> translation{};
  std::array<float, 3> focus{};
  float focus_depth = 0.0f;
  std::optional<std::array<float, 3>> point19;
  std::uint8_t mode = 0;  // 0 field, 1 battle, 2 world map
  std::uint8_t around = 0;
};

// The words of one command, at most 12.
struct FaceWords {
  std::array<std::uint32_t, 12> words{};
  std::uint8_t count = 0;

  static FaceWords from(std::span<const std::uint32_t> words);
  std::span<const std::uint32_t> view() const { return {words.data(), count}; }
};

inline constexpr std::uint32_t kNoFace = 0xFFFFFFFF;

struct Revealed {
  std::array<std::optional<std::uint32_t>, 4> slots{};
  std::uint32_t next = kNoFace;
  FaceWords words;
  std::uint32_t frame = 0;
};

struct Projection {
  std::uint32_t sxy = 0;
  std::int32_t x = 0;  // 16.16
  std::int32_t y = 0;
  std::uint32_t offset = 0;
  std::uint32_t owner = 0;
  std::array<std::int32_t, 3> view{};
  std::uint16_t sz = 0;
  std::uint16_t h = 0;
  std::uint8_t kind = 0;
};

// The payloads of the trace records.
struct Identity {
  std::optional<std::uint64_t> continues;
  std::uint64_t id = 0;
};

struct Fill {
  VramRect rect;
  std::uint32_t colour = 0;  // the command's 24-bit colour
};

struct Copy {
  std::uint16_t source_x = 0;
  std::uint16_t source_y = 0;
  std::uint16_t destination_x = 0;
  std::uint16_t destination_y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

struct Write {
  SharedPixels pixels;  // row-major, w x h
  VramRect rect;
  bool upload = false;  // from main RAM (or the whole memory at a trace's start)
};

struct VBlank {};

struct MovieBlockAt {
  std::shared_ptr<const MovieBlock> block;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
};

struct MovieFramesLeft {
  std::uint16_t frames = 0;
};

// The session's timeline marker: its rewind history at one checkpoint step.
struct History {
  std::optional<std::uint64_t> oldest;  // frame of the oldest retained checkpoint
  std::uint64_t frame = 0;
  bool checkpoint = false;  // a checkpoint was captured at this step
};

struct ViewPoint {
  std::array<float, 3> position{};
  std::array<float, 9> rotation{};
  std::uint32_t key = 0;
};

// One record of the trace; the alternatives keep this order.
using TraceOp = std::variant<Identity, Primitive, Fill, Copy, Write, VBlank, MovieBlockAt,
                             MovieFramesLeft, History, ViewPoint, Camera, Placement>;

// New entries of one of the game's rings: up to two runs, the second from the ring's start.
struct RingRuns {
  std::span<const std::uint8_t> first;
  std::span<const std::uint8_t> second;
};

// What a frame hand-off returns.
struct Trace {
  std::vector<TraceOp> ops;
  std::optional<std::uint16_t> backdrop_depth;
  std::optional<std::uint16_t> zoom;
};

// The widened-view settings the enhanced renderer computes for its view.
struct Reveals {
  std::uint32_t kind = 0;                    // 0 or 1; 2 means none
  std::array<std::uint32_t, 2> viewpoint{};  // x and z, used with kind 1
  std::uint32_t reach = 0;  // horizontal pixels in the low half, vertical in the high half
  std::uint32_t pull_back = 0;
  std::uint16_t margin = 0;  // back-face tolerance, a sine in units of 1/4096
  std::uint16_t zoom = 100;  // percent
  std::uint8_t around = 0;

  bool operator==(const Reveals&) const = default;
};

// A sprite alternative kept for the projection numbers [first, end) its parts were drawn with.
struct KeptAlternative {
  std::uint32_t first = 0;
  std::uint32_t end = 0;
  std::shared_ptr<SpriteFacing> facing;
};
using Alternatives = std::vector<KeptAlternative>;

// One entry of the drawn list: a drawing area and the bounds of what was drawn into it and not
// yet copied into the trace.
struct DrawnArea {
  std::array<std::uint16_t, 4> area{};  // x1, y1, x2, y2
  VramRect rect;
};

// Video memory cut into 16 x 16 cells of 64 x 32 pixels, each with the sub-rectangle drawn into
// it since it was last copied into the trace.
struct CellGrid {
  static constexpr int kColumns = 16;
  static constexpr int kRows = 16;
  static constexpr int kWidth = 64;
  static constexpr int kHeight = 32;

  std::array<std::uint16_t, kRows> rows{};  // dirty cells of each row
  // x0, y0, x1, y1 relative to the cell, x1 and y1 exclusive.
  std::array<std::array<std::array<std::uint8_t, 4>, kColumns>, kRows> dirty{};
  std::array<std::uint16_t, 2> halves{};  // columns dirty in rows 0-7 and in rows 8-15
};

// A RAM word that holds a projected screen coordinate, and the projection's number + 1.
struct PageEntry {
  std::uint32_t word = 0;
  std::uint32_t number = 0;
};
using Page = std::array<PageEntry, 256>;

enum class LinkMode : std::uint8_t { kAddress, kSlot };

// An upload recognised as a movie picture: its pixels' hash and where it went.
struct MovieUpload {
  std::uint64_t hash = 0;
  VramRect rect;

  bool operator==(const MovieUpload&) const = default;
};

struct MovieUploadHasher {
  std::size_t operator()(const MovieUpload& u) const {
    return static_cast<std::size_t>(u.hash ^ u.rect.packed() * 0x9E3779B97F4A7C15ull);
  }
};

// The maps keyed by console words.
struct WordHasher {
  std::size_t operator()(std::uint32_t key) const {
    const std::uint64_t product = std::uint64_t{key} * 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>(product ^ product >> 29);
  }
};

// The pixels of a video-memory rectangle, row by row, once the deferred draws that write it
// have run. Every read ends the claim that the last handed-off memory is still current.
SharedPixels read_rect(raster::Pixels& pixels, const VramRect& rect);

// Keeps a sprite alternative; entries that began more than 65,535 numbers before `end` go.
void keep_alternative(Alternatives& list, std::uint32_t first, std::uint32_t end,
                      SpriteFacing facing);
// The newest alternative whose range holds projection number n, its pictures read from video
// memory the first time it is found.
SharedFacing alternative(Alternatives& list, std::uint32_t n, raster::Pixels& pixels);

// FNV-1a 64 over pixels as bytes, each low byte first: how movie pictures and the decoder's
// macroblocks are told apart.
std::uint64_t pixel_hash(std::span<const std::uint16_t> pixels);

// Whether a trace holds anything that draws into video memory.
bool has_drawing(std::span<const TraceOp> ops);

// Everything the draw trace keeps between commands and across frames. Tracing is on while the
// processor holds one.
struct Recorder {
  // A trace that nobody takes is dropped at its next vertical blank past this many records.
  static constexpr std::size_t kKeptOps = 100'000;
  static constexpr std::uint64_t kMostOpsHint = 16'384;
  static constexpr std::size_t kDrawnAreas = 16;
  static constexpr std::size_t kDialogueRanges = 8;
  static constexpr std::uint32_t kProjections = 65'536;
  static constexpr std::size_t kPages = 2'048;
  static constexpr std::size_t kPositionBits = 4'096;
  static constexpr std::size_t kKeptAnchors = 1'024;
  static constexpr std::size_t kKeptPlacements = 4'096;
  static constexpr std::size_t kKeptMacroblocks = 4'096;
  static constexpr std::size_t kKeptUploads = 16'384;

  std::optional<std::uint64_t> identity;
  std::vector<TraceOp> ops;
  std::uint64_t capacity_hint = 0;
  bool fresh = true;  // the next hand-off starts from the whole video memory

  // Sampling: cells while the trace is taken for rendering, else the drawn list.
  bool cells = false;
  std::vector<DrawnArea> drawn;
  CellGrid grid;

  std::vector<std::uint32_t> word_addresses;  // one console address per word being assembled
  std::uint32_t word_source = 0;  // address of the next word fed to the intake, 0 outside RAM
  std::uint32_t source = 0;       // address of the packet being written, 0 outside
  std::uint32_t sequence = 0;     // primitives of that packet so far

  // Projections the game program reported, and the RAM words that hold them.
  LinkMode link_mode = LinkMode::kAddress;
  std::array<std::optional<std::uint32_t>, 4> slots{};
  std::vector<Projection> projections;  // number & 0xFFFF; empty until first reported
  std::vector<std::uint32_t> sources;   // placement number of each projection's owner
  std::uint32_t next_projection = 0;
  std::uint32_t window = 0;  // how many of the latest numbers are held
  std::vector<std::unique_ptr<Page>> pages;
  std::unordered_map<std::uint32_t, std::uint32_t, WordHasher> anchors;  // owner -> number

  // Faces the game culled at the 4:3 edge, kept until the drawing reaches their position.
  std::vector<Revealed> faces;
  std::vector<std::uint32_t> free_faces;
  // Ordering-table position -> its newest face; older ones are chained through `next`.
  std::unordered_map<std::uint32_t, std::uint32_t, WordHasher> deferred;
  std::bitset<kPositionBits> positions;  // bit (position >> 2) & 4095: it may have faces

  // The scene: placements of models, the camera, the battle stage.
  std::unordered_map<std::uint32_t, std::uint32_t, WordHasher> placements;  // owner -> number
  std::uint32_t placement_counter = 0;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> last_placement;  // owner, number
  std::array<float, 9> camera_columns{};
  std::array<float, 3> camera_translation{};
  std::array<float, 9> placement_columns{};
  std::optional<Stage> stage;
  std::optional<float> value18;
  std::optional<std::array<float, 3>> point19;
  std::optional<std::uint16_t> backdrop_depth;
  bool scene_data = false;
  std::uint32_t frame_count = 0;
  std::uint64_t linked_vertices = 0;
  std::uint64_t unlinked_vertices = 0;

  std::vector<std::pair<std::uint32_t, std::uint32_t>> dialogues;  // packet ranges
  std::optional<std::uint32_t> dialogue;  // end of the range being executed
  bool dialogue_met = false;

  Alternatives facings;
  Alternatives full_sizes;

  std::optional<Reveals> requested;  // as last set
  std::optional<Reveals> effective;  // what the game program is told
  std::optional<Reveals> in_use;     // the requested settings at the previous projections call
  std::optional<std::uint16_t> zoom;

  // The decoder's recent macroblocks by key, and the uploads recognised as movie pictures; each
  // map forgets the entries its queue drops.
  std::unordered_map<std::uint64_t, std::pair<std::shared_ptr<const MovieBlock>, std::uint64_t>>
      macroblocks;
  std::deque<std::pair<std::uint64_t, std::uint64_t>> macroblock_queue;  // key, serial
  std::uint64_t macroblock_counter = 0;
  std::unordered_map<MovieUpload, std::uint64_t, MovieUploadHasher> uploads;
  std::deque<std::pair<MovieUpload, std::uint64_t>> upload_queue;
  std::uint64_t upload_serial = 0;
  std::vector<VramRect> movie_rects;  // 16 x 16 blocks holding movie pictures
  std::optional<VramRect> movie_area;

  void restart();
  void vblank();

  // Dirty tracking and sampling.
  void note_dirty(const std::array<std::uint16_t, 4>& area, const VramRect& rect);
  // Copies every dirty part inside the rectangles into the trace and marks it clean.
  void flush(raster::Pixels& pixels, std::span<const VramRect> rects);
  // Whether any cell of the rectangles is dirty.
  bool cells_dirty(std::span<const VramRect> rects) const;
  bool sampling_idle() const;

  // The game's new ring entries: projections (the first numbered `first`), vertex links and
  // revealed faces.
  void ingest(std::uint32_t first, const RingRuns& projection_entries, const RingRuns& links,
              const RingRuns& reveals);
  // Projection lookups: a number is valid while its record is among the window's latest.
  bool valid(std::uint32_t number) const {
    const std::uint32_t behind = next_projection - number;
    return !projections.empty() && behind >= 1 && behind <= window;
  }
  // The number a vertex word links to, without the validity test.
  std::optional<std::uint32_t> point_index(std::uint32_t word, std::size_t word_index,
                                           std::size_t slot) const;
  // The position's newest face, its entry removed (kNoFace when it has none); the older faces
  // follow through `next`.
  std::uint32_t take_position(std::uint32_t position);
  // At each vertical blank: faces not reached for more than two counted frames go.
  void prune_revealed();

  void set_reveals(const std::optional<Reveals>& reveals);
  // At each projections call: the frame's zoom, and the requested settings come into use.
  void use_reveals();
  void keep_dialogue(std::uint32_t first, std::uint32_t end);

  // Movie pictures.
  void forget_movie(const VramRect& rect);
  bool movie_picture(std::uint32_t mode, bool windowed, std::int32_t u_min, std::int32_t u_max,
                     std::int32_t v_min, std::int32_t v_max) const;
  void keep_macroblocks(std::span<const DecodedMacroblock> blocks);
  void movie_blocks(const VramRect& rect, const SharedPixels& pixels);
  void refind_movie(raster::Pixels& pixels);
  void keep_movies(Recorder& old, bool all);

 private:
  void flush_list(raster::Pixels& pixels, std::span<const VramRect> rects);
  void flush_cells(raster::Pixels& pixels, std::span<const VramRect> rects);
  // What one projection entry means beyond its vertex: its source, or a scene record.
  std::uint32_t act_on(const Projection& p, std::uint32_t number, std::uint32_t word8,
                       std::uint32_t word12);
  std::uint32_t placement_of(std::uint32_t owner);
  void commit_camera(const Projection& p);
  void stage_entry(const Projection& p);
  void place(const Projection& p, std::uint32_t word8, std::uint32_t word12);
  void link(std::span<const std::uint8_t> entry);
  void reveal(std::span<const std::uint8_t> entry);
  void prune_maps();
  void free_chain(std::uint32_t face);
  void add_movie_rect(const VramRect& rect);
};

}  // namespace qel_gpu::trace
