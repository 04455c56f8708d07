// The host side of the reveals test module: the scene hooks suite's calls and settings, with
// the coprocessor's registers, projections made by the module itself and reveal entries read
// back.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gte/gte.h"
#include "reveals_ids.h"
#include "tests/hooks/scene_hooks/scene_hooks_fixture.h"

namespace reveals_test {

using u32 = std::uint32_t;
using s32 = std::int32_t;
using scene_hooks_test::kProjectionCount;
using scene_hooks_test::kProjections;
using scene_hooks_test::kReveals;
using scene_hooks_test::kWideView;
using scene_hooks_test::reference::Settings;

constexpr u32 kGte = gte::kData;
constexpr u32 kRecording = 0x70000018;
constexpr u32 kQueueWords = 0x70000004;  // header words 1 to 5: kind, owner, the queue
constexpr u32 kCaptureFlag = 0x70A00000;
constexpr u32 kRtps = 0x00080001, kRtpt = 0x00080030;

// Data and control register numbers the tests set.
enum : u32 { VXY0 = 0, VZ0 = 1, RGBC = 6, IR0 = 8, SXY0 = 12, SZ0 = 16, RGB0 = 20, MAC0 = 24 };
enum : u32 {
  R11 = 32,
  TRX = 37,
  L11 = 40,
  RBK = 45,
  LR1 = 48,
  RFC = 53,
  OFX = 56,
  OFY = 57,
  H = 58,
  ZSF3 = 61,
  ZSF4 = 62,
  FLAG = 63
};

struct Reveal {
  u32 link, shape, projection_count, distances;
  std::vector<u32> words;
};

class Reveals : public scene_hooks_test::SceneModule {
 protected:
  void SetUp() override {
    SceneModule::SetUp();
    set(kRecording, 1);
    set(kProjectionCount, 100);
    camera();
  }

  void reg(u32 n, u32 value) { set(kGte + 4 * n, value); }
  u32 reg(u32 n) { return word(kGte + 4 * n); }
  std::array<u32, 64> registers() {
    std::array<u32, 64> r;
    for (u32 i = 0; i < 64; i++) r[i] = reg(i);
    return r;
  }
  void svector(u32 address, s32 x, s32 y, s32 z) {
    set_half(address, x);
    set_half(address + 2, y);
    set_half(address + 4, z);
    set_half(address + 6, 0);
  }

  // Identity rotation, 1000 units ahead, the picture's centre at (160, 120), H 256.
  void camera(s32 z = 1000) {
    reg(R11, 0x1000);
    reg(R11 + 1, 0);
    reg(R11 + 2, 0x1000);
    reg(R11 + 3, 0);
    reg(R11 + 4, 0x1000);
    reg(TRX, 0);
    reg(TRX + 1, 0);
    reg(TRX + 2, static_cast<u32>(z));
    reg(OFX, 160u << 16);
    reg(OFY, 120u << 16);
    reg(H, 256);
    reg(ZSF3, 341);
    reg(ZSF4, 256);
  }
  static u32 xy(s32 x, s32 y) { return (static_cast<u32>(x) & 0xFFFF) | static_cast<u32>(y) << 16; }

  // The module projects view-space points (z 0 lands 1000 ahead): vertices in the coprocessor
  // and in the projection ring, as a drawer leaves them.
  void project(std::initializer_list<std::array<s32, 3>> points) {
    std::vector<std::array<s32, 3>> p(points);
    if (p.size() >= 3) {
      for (u32 k = 0; k < 3; k++) {
        reg(VXY0 + 2 * k, xy(p[k][0], p[k][1]));
        reg(VZ0 + 2 * k, static_cast<u32>(p[k][2]));
      }
      call(kGteCommand, {kRtpt});
    }
    for (std::size_t k = p.size() >= 3 ? 3 : 0; k < p.size(); k++) {
      reg(VXY0, xy(p[k][0], p[k][1]));
      reg(VZ0, static_cast<u32>(p[k][2]));
      call(kGteCommand, {kRtps});
    }
  }

  u32 reveal_count() { return word(kWideView); }
  Reveal reveal(u32 n) {
    const u32 e = kReveals + (n & 0xFFFF) * 64;
    Reveal r{word(e), word(e + 4), word(e + 8), word(e + 12), {}};
    for (u32 i = 0; i < (r.shape & 0xFF) && i < 12; i++) r.words.push_back(word(e + 16 + 4 * i));
    return r;
  }
  std::vector<u32> words(u32 address, u32 count) {
    std::vector<u32> out;
    for (u32 i = 0; i < count; i++) out.push_back(word(address + 4 * i));
    return out;
  }
};

}  // namespace reveals_test
