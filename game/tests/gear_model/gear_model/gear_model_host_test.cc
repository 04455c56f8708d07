// The commands whose results the host checks against its own models: command 37's offset that
// keeps a follower where it stands (the node's axes through the host reference of the geometry
// coprocessor), and command 26's rectangle moved in the real GPU device's video memory.
#include <cmath>

#include "gear_model_command_fixture.h"
#include "system/global_addresses.h"
#include "tests/gte/gte/gte_reference.h"

namespace gear_model_test {
namespace gear_model_host_test {
namespace {

using namespace actor_off;
namespace n_off = node_off;

using Matrix = std::array<std::array<s16, 3>, 3>;

constexpr u32 kMovePacket = game_globals::gpu_move_packet;

// A rotation about y then x, in 4096ths.
Matrix rotation(double yaw, double pitch) {
  const double cy = std::cos(yaw), sy = std::sin(yaw), cp = std::cos(pitch), sp = std::sin(pitch);
  const double m[3][3] = {{cy, sy * sp, sy * cp}, {0, cp, -sp}, {-sy, cy * sp, cy * cp}};
  Matrix out{};
  for (u32 r = 0; r < 3; ++r) {
    for (u32 c = 0; c < 3; ++c) out[r][c] = static_cast<s16>(std::lround(m[r][c] * 4096));
  }
  return out;
}

// R × v >> 12 through the host reference (MVMVA, rotation, V0, no translation).
std::array<s32, 3> apply(const Matrix& m, std::array<s16, 3> v) {
  gte_test::GteState st;
  const auto pair = [](s16 lo, s16 hi) {
    return static_cast<u32>(static_cast<u16>(lo)) | static_cast<u32>(static_cast<u16>(hi)) << 16;
  };
  st.regs[32 + 0] = pair(m[0][0], m[0][1]);
  st.regs[32 + 1] = pair(m[0][2], m[1][0]);
  st.regs[32 + 2] = pair(m[1][1], m[1][2]);
  st.regs[32 + 3] = pair(m[2][0], m[2][1]);
  st.regs[32 + 4] = static_cast<u32>(static_cast<s32>(m[2][2]));
  st.regs[0] = pair(v[0], v[1]);
  st.regs[1] = static_cast<u32>(static_cast<s32>(v[2]));
  gte_test::reference_execute(st, 0x00086012);
  return {static_cast<s32>(st.regs[25]), static_cast<s32>(st.regs[26]),
          static_cast<s32>(st.regs[27])};
}

class HostChecked : public CommandTest {};

TEST_F(HostChecked, Command37KeepsTheFollowerWhereItStands) {
  struct Case {
    double yaw, pitch;
    std::array<s32, 3> node_at, follower_at;
    s16 scale;
  };
  const Case cases[] = {{0.0, 0.0, {100, -50, 20}, {400, 150, -80}, 4096},
                        {0.7, -0.4, {-3000, 200, 1500}, {2500, -1200, 900}, 4096},
                        {2.9, 1.1, {10, 20, 30}, {-700, 5000, 2600}, 8192},
                        {-1.8, 0.3, {0, 0, 0}, {64, -64, 128}, 2048}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.yaw);
    reset();
    const Matrix r = rotation(c.yaw, c.pitch);
    const u32 pose = node(0, 3) + n_off::kPose;
    for (u32 i = 0; i < 9; ++i) set_half(pose + 2 * i, static_cast<u16>(r[i / 3][i % 3]));
    for (u32 i = 0; i < 3; ++i) {
      set(pose + 20 + 4 * i, static_cast<u32>(c.node_at[i]));
      set(node(1, 0) + n_off::kTranslation + 4 * i, static_cast<u32>(c.follower_at[i]));
    }
    set_half(actor(0) + kScale, static_cast<u16>(c.scale));
    kit::Assembler a;
    a.op(37, 3, {kit::Assembler::pair(1, 3), 7, 7, 7}).label("next").op(0);
    run_script(a);
    EXPECT_EQ(word(actor(0) + kScriptPc), kScript + a.at("next"));
    EXPECT_EQ(shalf(actor(1) + kAttachNode), 3);
    EXPECT_EQ(byte(actor(1) + kAttachActor), 0);
    EXPECT_EQ(byte(actor(1) + kAttachRotation), 2);
    EXPECT_EQ(byte(actor(1) + kAttached), 1);

    // The node's axes and the follower's place from the node, as the host reference has them.
    const auto x = apply(r, {4096, 0, 0}), y = apply(r, {0, 4096, 0}), z = apply(r, {0, 0, 4096});
    std::array<s32, 3> d{};
    for (u32 i = 0; i < 3; ++i) d[i] = c.follower_at[i] - c.node_at[i];
    const auto projections = calls_tagged(kCallDotCrossNormal);
    ASSERT_EQ(projections.size(), 3u);
    const std::array<std::array<s32, 3>, 3> pairs[] = {{d, y, z}, {d, z, x}, {d, x, y}};
    for (u32 k = 0; k < 3; ++k) {
      for (u32 i = 0; i < 9; ++i)
        EXPECT_EQ(static_cast<s32>(projections[k].args[i]), pairs[k][i / 3][i % 3])
            << k << " " << i;
      EXPECT_EQ(static_cast<s16>(projections[k].args[9]), c.scale);
    }

    // Carried back through the node's pose at the actor's scale, the offset lands on the follower.
    std::array<s16, 3> offset{};
    for (u32 i = 0; i < 3; ++i) offset[i] = shalf(actor(1) + kAttachOffset + 2 * i);
    for (u32 i = 0; i < 3; ++i) {
      double back = c.node_at[i];
      for (u32 j = 0; j < 3; ++j) back += r[i][j] / 4096.0 * offset[j] * c.scale / 4096.0;
      const double length =
          std::sqrt(double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2]);
      EXPECT_NEAR(back, c.follower_at[i], 3.0 + length / 500.0) << i;
    }
  }
}

// Command 26 on the GPU device: absolute, within the actor's texture area, and nothing for an
// actor without one. The width is rounded up to even.
TEST_F(HostChecked, Command26MovesTheRectangleInVideoMemory) {
  kit::ModelFile m = four_node_model();
  m.images = model_file().images;  // two pixels at (8, 0) of the texture area: (584, 256)
  create(2, layout.bytes, kit::build_model_file(m).bytes);
  ASSERT_EQ(pixel(584, 256), 0x1111);
  ASSERT_EQ(pixel(585, 256), 0x2222);
  // The move packet's tag and copy command, as the boot executable's data has them.
  set(kMovePacket, 0x04FFFFFF);
  set(kMovePacket + 4, 0x80000000);

  kit::Assembler absolute, relative;
  absolute.op(26, 0, {584, 256, 100, 10, 1, 1}).label("next").op(0);
  run_script(absolute);
  EXPECT_EQ(word(actor(0) + kScriptPc), kScript + absolute.at("next"));
  EXPECT_EQ(pixel(100, 10), 0x1111);
  EXPECT_EQ(pixel(101, 10), 0x2222) << "a width of 1 moves 2";

  relative.op(26, 1, {8, 0, 20, 30, 2, 1}).label("next").op(0);
  run_script(relative);
  EXPECT_EQ(word(actor(0) + kScriptPc), kScript + relative.at("next"));
  EXPECT_EQ(pixel(576 + 20, 256 + 30), 0x1111);
  EXPECT_EQ(pixel(576 + 21, 256 + 30), 0x2222);

  set_half(actor(0) + kVramX, static_cast<u16>(-1));
  (void)pixel(0, 0);
  const std::vector<u16> before(hosted.gpu.vram().begin(), hosted.gpu.vram().end());
  kit::Assembler none;
  none.op(26, 1, {8, 0, 40, 40, 2, 1}).label("next").op(0);
  run_script(none);
  EXPECT_EQ(word(actor(0) + kScriptPc), kScript + none.at("next"));
  (void)pixel(0, 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), hosted.gpu.vram().begin()))
      << "nothing moved";
}

}  // namespace
}  // namespace gear_model_host_test
}  // namespace gear_model_test
