// The wide view's re-emitting hooks: model faces the console drawers cull, the sprite-model
// replay of models culled whole, the field's widened instance test, the world map's terrain and
// clouds, and the panorama with its bands and the side fills of full-width backdrops. They
// write reveal entries (scene.h) and leave the console's ordering tables and picture as they are.
#pragma once

#include "hooks/scene.h"
#include "models/global_addresses.h"
#include "runtime/types.h"

namespace reveal {
// The sprite-model replay's capture area: `qel_link` records packets here while the flag is set.
constexpr u32 kCaptureCount = 0x70A00004;
constexpr u32 kCaptures = 0x70A00010;  // {slot, packet, tag, projection count}
constexpr u32 kCaptureBytes = 16;
constexpr u32 kCaptureLimit = 8192;
constexpr u32 kWorkSave = 0x70A20010;
constexpr u32 kWorkSizeLimit = 0x40003;  // larger work areas are not replayed
constexpr u32 kModelWorkSize = 52;       // byte offset of the work size in a model record

// Byte offsets of a model draw run's fields that the face hooks read, and of the environment
// mapping words the mapped drawer keeps right behind the run.
namespace draw_run {
constexpr u32 kPacket = 16;
constexpr u32 kOt = 20;
constexpr u32 kYLimit = 24;  // the height limit in the high half
constexpr u32 kXLimit = 28;
constexpr u32 kDepthShift = 32;
constexpr u32 kColorRecords = 44;
constexpr u32 kRevealKind = 48;
constexpr u32 kNormals = 52;   // three vertex-normal addresses
constexpr u32 kUMapping = 64;  // per corner: shift, then base
constexpr u32 kVMapping = 88;
}  // namespace draw_run

// The world map's terrain tables in the scratchpad, after the 81 vertices of a terrain block.
namespace worldmap {
constexpr u32 kFogPalettes = 0x1F800288;  // u16[64]: two sets of 32 fog levels
constexpr u32 kGroundPages = 0x1F800308;  // u16[8], by ground kind
}  // namespace worldmap

// What the field's public instance test decides: on screen, off screen, or off the console
// picture but shown by the widened view (drawn for the host alone).
enum class InstanceSight : u32 { kOnScreen, kOffScreen, kWidenedOnly };
// The public test with its three answers; `before` gets the register file as it stood before the
// console test, on the widened paths only.
InstanceSight field_instance_sight(u32 instance, scene::GteCopy& before);

// Panorama record offsets of its packets.
namespace panorama {
constexpr u32 kQuadBytes = 40;
constexpr u32 kQuadsPerBuffer = 8;
constexpr u32 kFills = 640;
constexpr u32 kFillBytes = 24;
constexpr u32 kFades = 736;
constexpr u32 kFadeBytes = 36;
}  // namespace panorama
}  // namespace reveal

extern "C" {
// Culled model faces.
void qel_reveal_kept(u32 run, u32 vertex_count, u32 xy_stride, u32 word_count, u32 projection_count,
                     u32 depth_mode, u32 sxy0, u32 sxy1, u32 sxy2, u32 sxy3);
void qel_reveal_dropped(u32 run, u32 vertex_count, u32 xy_stride, u32 tag, u32 depth_mode, u32 sxy0,
                        u32 sxy1, u32 sxy2, u32 sxy3);
void qel_reveal_dropped_quad(u32 run, u32 fourth_vertex, u32 xy_stride, u32 tag, u32 depth_mode);

// The sprite-model replay.
void qel_reveal_model(u32 model, u32 work, u32 c, u32 d, u32 saved_gte);

// The field's instance test: -1 off screen, 0 on screen.
u32 qel_original_field_instance_is_off_screen(u32 instance);
u32 field_instance_is_off_screen(u32 instance);

// World-map terrain and clouds.
u32 qel_terrain_triangle(u32 attribute, u32 ot, u32 packet_pointer, u32 drawn_counter, u32 uv0,
                         u32 uv1, u32 uv2);
void qel_terrain_reveal(u32 attribute, u32 ot, u32 packet, u32 uv0, u32 uv1, u32 uv2, u32 sxy0,
                        u32 sxy1, u32 sxy2);
void qel_cloud_set_matrix(u32 matrix);
u32 qel_cloud_project(u32 quad, u32 flag_mask, u32 corners);
u32 qel_cloud_on_screen(u32 corners);
void qel_cloud_reveal(u32 template_packet, u32 ot, s32 depth, u32 texture_corner, u32 size,
                      u32 corners);

// The panorama, its wide bands, and the side pieces of full-width backdrop fills.
void qel_original_gpu_draw_panorama(u32 panorama, u32 eye, u32 target, u32 matrix, u32 entry,
                                    s32 buffer);
void qel_original_gpu_draw_panorama_strip(u32 panorama, s32 scroll, s32 anchor_y, s32 shrink,
                                          u32 entry, s32 buffer);
s32 qel_strip_quad(u32 panorama, s32 texel, s32 left_x, s32 right_limit, s32 bottom_y, s32 height,
                   s32 shrink, u32 colour, u32 palette, u32 body, u32 width_out);
void qel_reveal_backdrop_fills(u32 entry, u32 end_word, u32 side_width);
void qel_reveal_beside(u32 primitive, u32 body, u32 word_count, u32 side_width);
}
