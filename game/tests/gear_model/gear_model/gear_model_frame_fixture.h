// The host side of the frame's suites: the animator set up with the coprocessor's screen, the
// view and light matrices, the light colour matrix and an ordering table in staging memory;
// actors whose entry 1 runs a marker every run; timelines of frame events written by hand;
// the frame called; the ordering table's chains and the model drawer's placement records read.
#pragma once

#include <array>
#include <map>
#include <set>

#include "field/global_addresses.h"
#include "gear_model/global_addresses.h"
#include "gear_model_cloth_layout.h"
#include "gear_model_fixture.h"
#include "gear_model_host_gte.h"
#include "gte/gte.h"
#include "tests/gte/gte/gte_reference.h"

namespace gear_model_test {

constexpr u32 kView = kStaging + 0x100;
constexpr u32 kLight = kStaging + 0x140;
constexpr u32 kColors = kStaging + 0x180;
constexpr u32 kEvents = kStaging + 0x400;
constexpr u32 kOt = kStaging + 0x1000;
constexpr u32 kOtEntries = 256;
constexpr u32 kDepthShiftWord = game_globals::field_model_ot_depth_shift;
constexpr u32 kColorMatrixWord = game_globals::gear_model_color_matrix;
constexpr u32 kWindStrengthWord = game_globals::gear_model_wind_strength;
constexpr u32 kGteControl = gte::kControl;
constexpr u32 kTerminator = 0x00FFFFFF;
constexpr u8 kMarkerOp = 8;  // a command: the marker logs it with the run's status and ticks

// The screen the coprocessor projects onto.
constexpr s32 kOffsetX = 160, kOffsetY = 120, kDistance = 256, kZsf3 = 0x155;
constexpr u32 kDepthShift = 6;

// TrailEmitter, ClothSurface, ClothVertex, ClothSphere and ClothTriangle offsets.
namespace trail_off {
constexpr u32 kNode = 0, kWorld = 2, kBlend = 3, kPool = 4, kCurrent = 8, kPointA = 12;
constexpr u32 kPointB = 20, kHistoryA = 28, kHistoryB = 60, kPhase = 92, kCounter = 94;
constexpr u32 kInterval = 96, kLifetime = 98, kColor = 100, kFade = 106, kBytes = 112;
}  // namespace trail_off
namespace sprite_off {
constexpr u32 kProjected = 14, kAge = 22, kLifetime = 30, kColor = 32, kFade = 38, kBytes = 124;
}  // namespace sprite_off

struct Placement {
  u32 model, packet, ot;
  s32 variant;
  std::array<s16, 9> rotation;
  std::array<s32, 3> translation;
};

// A frame event: its frame, type and the bytes after the type, zero-filled to its length.
inline Bytes event(u16 frame, u8 type, std::initializer_list<u8> rest, u32 length) {
  Bytes b(length, 0);
  b[0] = static_cast<u8>(frame);
  b[1] = static_cast<u8>(frame >> 8);
  b[2] = type;
  u32 i = 3;
  for (const u8 v : rest) b[i++] = v;
  return b;
}
inline void put_half(Bytes& b, u32 offset, s16 v) {
  b[offset] = static_cast<u8>(v);
  b[offset + 1] = static_cast<u8>(static_cast<u16>(v) >> 8);
}

class FrameTest : public GearModelTest {
  template <class Memory>
  friend ClothLayout lay_out_cloth(Memory& m, const ClothSetup& c, u32 record);

 protected:
  void SetUp() override {
    GearModelTest::SetUp();
    call(kInit, {64});
    set(kColorMatrixWord, kColors);
    set_control(24, kOffsetX << 16);
    set_control(25, kOffsetY << 16);
    set_control(26, kDistance);
    set_control(29, kZsf3);
    set(kDepthShiftWord, kDepthShift);
    set_matrix(kView, identity(), {0, 0, 2000});
    set_matrix(kLight, identity(), {0, 0, 0});
    set_matrix(kColors, identity(), {0, 0, 0});
    clear_ot();
    imports.on("present", [this](const auto& c, auto&) {
      if (c.args[0] == 1) placements.push_back(placement(c.args[1]));
      return qel_core::module::ImportResult::done();
    });
  }

  using Rotation = std::array<s16, 9>;
  static Rotation identity() { return {4096, 0, 0, 0, 4096, 0, 0, 0, 4096}; }
  void set_control(u32 reg, u32 v) { set(kGteControl + 4 * reg, v); }
  void set_matrix(u32 m, const Rotation& r, std::array<s32, 3> t) {
    for (u32 i = 0; i < 9; ++i) set_half(m + 2 * i, static_cast<u16>(r[i]));
    set_half(m + 18, 0);
    for (u32 i = 0; i < 3; ++i) set(m + 20 + 4 * i, static_cast<u32>(t[i]));
  }
  Rotation rotation_at(u32 m) const {
    Rotation r{};
    for (u32 i = 0; i < 9; ++i) r[i] = shalf(m + 2 * i);
    return r;
  }
  std::array<s32, 3> translation_at(u32 m) const {
    return {sword(m + 20), sword(m + 24), sword(m + 28)};
  }
  Placement placement(u32 record) const {
    Placement p{word(record), word(record + 4), word(record + 8), sword(record + 12), {}, {}};
    for (u32 i = 0; i < 9; ++i) p.rotation[i] = shalf(record + 16 + 2 * i);
    for (u32 i = 0; i < 3; ++i) p.translation[i] = sword(record + 36 + 4 * i);
    return p;
  }

  void clear_ot() {
    for (u32 k = 0; k < kOtEntries; ++k) set(kOt + 4 * k, kTerminator);
  }
  // The primitives linked at each entry, newest first; a chain longer than 4096 fails.
  std::map<u32, std::vector<u32>> linked() const {
    std::map<u32, std::vector<u32>> out;
    for (u32 k = 0; k < kOtEntries; ++k) {
      u32 p = word(kOt + 4 * k) & kTerminator;
      for (u32 n = 0; p != kTerminator; ++n) {
        EXPECT_LT(n, 4096u) << "entry " << k << " chains without end";
        if (n >= 4096) break;
        // A link past RAM's end goes on at its start, as the GPU's DMA reads it.
        const u32 at = 0x80000000 | (p & 0x1FFFFF);
        out[k].push_back(at);
        p = word(at) & kTerminator;
      }
    }
    return out;
  }
  std::vector<u32> all_linked() const {
    std::vector<u32> out;
    for (const auto& [k, ps] : linked()) out.insert(out.end(), ps.begin(), ps.end());
    return out;
  }

  // An actor made from the kit's three-node model whose entry 1 runs the marker on every run;
  // its timeline, fields and images left to the test.
  u32 make_actor(u32 slot, kit::ModelFile m = model_file()) {
    kit::Assembler loop;
    loop.label("top").op(111, 1).op(kMarkerOp).op(112, 0, {"top"});
    kit::ScriptFile f;
    f.animations = {Bytes(4, 0)};
    f.entries = {kit::Assembler().op(0).bytes(), loop.bytes()};
    m.images.clear();
    const u32 a = create(slot, kit::build_script_file(f).bytes, kit::build_model_file(m).bytes);
    call(kSelectAndCall, {slot, 1, 1});
    return a;
  }
  // A timeline at kEvents + offset, from frame 0 with the loop length given.
  void set_timeline(u32 actor_address, const std::vector<Bytes>& events, s16 loop, u32 offset = 0) {
    u32 at = kEvents + offset;
    for (const Bytes& e : events) {
      put(at, e);
      at += static_cast<u32>(e.size());
    }
    set_half(actor_address + actor_off::kAnimFrame, 0);
    set_half(actor_address + actor_off::kAnimFrame + 2, static_cast<u16>(loop));
    set_half(actor_address + actor_off::kAnimFrame + 4, 0);
    set_half(actor_address + actor_off::kAnimFrame + 6, static_cast<u16>(events.size()));
    set(actor_address + actor_off::kAnimFrame + 8, kEvents + offset);
    set(actor_address + actor_off::kAnimEvents, kEvents + offset);
  }
  s16 anim(u32 actor_address, u32 field) const {
    return shalf(actor_address + actor_off::kAnimFrame + 2 * field);
  }
  u32 cursor(u32 actor_address) const { return word(actor_address + actor_off::kAnimFrame + 8); }

  void frame(s32 extra = 1, u32 buffer = 0) {
    call(kStepAndDraw, {kView, kLight, kOt, buffer, static_cast<u32>(extra)});
  }
  // The marker's runs since the log was cleared: (status, ticks) per run of actor `a`.
  std::vector<std::pair<s32, s32>> script_runs(u32 a) const {
    std::vector<std::pair<s32, s32>> out;
    for (const Call& c : calls_tagged(kCallCommand)) {
      if (c.args[2] == a) out.push_back({static_cast<s32>(c.args[4]), static_cast<s32>(c.args[5])});
    }
    return out;
  }

  // Surfaces given to an actor: its block of records, each laid out.
  std::vector<ClothLayout> give_cloth(u32 actor_address, const std::vector<ClothSetup>& setups) {
    const u32 block = place(Bytes(36 * setups.size(), 0));
    std::vector<ClothLayout> out;
    for (u32 k = 0; k < setups.size(); ++k)
      out.push_back(lay_out_cloth(*this, setups[k], block + 36 * k));
    set(actor_address + actor_off::kSurfaces, block);
    set_byte(actor_address + actor_off::kSurfaceCount, static_cast<u8>(setups.size()));
    return out;
  }
  std::array<s16, 3> vertex_position(const ClothLayout& l, u32 k) const {
    return {shalf(l.vertices + 24 * k + 4), shalf(l.vertices + 24 * k + 6),
            shalf(l.vertices + 24 * k + 8)};
  }
  // A matrix of module memory, for the host models.
  HostMatrix matrix_at(u32 m) const { return {rotation_at(m), translation_at(m)}; }

  std::vector<Placement> placements;
};

}  // namespace gear_model_test
