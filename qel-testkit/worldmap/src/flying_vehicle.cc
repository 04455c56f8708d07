/*
 * Builds a flying vehicle out of flat-coloured solids, a box body, a pyramid cabin and two rotors,
 * with placements and particle emitters to go with it. Placements name models by position, so the
 * order of the list in flying_vehicle_models must match the part numbers in FlyingVehicleObjects.
 * flying_vehicle_area puts models, placements and emitters together for an area that holds the
 * vehicle alone.
 */
#include "qel_testkit/worldmap/flying_vehicle.h"

namespace qel_testkit::worldmap {

namespace {

using models::Model;
using models::Primitive;
using models::Svector;
using Colour = std::array<std::uint8_t, 3>;
using Fv = FlyingVehicleObjects;

// Last byte of a primitive's aux data; it has to agree with the kind of group the primitive goes
// in, kF4 or kF3.
constexpr std::uint8_t kFlatQuad = 0x28, kFlatTriangle = 0x20;

// There are always four indices; triangles pass 0 as the fourth.
Primitive flat(std::array<std::uint16_t, 4> indices, Colour c, std::uint8_t code) {
  Primitive p;
  p.indices = indices;
  p.aux = {c[0], c[1], c[2], code};
  return p;
}

// Rounds down: 65 percent of 180 is 117. Above 100 percent a bright channel could pass 255 and
// wrap in the cast.
Colour shade(Colour c, unsigned percent) {
  return {static_cast<std::uint8_t>(c[0] * percent / 100),
          static_cast<std::uint8_t>(c[1] * percent / 100),
          static_cast<std::uint8_t>(c[2] * percent / 100)};
}

// A box from y = `top` to y = `bottom` (y grows downward), `hx` and `hz` across from its axis,
// one flat quad a face wound so its outside faces the viewer, each face its own shade.
Model box(std::int16_t hx, std::int16_t hz, std::int16_t top, std::int16_t bottom, Colour c) {
  Model m;
  const std::int16_t ax = hx, bx = static_cast<std::int16_t>(-hx);
  const std::int16_t az = hz, bz = static_cast<std::int16_t>(-hz);
  // The bottom ring is 0 to 3 and the top ring 4 to 7, so corner i + 4 is straight above corner i.
  // The faces below rely on this.
  m.vertices = {{bx, bottom, bz}, {ax, bottom, bz}, {ax, bottom, az}, {bx, bottom, az},
                {bx, top, bz},    {ax, top, bz},    {ax, top, az},    {bx, top, az}};
  m.normals = {{0, 0, -4096}};
  models::Group g{models::kF4, {}};
  // The top comes first in the full colour, then the four sides, then the underside as the
  // darkest. Corners are in strip order, not round the rim.
  g.primitives = {flat({4, 7, 5, 6}, c, kFlatQuad),
                  flat({0, 4, 1, 5}, shade(c, 80), kFlatQuad),
                  flat({1, 5, 2, 6}, shade(c, 65), kFlatQuad),
                  flat({2, 6, 3, 7}, shade(c, 50), kFlatQuad),
                  flat({3, 7, 0, 4}, shade(c, 70), kFlatQuad),
                  flat({3, 0, 2, 1}, shade(c, 30), kFlatQuad)};
  m.groups = {g};
  m.box_min = {bx, top, bz};
  m.box_max = {ax, bottom, az};
  return m;
}

// A four-sided pyramid standing on y = `base`, its apex `height` above.
Model pyramid(std::int16_t hx, std::int16_t hz, std::int16_t base, std::int16_t height, Colour c) {
  Model m;
  // Up is towards smaller y, so a base at -40 with a height of 20 puts the apex at -60. That is
  // also why the apex, not the base, goes into box_min.
  const std::int16_t apex = static_cast<std::int16_t>(base - height);
  const std::int16_t ax = hx, bx = static_cast<std::int16_t>(-hx);
  const std::int16_t az = hz, bz = static_cast<std::int16_t>(-hz);
  m.vertices = {{bx, base, bz}, {ax, base, bz}, {ax, base, az}, {bx, base, az}, {0, apex, 0}};
  m.normals = {{0, 0, -4096}};
  models::Group g{models::kF3, {}};
  // Only the four sloping sides are made; the base is left open.
  g.primitives = {flat({0, 4, 1, 0}, c, kFlatTriangle),
                  flat({1, 4, 2, 0}, shade(c, 75), kFlatTriangle),
                  flat({2, 4, 3, 0}, shade(c, 55), kFlatTriangle),
                  flat({3, 4, 0, 0}, shade(c, 85), kFlatTriangle)};
  m.groups = {g};
  m.box_min = {bx, apex, bz};
  m.box_max = {ax, base, az};
  return m;
}

// Much like the puff in flight_routes.cc, but here the life varies too, and the particle limit,
// speed and spread differ.
EmitterRecord puff(std::int16_t shape, std::int16_t life, std::int16_t rise, Colour c) {
  EmitterRecord e;
  e.max_particles = 12;
  e.life = life;
  e.shape = shape;
  e.period = 1;
  e.target_offset[1] = rise;
  e.speed = 3 << 12;
  e.spawn_spread = 24;
  e.target_spread = 48;
  e.scale_step_x = e.scale_step_y = 64;
  e.r = c[0], e.g = c[1], e.b = c[2];
  e.r_step = e.g_step = e.b_step = -4;
  e.flags = 0x20 | 0x01;  // level spawn spread, additive blend; not running until started
  return e;
}

}  // namespace

std::vector<models::Model> flying_vehicle_models() {
  // The roof of the body, which is also the base of the cabin. Both models are built round the
  // same origin, so they fit when placed at the same point.
  const std::int16_t top = static_cast<std::int16_t>(-Fv::kBodyHeight);
  Model rotor = box(Fv::kRotorHalfSpan, Fv::kRotorHalfWidth,
                    static_cast<std::int16_t>(-Fv::kRotorThickness), 0, {200, 200, 210});
  // The order is body, cabin, first rotor, second rotor; both rotors are copies of one model and
  // differ only in placement.
  return {box(Fv::kBodyHalfWidth, Fv::kBodyHalfLength, top, 0, {180, 70, 50}),
          pyramid(Fv::kBodyHalfWidth / 2, Fv::kBodyHalfLength / 3, top, Fv::kCabinHeight,
                  {90, 150, 220}),
          rotor, rotor};
}

// Body and cabin get the position and heading passed in. The rotors get just their hub offsets, at
// opposite z, and ignore x, y, z and heading, so these are not world positions. The second rotor
// is turned by 1024 about y so that it does not lie parallel to the first.
std::vector<ObjectPlacement> flying_vehicle_placements(std::int16_t first_model, std::int16_t x,
                                                       std::int16_t y, std::int16_t z,
                                                       std::int16_t heading) {
  auto model = [&](int k) { return static_cast<std::int16_t>(first_model + k); };
  return {{model(Fv::kBody), 0, x, y, z, {0, heading, 0}},
          {model(Fv::kCabin), 1, x, y, z, {0, heading, 0}},
          {model(Fv::kFirstRotor), 0, 0, Fv::kRotorHubY, Fv::kRotorHubZ, {0, 0, 0}},
          {model(Fv::kSecondRotor),
           0,
           0,
           Fv::kRotorHubY,
           static_cast<std::int16_t>(-Fv::kRotorHubZ),
           {0, 1024, 0}}};
}

ObjectArea flying_vehicle_area(std::int16_t x, std::int16_t y, std::int16_t z,
                               std::int16_t heading) {
  ObjectArea area;
  area.models = flying_vehicle_models();
  // First model 0 holds only while the vehicle's models open the area's list; putting others
  // before them would mean passing their count here.
  area.placements = flying_vehicle_placements(0, x, y, z, heading);
  area.emitters = flying_vehicle_emitters();
  return area;
}

std::vector<std::pair<std::uint32_t, EmitterRecord>> flying_vehicle_emitters() {
  using E = FlyingVehicleEmitters;
  const auto first = [](std::uint32_t group) { return E::kPerGroup * group; };
  std::vector<std::pair<std::uint32_t, EmitterRecord>> out;
  // Each group a colour of its own, so a picture or a record tells which group ran.
  const std::pair<std::uint32_t, Colour> looks[] = {{E::kSurfaceSplash, {120, 170, 230}},
                                                    {E::kWaterWash, {150, 200, 240}},
                                                    {E::kLandingDust, {190, 160, 110}},
                                                    {E::kLandingSpray, {220, 230, 250}},
                                                    {E::kLandWash, {160, 140, 100}}};
  // Fills the first two records of each group, the second smaller in life and rise and at 80
  // percent of the colour: 120, 170, 230 becomes 96, 136, 184.
  for (const auto& [group, colour] : looks) {
    out.emplace_back(first(group), puff(3, 24, -40, colour));
    out.emplace_back(first(group) + 1, puff(5, 16, -20, shade(colour, 80)));
  }
  return out;
}

}  // namespace qel_testkit::worldmap
