// The scene hooks of the game program: the wide-view settings the host publishes with the
// reveal ring they head, the visibility tests of pieces the console discards, and the saved
// ranges that bracket a second drawing. Their areas lie at fixed module addresses.
#pragma once

#include "runtime/types.h"
#include "sprite/global_addresses.h"

namespace scene {
// The projection ring (its writer is the geometry library).
constexpr u32 kProjectionCount = 0x70000000;
constexpr u32 kProjections = 0x70000020;
constexpr u32 kProjectionBytes = 40;
constexpr u32 kRingEntries = 0x10000;
constexpr u32 kRingMask = 0xFFFF;
constexpr u32 kRecordingFlag = 0x70000018;  // 1 while the host's draw trace is on
// Set by the host while the sprite-model replay captures; no markers then.
constexpr u32 kCaptureFlag = 0x70A00000;

// The wide-view settings and the reveal ring behind them.
constexpr u32 kWideView = 0x70500000;
constexpr u32 kReveals = 0x70500020;
constexpr u32 kRevealBytes = 64;
constexpr u32 kRevealWordsMax = 12;

// The saved ranges' copies: 65,536 words.
constexpr u32 kSaveArea = 0x70A20010;
constexpr u32 kSaveAreaWords = 0x10000;
constexpr u32 kSavedRangeSlots = 8;

// The link ring: which projection gave a packet's vertex word.
constexpr u32 kLinkCount = 0x70300000;
constexpr u32 kLinkWindowStart = 0x70300004;  // the extra range links are made in
constexpr u32 kLinkWindowEnd = 0x70300008;
constexpr u32 kLinks = 0x70300010;

// The coprocessor's register file: data registers, then control registers.
constexpr u32 kGteRegisters = 0x100C1238;

// The sprite alternative area.
namespace alternative {
constexpr u32 kActive = 0x70B00000;
constexpr u32 kPhase = 0x70B00004;
constexpr u32 kPendingList = 0x70B00008;
constexpr u32 kCopy = 0x70B0000C;
constexpr u32 kCopyRenderer = 0x70B000C0;
constexpr u32 kCopyEntries = 0x70B00114;
constexpr u32 kCopyParts = 0x70B00154;
constexpr u32 kQueue = 0x70B0073C;  // 64 quads of 40 bytes
constexpr u32 kQueueSlots = 64;
constexpr u32 kQueueEnd = 0x70B0113C;
constexpr u32 kCaptures = 0x70B0113C;  // 63 of 196 bytes
constexpr u32 kUploads = 0x70B04178;
constexpr u32 kHeader = 0x70B04484;
constexpr u32 kHeaderBytes = 28;
constexpr u32 kCaptureCount = 0x70B04490;
constexpr u32 kUploadCount = 0x70B04498;
constexpr u32 kTable = 0x70B044A0;  // 9 words
constexpr u32 kSavedGte = 0x70B044C4;
constexpr u32 kSavedCorners = 0x70B045C4;
constexpr u32 kSavedSerials = 0x70B045E4;
constexpr u32 kFullSizeImage = 0x70B045F0;
}  // namespace alternative

// The margin's unit: a sine of 1 is 4096.
constexpr double kMarginUnit = 4096.0;
}  // namespace scene

// Written by the host on every projections call (words 1 to 7); reveal_count by the game only.
struct WideViewSettings {
  u32 reveal_count;
  u32 reach;  // low 16 bits x, high 16 bits y
  u32 pull_back;
  u32 around;
  u32 viewpoint_flag;
  u32 viewpoint[2];
  u32 margin;
};
static_assert(sizeof(WideViewSettings) == 32);

struct RevealEntry {
  u32 link;
  u32 shape;  // bits 0-7 packet words, bits 8-15 vertex count
  u32 projection_count;
  u32 vertex_distances;
  u32 words[12];
};
static_assert(sizeof(RevealEntry) == 64);

// One projection ring entry, the fields the hooks read.
struct ProjectionEntry {
  u32 sxy;
  u32 sz;        // low 16 bits
  s32 screen_x;  // 16.16, offset included
  s32 screen_y;
  u32 offset;  // low 16 bits X, high 16 bits Y, signed
  u32 h;       // low 16 bits
  u32 source;
  s32 view_x, view_y, view_z;
};
static_assert(sizeof(ProjectionEntry) == 40);

struct SavedRanges {
  u32 addresses[8];
  u32 word_counts[8];
  u32 starts[8];  // in words of the save area
  u32 count;
  u32 used;  // words of the save area
};
static_assert(sizeof(SavedRanges) == 104);

extern "C" {
// Saved ranges.
u32 qel_save(u32 ranges, u32 address, u32 bytes);
void qel_restore(u32 ranges, u32 from);

// Transform capture and the ring's camera and placement markers.
void qel_capture_transform(u32 out);
void qel_present_camera(u32 matrix, s32 focus_x, s32 focus_y, s32 focus_z, s32 mode);
void qel_record_placement(u32 owner, u32 first, u32 second);

// Sprite alternatives and the quad linker that records vertex links.
void qel_alternative_begin(u32 sprite, u32 copy_entries);
void qel_alternative_end(u32 sprite, u32 first, u32 end, u32 mode, s32 cut, u32 kind);
void qel_asm_link_9_words(u32 ot_entry, u32 packet);

// Sprite part presentation.
void qel_present_sprite_parts(u32 sprite, u32 ot_entry, u32 mode, s32 cut);
u32 qel_viewed_angle(u32 sprite, u32 out);
u32 qel_facing_table(u32 file, u32 group, u32 facing);

// Wide-view visibility.
u32 qel_present_face_visible(u32 projection_count, u32 vertex_count, s32 x_limit, s32 y_limit);
u32 qel_present_points_visible(u32 projection_count);
u32 qel_present_square_visible(s32 x, s32 y, s32 z, s32 half_size, s32 picture_height, s32 extra_x,
                               s32 extra_y);
}

namespace scene {
inline WideViewSettings& wide_view() { return at<WideViewSettings>(kWideView); }
inline const ProjectionEntry& projection(u32 n) {
  return at<ProjectionEntry>(kProjections + (n & kRingMask) * kProjectionBytes);
}
// The full-size frame for `frame` of a field sprite file, matched facing by facing from the
// preferred group on; false when no group matches or the frame is past the full-size file's.
bool full_size_frame(u32 file, u32 full, u32 frame, u32 motion_group, u32* mapped);
// The part drawer of a mode: 1 cuts below `cut`, 2 above, any other draws whole.
void draw_sprite_parts(u32 sprite, u32 ot_entry, u32 mode, s32 cut);
// Writes the next reveal entry; `words` counts the packet words (1 to 12, more are dropped).
void write_reveal(u32 link, u32 vertex_count, u32 projection_count, const u32* words, u32 count);

inline s32 reach_x() { return static_cast<s32>(wide_view().reach & 0xFFFF); }
inline s32 reach_y() { return static_cast<s32>(wide_view().reach >> 16); }
inline u32 margin() { return wide_view().margin & 0xFFFF; }
inline bool capturing() { return at<u32>(kCaptureFlag) != 0; }
inline u32 projection_count() { return at<u32>(kProjectionCount); }

// Fills the next record of the projection ring as a marker of `kind` (the slot in its depth
// half, the screen offset and plane from the coprocessor) and counts it.
void write_marker(u32 slot, u32 kind, u32 word24, s32 a, s32 b, s32 c, u32 word8 = 0,
                  u32 word12 = 0);
// A view depth as a marker's slot holds it: 0 at or behind the camera, at most 65,535.
inline u32 depth_slot(s32 depth) {
  return depth <= 0 ? 0 : depth < 0x10000 ? static_cast<u32>(depth) : 0xFFFF;
}

// Where a primitive meant for an ordering-table slot is drawn: with the slot's first primitive,
// or with the slot itself while it is empty.
u32 slot_link(u32 slot);

// Whether the face of projection entries first to first + 2 is turned away from the line of
// sight to its first vertex by less than the margin angle (view space, pulled back).
bool within_margin(u32 first, u32 pull_back, u32 margin);

// The coprocessor's 64 registers, copied out and back around extra work.
struct GteCopy {
  u32 words[64];
};
void save_gte(GteCopy& copy);
void load_gte(const GteCopy& copy);
void load_gte_from(u32 address);
}  // namespace scene
