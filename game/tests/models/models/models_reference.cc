/*
 * Replays a model primitive by primitive on a software coprocessor state whose control registers
 * are copied in once. Each primitive is projected, tested for facing and screen bounds, then
 * linked under its depth. The packet address advances before the tests, so a rejected face still
 * uses up its slot. Quads branch off because their fourth vertex needs a second projection.
 */
#include "models_reference.h"

#include <algorithm>

#include "tests/gte/gte/gte_reference.h"

namespace models_test {
namespace {

using u32 = std::uint32_t;
using s32 = std::int32_t;
namespace kit = qel_testkit::models;

constexpr u32 kRtpt = 0x0280030, kRtps = 0x0180001, kNclip = 0x1400006;
constexpr u32 kAvsz3 = 0x158002D, kAvsz4 = 0x168002E;
enum : u32 { VXY0 = 0, VZ0 = 1, OTZ = 7, SXY0 = 12, SXY2 = 14, SZ0 = 16, MAC0 = 24 };

void load(gte_test::GteState& st, u32 slot, const kit::Svector& v) {
  // The 16-bit casts keep a negative x out of y's half: x -1 and y 2 pack to 0x0002FFFF.
  st.regs[VXY0 + 2 * slot] =
      static_cast<std::uint16_t>(v.x) | static_cast<u32>(static_cast<std::uint16_t>(v.y)) << 16;
  st.regs[VZ0 + 2 * slot] = static_cast<u32>(static_cast<s32>(v.z));
}

// Words are compared unsigned with y in the high half, so the smallest word carries the smallest
// y, and a negative coordinate reads as large and counts as outside.
bool on_screen(const std::vector<u32>& xy, const ReferenceView& view) {
  const u32 smallest = *std::min_element(xy.begin(), xy.end());
  const bool x_inside =
      std::any_of(xy.begin(), xy.end(), [&](u32 w) { return (w & 0xFFFF) < view.x_limit; });
  return smallest < view.y_limit && x_inside;
}

}  // namespace

ReferenceFrame reference_frame(const kit::Model& model, u32 packets, const ReferenceView& view,
                               u32 variant) {
  ReferenceFrame frame;
  gte_test::GteState st;
  for (u32 r = 0; r < 32; ++r) st.regs[32 + r] = view.control[r];
  u32 packet = packets;
  const auto link = [&](u32 depth, u32 shift, u32 at, const std::vector<u32>& xy) {
    auto& chain = frame.chains[depth >> shift];
    // The newest packet goes to the front, so later primitives at the same index come first.
    chain.insert(chain.begin(), at);
    frame.xy[at] = xy;
  };
  for (const kit::Group& g : model.groups) {
    const kit::KindInfo& info = kit::kind_info(g.kind);
    for (const kit::Primitive& p : g.primitives) {
      const u32 at = packet;
      packet += info.packet_bytes;
      for (u32 k = 0; k < 3; ++k) load(st, k, model.vertices[p.indices[k]]);
      gte_test::reference_execute(st, kRtpt);
      gte_test::reference_execute(st, kNclip);
      const bool front = static_cast<s32>(st.regs[MAC0]) > 0;
      // Copied before the quad's fourth projection pushes the screen queue and drops the first
      // vertex.
      std::vector<u32> xy = {st.regs[SXY0], st.regs[SXY0 + 1], st.regs[SXY2]};
      if (info.vertices == 3) {
        if (!on_screen(xy, view) || !front) continue;
        const u32 z[3] = {st.regs[SZ0 + 1], st.regs[SZ0 + 2], st.regs[SZ0 + 3]};
        u32 depth = 0;
        if (variant == 0) {
          gte_test::reference_execute(st, kAvsz3);
          depth = st.regs[OTZ];
        } else {
          depth = variant == 1 ? std::min({z[0], z[1], z[2]}) : std::max({z[0], z[1], z[2]});
        }
        frame.drawn += 1;
        // A zero depth is counted as drawn but not linked. Raw depths shift two bits further: 600
        // with shift 2 lands in entry 600 >> 4 = 37.
        if (depth != 0) link(depth, view.depth_shift + (variant ? 2 : 0), at, xy);
        continue;
      }
      if (!front) continue;
      load(st, 0, model.vertices[p.indices[3]]);
      gte_test::reference_execute(st, kRtps);
      xy.push_back(st.regs[SXY2]);
      if (!on_screen(xy, view)) continue;
      const u32 z[4] = {st.regs[SZ0], st.regs[SZ0 + 1], st.regs[SZ0 + 2], st.regs[SZ0 + 3]};
      if (variant == 0) {
        gte_test::reference_execute(st, kAvsz4);
        frame.drawn += 1;
        if (st.regs[OTZ] != 0) link(st.regs[OTZ], view.depth_shift, at, xy);
        continue;
      }
      // Unlike a triangle, a quad with a zero depth here is not even counted.
      if (std::min({z[0], z[1], z[2], z[3]}) == 0) continue;
      frame.drawn += 1;
      link(variant == 1 ? std::min({z[0], z[1], z[2], z[3]}) : std::max({z[0], z[1], z[2], z[3]}),
           view.depth_shift + 2, at, xy);
    }
  }
  return frame;
}

}  // namespace models_test
