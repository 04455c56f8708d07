#pragma once

// The field the game is running, as a host-side snapshot read from game memory by console
// address: the walk mesh (up to four layers of triangles), the collision attribute words, the
// field's actors, its camera and three flags of the field work block. Nothing here calls the
// game or writes its memory. Parsing the walk mesh is cached per thread and checked against game
// memory on every read, so a snapshot a frame costs little while the mesh stays the same.
//
// Positions are field world units as floats; y grows downward (the smaller y is higher up); a
// ground point is (x, z).

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>
#include <vector>

#include "qel_core/json/json.h"
#include "qel_core/memory/memory.h"

namespace qel_core::field {

struct V3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const V3&) const = default;
};

struct Triangle {
  std::array<std::uint32_t, 3> vertices = {};
  std::array<std::int32_t, 3> neighbours = {-1, -1, -1};  // negative: no neighbour
  std::uint16_t attribute = 0;                            // index into Field::attributes
  std::int16_t thickness = 0;                             // the game's signed byte times 4
  bool operator==(const Triangle&) const = default;
};

// One walk-mesh layer. The operations take a triangle index below the triangle count; the vertex
// indices of every stored triangle are valid by construction.
struct Layer {
  std::vector<V3> vertices;
  std::vector<Triangle> triangles;
  std::uint32_t address = 0;  // the game's triangle array; 0 for a layer without RAM pointers

  // Whether (x, z) lies in the triangle on the ground plane, edges and corners included.
  bool contains(std::uint32_t triangle, float x, float z) const;
  // The first triangle in index order that contains (x, z).
  std::optional<std::uint32_t> locate(float x, float z) const;
  // The y of the triangle's plane at (x, z).
  float height(std::uint32_t triangle, float x, float z) const;
  std::array<V3, 3> corners(std::uint32_t triangle) const;
  V3 centroid(std::uint32_t triangle) const;
  // The floor point under (x, z), or else the nearest point of the nearest triangle's sides,
  // moved 2% toward its centroid; none for a layer without triangles.
  std::optional<std::pair<std::uint32_t, V3>> nearest(float x, float z) const;
};

// The layer list, shared between the mesh cache and every snapshot of the same mesh and never
// changed once built; whether two snapshots hold the same list is meaningful (grid caches key
// on it).
using Layers = std::shared_ptr<const std::vector<Layer>>;

// Whether a weak reference names this very layer list. What is kept for one mesh holds a weak
// reference: it keeps the list's control block, so no later list can take its identity.
inline bool same_list(const std::weak_ptr<const std::vector<Layer>>& kept, const Layers& layers) {
  return !kept.owner_before(layers) && !layers.owner_before(kept) && !kept.expired();
}

// One field actor (not the arena's fighter record).
struct Actor {
  std::uint32_t index = 0;                          // the drawable's number
  std::uint32_t layer = 0;                          // 0 to 3
  std::array<std::int16_t, 4> triangle_hints = {};  // per layer; negative when not known
  V3 position;                                      // the drawable matrix's translation
  std::uint32_t flags = 0;                          // bit 0: removed
  std::uint32_t layer_flags = 0;
  std::int16_t radius = 0;
  std::int16_t height = 0;
  std::int16_t heading = 0;  // game angles, 4096 to a turn
  std::int16_t heading_goal = 0;
  bool operator==(const Actor&) const = default;
};

// A point in the game's screen pixels; the centre of projection is (160, 112).
struct ScreenPoint {
  float x = 0, y = 0;
  bool operator==(const ScreenPoint&) const = default;
};

// A ray in the world; distances along it are in units of the direction's length.
struct Ray {
  V3 origin;
  V3 direction;
  bool operator==(const Ray&) const = default;
};

// A triangle's screen points after clipping at depth 1: none, three or four.
struct ScreenPolygon {
  std::array<ScreenPoint, 4> points = {};
  std::uint32_t count = 0;

  std::span<const ScreenPoint> view() const { return std::span(points).first(count); }
};

using Matrix3 = std::array<std::array<float, 3>, 3>;  // row-major

// The field camera: camera space is rotation · p + translation, and its depth is z.
struct Camera {
  Matrix3 rotation = {};
  std::array<float, 3> translation = {};
  float projection = 256;  // distance of the projection plane
  std::int32_t angle = 0;  // view angle in game units
  bool operator==(const Camera&) const = default;

  // The camera-space coordinates of a world point.
  V3 view(V3 p) const;
  // The screen point of a world point; none at depth 1 or less.
  std::optional<ScreenPoint> project(V3 p) const;
  // The triangle clipped to depth above 1, on screen.
  ScreenPolygon project_clipped(V3 a, V3 b, V3 c) const;
  // The ray from the camera through a screen point, one unit of depth per unit of distance;
  // none for a singular rotation.
  std::optional<Ray> ray(ScreenPoint s) const;
  // The camera that, projected about (160, 112), draws what this camera seen through an extra
  // camera-space rotation and offset, another projection and another screen centre draws.
  Camera seen(const Matrix3& extra, std::array<float, 3> offset, float projection,
              ScreenPoint centre) const;
};

// A leap across a slide: take-off and landing lie on one layer, each at the layer's height.
struct Jump {
  std::uint32_t triangle = 0;  // the take-off triangle
  std::uint32_t layer = 0;
  V3 from;  // the midpoint of the side leapt from
  V3 to;    // the landing point
  bool operator==(const Jump&) const = default;
};

// Another actor standing in the way, as a disc on the ground.
struct Obstacle {
  V3 position;
  float radius = 0;
  bool operator==(const Obstacle&) const = default;
};

// Walk navigation's types (graph.h, jump.h, search.h).
class Graph;
struct Sample;
class Search;
class Leaps;
struct Nodes;
struct Step;
struct Route;
enum class Reach : std::uint8_t;
struct Hit;
struct WalkablePick;

struct Field {
  std::optional<std::uint32_t> controlled;   // a slot of `actors` that holds an actor
  std::vector<std::uint32_t> attributes;     // collision attribute words by Triangle::attribute
  std::vector<std::optional<Actor>> actors;  // one slot per drawable, at most 256
  Layers layers;
  Camera camera;
  bool collisions_off = false;  // party_processing_mode is nonzero
  bool windows_open = false;    // open_windows is nonzero
  bool work_flag = false;       // the field work word at 0x2DC is nonzero

  // The snapshot of the running field; none when a read it needs is refused. An unreadable
  // actor record only leaves its slot empty.
  static std::optional<Field> read(memory::GameMemory& memory);

  // --- Walk navigation (graph.h, jump.h, search.h) ---

  // The triangle of the actor's layer that the actor stands on: its hint when that contains the
  // position, else the first that does, else a hint in range.
  static std::optional<std::uint32_t> start(const std::vector<Layer>& layers, const Actor& actor);
  // Whether the actor stands on a slide.
  bool sliding(const Actor& actor) const;
  // The leap from a side of a triangle across the slide behind it: the landing triangle and the
  // jump, or none. The caller has built the grids of the graph's thick layers.
  std::optional<std::pair<std::uint32_t, Jump>> flight(const Actor& actor, const Graph& graph,
                                                       std::uint32_t layer, std::uint32_t triangle,
                                                       std::uint32_t side,
                                                       std::span<const Sample> profile,
                                                       float height) const;
  // How far slide ground rises at most above the jump's take-off within [from, to] along it.
  float rise_ahead(const Actor& actor, const Jump& jump, float from, float to) const;
  // Runs the search until the goal node comes up or the heap is empty. With an obstacle list the
  // search also leaps across slides whose take-off and landing keep clear of every obstacle;
  // without one it never leaps.
  void search(const Actor& actor, Graph& graph, Search& search, std::uint32_t goal, float x,
              float z, Leaps& leaps, std::optional<std::span<const Obstacle>> obstacles) const;

  // --- Reachability, obstacles and routes (route.h) ---

  // The other present actors on the actor's layer, more than 2 units away on the ground, whose
  // flags share no bit with the mask, as discs of both radii plus 4.
  std::vector<Obstacle> others(const Actor& actor, std::uint32_t mask) const;
  // The other actors a leap keeps clear of, and those in the way of the assist.
  std::vector<Obstacle> obstacles(const Actor& actor) const;
  std::vector<Obstacle> in_the_way(const Actor& actor) const;
  // What route planning avoids: nothing for an actor whose flags have bit 7.
  std::vector<Obstacle> planning_obstacles(const Actor& actor) const;
  // The complete leap flood from a node, kept in the leap state and reused for the same start
  // and an exactly equal obstacle list.
  const Search& expanded(const Actor& actor, Graph& graph, std::uint32_t start,
                         std::span<const Obstacle> obstacles, Leaps& leaps) const;
  // One list per walk-mesh layer, one flag per triangle: whether the actor can get there.
  std::vector<std::vector<bool>> reachable(const Actor& actor) const;

  // The route to a point of a target triangle, through this thread's leap state; none when
  // there is no way there.
  std::optional<Route> route(const Actor& actor, std::uint32_t layer, std::uint32_t triangle,
                             V3 target) const;
  std::optional<Route> route_with(const Actor& actor, std::uint32_t layer, std::uint32_t triangle,
                                  V3 target, Leaps& leaps) const;
  // The planner: the memo, the walk stage, the leap stage and the gap fallback.
  std::optional<Route> route_on(const Actor& actor, Graph& graph, std::uint32_t standing,
                                std::uint32_t layer, std::uint32_t triangle, V3 target,
                                Leaps& leaps) const;
  // The route of a search that reached the target's node; the path is remembered and the
  // search becomes the spare. None when the path's corridor cannot be walked.
  std::optional<Route> keep(const Actor& actor, const Nodes& nodes, Search search,
                            std::uint32_t layer, std::uint32_t triangle, V3 target,
                            Leaps& leaps) const;
  // The walked part of a path, up to its first height change, as ground waypoints; none when
  // its corridor cannot be walked (see `funnel`).
  std::optional<Route> route_along(const Actor& actor, const Nodes& nodes,
                                   const std::vector<Step>& path, std::uint32_t goal,
                                   V3 target) const;
  // Where to run up to a jump from: a little behind its take-off, inside the take-off triangle.
  std::optional<V3> approach(const Actor& actor, const Jump& jump) const;
  // A leap from the reachable mesh's best outer edge towards a target cut off by a gap.
  std::optional<Route> route_to_gap(const Actor& actor, Graph& graph, std::uint32_t standing,
                                    std::uint32_t triangle, V3 target, Leaps& leaps) const;
  // Whether the target triangle is reached on foot, only with a leap, or not at all; answers
  // are kept per thread for the same footing.
  Reach reach(const Actor& actor, std::uint32_t layer, std::uint32_t triangle, V3 target) const;

  // --- Picking (pick.h) ---

  // The walk-mesh point under a screen point, through the field camera.
  std::optional<Hit> pick(ScreenPoint s) const;
  // The walk-mesh point a ray meets first within `length`: a floor of the controlled actor's
  // layer wins up to one unit farther.
  std::optional<Hit> pick_ray(const Ray& ray, float length) const;
  // The pointed point when the controlled actor can get there; else the reachable point nearest
  // on screen within `tolerance` pixels, with the pointed spot beyond it.
  std::optional<WalkablePick> pick_walkable(ScreenPoint s, float tolerance) const;
  // The slot of the actor nearest a screen point within `tolerance` pixels, or within
  // `tolerance` units of a ray up to `length`.
  std::optional<std::uint32_t> actor_at(ScreenPoint s, float tolerance) const;
  std::optional<std::uint32_t> actor_near_ray(const Ray& ray, float length, float tolerance) const;
};

// Whether a walk-mesh target is reached on foot, only with a leap, or not at all.
enum class Reach : std::uint8_t { Walk = 0, Jump = 1, Invalid = 2 };

// A picked walk-mesh point.
struct Hit {
  std::uint32_t triangle = 0;
  std::uint32_t layer = 0;
  V3 point;
  Reach reach = Reach::Walk;
  bool operator==(const Hit&) const = default;
};

// A walkable pick: the point to walk to and, when the pointed spot lay past the walkable floor,
// that spot.
struct WalkablePick {
  Hit hit;
  std::optional<V3> beyond;
  bool operator==(const WalkablePick&) const = default;
};

// The field's random-encounter draw state.
struct RandomDraw {
  std::uint16_t map = 0;  // low 12 bits of the field map number
  std::int32_t period = 0;
  std::int32_t count = 0;  // as the game holds it, unclamped
  std::int32_t window = 0;
  std::vector<std::uint16_t> steps;  // the first count entries of the table, at most 32
  bool operator==(const RandomDraw&) const = default;

  static std::optional<RandomDraw> read(memory::GameMemory& memory);
};

// --- Readers ------------------------------------------------------------------------------------

inline constexpr std::uint32_t kComponentsSize = 74;  // the part of FieldComponents read
inline constexpr std::uint32_t kFieldWorkSize = 736;  // the part of FieldWork read
inline constexpr std::uint32_t kMaxLayers = 4;
inline constexpr std::uint32_t kMaxTriangles = 8192;
inline constexpr std::uint32_t kMaxDrawables = 256;

// The walk mesh of a components record: the shared layer list and the highest attribute index of
// its triangles (0 without triangles).
struct Mesh {
  Layers layers;
  std::uint32_t highest_attribute = 0;
};

// The layers the components record points at, through this thread's cache: unchanged memory
// gives the cached list again; a refused triangle or vertex read gives none and keeps the cache.
std::optional<Mesh> mesh_layers(std::span<const std::uint8_t, kComponentsSize> components,
                                memory::GameMemory& memory);

// Bytes read from game memory: a view of the memory itself when it lends one for the whole
// range, else a copy.
class ReadBytes {
 public:
  explicit ReadBytes(std::span<const std::uint8_t> borrowed) : bytes_(borrowed) {}
  explicit ReadBytes(std::vector<std::uint8_t> copied) : bytes_(std::move(copied)) {}

  std::span<const std::uint8_t> view() const;
  bool borrowed() const { return bytes_.index() == 0; }

 private:
  std::variant<std::span<const std::uint8_t>, std::vector<std::uint8_t>> bytes_;
};

// `length` bytes at a console address; none when the memory refuses the read.
std::optional<ReadBytes> read_bytes(memory::GameMemory& memory, std::uint32_t address,
                                    std::uint32_t length);

// The address of a pointer that lies in console RAM (0x80000000..0x801FFFFF); none otherwise.
constexpr std::optional<std::uint32_t> ram(std::uint32_t pointer) {
  if (memory::in_ram(pointer)) return pointer;
  return std::nullopt;
}

// The field work's controlled drawable index (the signed word at offset 500).
std::int32_t s32(std::span<const std::uint8_t, kFieldWorkSize> work);

// --- Angles of the assist -----------------------------------------------------------------------

// The game angle (0 to 4095) of a ground direction.
std::uint16_t heading(float dx, float dz);
// (a + b, a half turn more with the flag) as a game angle.
std::uint16_t screen_direction(std::int32_t a, std::int32_t b, bool half_turn);
// The pad directions of a screen sector (taken modulo 8): Up, Down, Left, Right.
std::array<bool, 4> dpad_of_sector(std::uint32_t sector);

// --- JSON forms ---------------------------------------------------------------------------------

json::OrderedValue to_json(const V3& v);
json::OrderedValue to_json(Reach reach);
json::OrderedValue to_json(const Hit& hit);
json::OrderedValue to_json(const RandomDraw& draw);
// An actor entry of the field reply, {index, position, radius, screen}: the actor's slot, and
// where the camera shows it on the screen, or null when it does not project.
json::Value actor_entry(std::size_t slot, const Actor& actor, const Camera& camera);

// A V3 from {"x", "y", "z"} (other keys ignored) or from an array of exactly three numbers.
json::Result<V3> read_v3(json::Node node);
json::Result<Reach> read_reach(json::Node node);

}  // namespace qel_core::field
