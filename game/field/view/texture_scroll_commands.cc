// The texture scroll commands: scrolls registered over rectangles of video memory in strips with
// their own speeds (the system layer moves them every frame), a strip's speed changed, and the
// running actor's model texture shifted by an offset in both its packet buffers.
#include "dispatch/routines.h"
#include "field/actors/actors.h"
#include "field/draw.h"
#include "field/map_load.h"
#include "field/script/script.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/system.h"

using field_script::advance;

namespace {

constexpr u32 kMaxScrolls = 32;

// `field_texture_scrolls` (324 bytes): the scrolls, their strip speed blocks and strip counts.
struct TextureScrollList {
  s16 count;
  u16 pad_2;
  u32 scrolls[kMaxScrolls];  // TextureScroll*
  u32 buffers[kMaxScrolls];  // u8*, one speed byte a strip
  s16 lengths[kMaxScrolls];
};
static_assert(sizeof(TextureScrollList) == 324);

TextureScrollList& scroll_list() { return at<TextureScrollList>(field::kTextureScrolls); }

s16 word(u32 offset) { return static_cast<s16>(field_event_read_u16(offset)); }
s32 value(u32 offset) { return field_event_read_imm_or_var(offset); }

// The model's primitive groups whose packets the shift leaves alone (the model format's own).
constexpr u8 kUnshiftedGroups[] = {0xC4, 0xC8};
constexpr u32 kFourCorners = 0x08;  // a group type bit: 40-byte textured quads, else triangles
constexpr u32 kQuadBytes = 40;
constexpr u32 kTriangleBytes = 32;
constexpr u32 kFirstCornerUv = 12;
constexpr u32 kCornerStride = 8;
constexpr u32 kGroupEntryBytes = 8;
constexpr u32 kMeshGroupCount = 0x06;  // u16
constexpr u32 kMeshGroupTable = 0x10;  // u32*

bool unshifted(u32 type) {
  for (const u8 t : kUnshiftedGroups) {
    if (type == t) return true;
  }
  return false;
}

// Every corner's u and v of one packet move by (du, dv), wrapping, and the other buffer's packet
// takes the same bytes.
void shift_packet(u32 packet, u32 other, u32 corners, s32 du, s32 dv) {
  for (u32 c = 0; c < corners; ++c) {
    const u32 uv = kFirstCornerUv + kCornerStride * c;
    u8& u = folded<u8>(packet + uv);
    u8& v = folded<u8>(packet + uv + 1);
    u = static_cast<u8>(u + du);
    v = static_cast<u8>(v + dv);
    folded<u8>(other + uv) = u;
    folded<u8>(other + uv + 1) = v;
  }
}

void shift_model_texture(const FieldInstance& instance, s32 du, s32 dv) {
  const u32 mesh = instance.mesh;
  const u32 groups = folded<u16>(mesh + kMeshGroupCount);
  u32 table = folded<u32>(mesh + kMeshGroupTable);
  const u32 buffer = static_cast<u32>(field::draw_buffer_index()) & 1;
  u32 packet = instance.packets[buffer];
  u32 other = instance.packets[buffer ^ 1];
  for (u32 g = 0; g < groups; ++g) {
    const u32 header = folded<u32>(table);
    table += 4;
    qel_loop_poll();
    const u32 type = header & 0xFF;
    if (unshifted(type)) continue;
    const u32 n = header >> 16;
    const bool quads = (type & kFourCorners) != 0;
    const u32 bytes = quads ? kQuadBytes : kTriangleBytes;
    for (u32 p = 0; p < n; ++p) {
      shift_packet(packet + bytes * p, other + bytes * p, quads ? 4 : 3, du, dv);
      qel_loop_poll();
    }
    table += kGroupEntryBytes * n;
    packet += bytes * n;
    other += bytes * n;
  }
}

}  // namespace

extern "C" {

// No scroll is added during a party rebuild or past the 32nd.
void field_event_add_texture_scroll() {
  TextureScrollList& list = scroll_list();
  if (at<s32>(field::kPartyRebuilding) != 0 || list.count >= static_cast<s16>(kMaxScrolls) ||
      list.count < 0) {
    advance(17);
    return;
  }
  const u32 i = static_cast<u32>(list.count);
  const u32 n = field_event_read_u16(9);
  list.lengths[i] = static_cast<s16>(n);
  const u32 speeds = heap_alloc(n + 1, heap::kFirstFit);
  list.buffers[i] = speeds;
  list.scrolls[i] = heap_alloc(sizeof(TextureScroll), heap::kFirstFit);
  const u8 speed = static_cast<u8>(field_event_read_u16(15));
  for (u32 k = 0; k < n; ++k) {
    folded<u8>(speeds + k) = speed;
    qel_loop_poll();
  }
  const auto arg = [](s16 v) { return static_cast<u32>(static_cast<s32>(v)); };
  qel_adapt_gpu_init_texture_scroll(list.scrolls[i], arg(word(1)), arg(word(3)), arg(word(5)),
                                    arg(word(7)), arg(static_cast<s16>(n)), arg(word(11)),
                                    arg(word(13)), speeds);
  list.count = static_cast<s16>(i + 1);
  advance(17);
}

// Only a strip of a registered scroll takes the speed.
void field_event_set_scroll_byte() {
  const s32 scroll = value(1);
  const s32 strip = value(3);
  const u8 speed = static_cast<u8>(field_event_read_u16(5));
  const TextureScrollList& list = scroll_list();
  if (scroll >= 0 && scroll < list.count && scroll < static_cast<s32>(kMaxScrolls) && strip >= 0 &&
      strip < list.lengths[scroll]) {
    folded<u8>(list.buffers[scroll] + static_cast<u32>(strip)) = speed;
  }
  advance(7);
}

// An actor without a model instance has no texture to shift.
void field_event_scroll_texture() {
  const s32 du = field_event_read_s16(1);
  const s32 dv = field_event_read_s16(3);
  const u32 instance = field_actors::descriptor(field_script::current_index()).instance;
  if (instance != 0) shift_model_texture(folded<FieldInstance>(instance), du, dv);
  advance(5);
}

}  // extern "C"
