// Light rigs: a camera node and three light nodes with their lights registered as the model
// system's lights 0 to 2; the rig's camera aimed from the camera's position at its focus (the
// focus becoming the view origin); and a fighter's lights before its tree is drawn: the hit
// flash from the opponent, fading each call, and a colourless light from the camera.
#include "arena/actor.h"
#include "arena/scene.h"
#include "models/models.h"
#include "runtime/memory.h"
#include "system/geometry.h"
#include "system/system.h"

using namespace arena;

namespace {

constexpr u16 kGrey = 2048;
constexpr u8 kRigColour = 16;
constexpr u8 kFlashFade = 24;
constexpr u32 kColouredFlash = 1 << 5;  // of the fighter's flags byte at 212

struct LightPlace {
  s32 x, y, z;
};
constexpr LightPlace kLightPlaces[3] = {{0, -2, 1}, {-1, -2, -1}, {1, -2, -1}};

// The node's data must already hold a light's address.
ModelLight& light_of(const LightRig& rig, u32 n) {
  return folded<ModelLight>(folded<Node>(rig.lights[n]).data);
}

void normalise_into(VECTOR& v, u32 out) { VectorNormal(address_of(&v), out); }

}  // namespace

extern "C" {

// Gives a black light with an equal direction on each axis. The class is set first because it
// applies to the next allocation.
u32 arena_node_alloc_light() {
  heap_set_next_class(kClassLight);
  const u32 block = heap_alloc(sizeof(ModelLight), 0);
  ModelLight& l = folded<ModelLight>(block);
  l.direction[0] = l.direction[1] = l.direction[2] = 16;
  l.color[0] = l.color[1] = l.color[2] = 0;
  return block;
}

u32 arena_node_alloc_light_rig(u32 layer) {
  heap_set_next_class(kClassLightRig);
  const u32 block = heap_alloc(sizeof(LightRig), 0);
  LightRig& rig = folded<LightRig>(block);
  folded<u8>(block) = 0;
  // The camera and light addresses point into the rig's own block, so a bytewise copy of a rig
  // would still refer to the first one's nodes.
  rig.camera = address_of(&rig.storage[0]);
  for (u32 i = 0; i < 3; i++) rig.lights[i] = address_of(&rig.storage[i + 1]);
  for (Node& n : rig.storage) arena_node_reset(address_of(&n));
  for (u32 i = 0; i < 3; i++) arena_node_set_light(rig.lights[i], arena_node_alloc_light());
  for (u32 i = 0; i < 3; i++) {
    Node& n = folded<Node>(rig.lights[i]);
    n.position.vx = kLightPlaces[i].x;
    n.position.vy = kLightPlaces[i].y;
    n.position.vz = kLightPlaces[i].z;
  }
  ModelLight& key = light_of(rig, 0);
  key.color[0] = key.color[1] = key.color[2] = kGrey;
  light_of(rig, 2) = light_of(rig, 1);
  rig.layer = layer;
  rig.r = rig.g = rig.b = kRigColour;
  // The slot numbers matter later: arena_view_light_actor rewrites lights 1 and 2 for each fighter
  // and leaves 0 as it is set here.
  for (u32 i = 0; i < 3; i++)
    model_set_light(static_cast<s32>(i), folded<Node>(rig.lights[i]).data);
  return block;
}

void arena_node_aim_rig_camera(u32 rig) {
  const VECTOR& focus = at<VECTOR>(kCameraFocus);
  const VECTOR& position = at<VECTOR>(kCameraPosition);
  // Set before the early return, so the view origin follows the focus even when the matrix stays
  // as it was.
  at<VECTOR>(kViewOrigin) = focus;
  const SVECTOR d = {static_cast<s16>(position.vx - focus.vx),
                     static_cast<s16>(position.vy - focus.vy),
                     static_cast<s16>(position.vz - focus.vz), 0};
  // A camera at its focus has no direction to look in: the view stays as it was.
  if (d.vx == 0 && d.vy == 0 && d.vz == 0) return;
  VECTOR& forward = at<VECTOR>(kLookAtForward);
  VECTOR& ax = at<VECTOR>(kLookAtAxisX);
  VECTOR& ay = at<VECTOR>(kLookAtAxisY);
  VECTOR& az = at<VECTOR>(kLookAtAxisZ);
  // kLookAtForward is also the scratch for both cross products and for the final translation, so
  // each result has to be normalised out of it before the next step.
  forward = {-d.vx, -d.vy, -d.vz, 0};
  ay = {0, 4096, 0, 0};
  normalise_into(forward, kLookAtAxisZ);
  // X is the world's y axis crossed with Z, and Y is then rebuilt from Z and X so that all three
  // are square to each other. A camera at (0, 0, -1000) looking at the origin gets the plain x, y
  // and z axes, each 4096 long.
  OuterProduct12(kLookAtAxisY, kLookAtAxisZ, kLookAtForward);
  normalise_into(forward, kLookAtAxisX);
  OuterProduct12(kLookAtAxisZ, kLookAtAxisX, kLookAtForward);
  normalise_into(forward, kLookAtAxisY);
  MATRIX& view = folded<Node>(folded<LightRig>(rig).camera).view;
  const VECTOR* axes[3] = {&ax, &ay, &az};
  for (u32 r = 0; r < 3; r++) {
    view.m[r][0] = static_cast<s16>(axes[r]->vx);
    view.m[r][1] = static_cast<s16>(axes[r]->vy);
    view.m[r][2] = static_cast<s16>(axes[r]->vz);
  }
  // The offset is rotated before the screen scale is multiplied in, so the translation stays
  // unscaled. It uses d, not the position, because the view is relative to the focus: in the
  // example above t becomes (0, 0, 1000).
  ApplyMatrix(address_of(&view), address_of(&d), kLookAtForward);
  MulMatrix2(kScreenScale, address_of(&view));
  view.t[0] = -forward.vx;
  view.t[1] = -forward.vy;
  view.t[2] = -forward.vz;
}

// Lights 1 and 2 are shared by whoever is drawn, so this has to run for a fighter just before its
// tree is drawn.
void arena_view_light_actor(u32 rig_address, u32 actor) {
  const LightRig& rig = folded<LightRig>(rig_address);
  Actor& a = folded<Actor>(actor);
  const Actor& other = folded<Actor>(a.opponent);
  const s32 f = a.glow;
  // The flash below uses the value from before the fade. From 255 the glow falls by 24 a call,
  // reaching 15 after ten calls and 0 at the eleventh; a second call in one frame would fade it
  // twice as fast.
  if (f != 0) a.glow = static_cast<u8>(f < kFlashFade ? 0 : f - kFlashFade);
  ModelLight& flash = light_of(rig, 1);
  s32 colour[3];
  // This is the bit arena_actor_test_hits sets on shot and guarded trail hits. A glow of 255 with
  // an opponent's component of 128 gives 2040; without the bit the flash is orange, 4080, 2040 and
  // 0.
  if (folded<u8>(actor + __builtin_offsetof(Actor, unkD4)) & kColouredFlash) {
    for (u32 k = 0; k < 3; k++) colour[k] = (f * other.colour[k]) >> 4;
  } else {
    colour[0] = 16 * f;
    colour[1] = 8 * f;
    colour[2] = 0;
  }
  const bool dim = folded<u8>(at<u32>(kStageEnvironment) + kEnvironmentDim) != 0;
  for (u32 k = 0; k < 3; k++) flash.color[k] = static_cast<u16>(dim ? colour[k] / 2 : colour[k]);
  // Points from the opponent to the fighter, so the flash falls on the side turned to the
  // opponent.
  flash.direction[0] = a.pos.vx - other.pos.vx;
  flash.direction[1] = a.pos.vy - other.pos.vy;
  flash.direction[2] = a.pos.vz - other.pos.vz;
  model_set_light(1, folded<Node>(rig.lights[1]).data);
  ModelLight& eye = light_of(rig, 2);
  eye.color[0] = eye.color[1] = eye.color[2] = 0;
  const VECTOR& camera = at<VECTOR>(kCameraPosition);
  eye.direction[0] = a.pos.vx - camera.vx;
  eye.direction[1] = a.pos.vy - camera.vy;
  eye.direction[2] = a.pos.vz - camera.vz;
  model_set_light(2, folded<Node>(rig.lights[2]).data);
}

}  // extern "C"
