// The area data: unpacked into a new block that replaces the packed one, then its sections
// located from the header's offsets. The open map locates every section; a scene only those it
// draws with. The offsets come from the disc: each must lead into the unpacked block, or the
// area's load stops at the fatal error before anything is located.
#include "dialogue/dialogue.h"
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "system/system.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

constexpr u32 kPathSection = 4;
constexpr u32 kEncounterSetOffsets = 44;

struct Section {
  u32 offset;
  u32 global;
  bool in_scenes;
};
constexpr Section kSections[] = {
    {8, worldmap_object_models, true},          {12, worldmap_object_meshes, true},
    {16, worldmap_object_placement_list, true}, {20, worldmap_billboard_lists, true},
    {24, worldmap_effect_emitters, true},       {28, worldmap_name_table, false},
    {32, worldmap_texture_anim_section, true},  {36, worldmap_texture_anim2_section, true},
};

constexpr u32 kPathHeadBytes = 8;  // the arrival points' and the path table's offsets

u32 header_word(u32 start, u32 offset) { return folded<u32>(start + offset); }

struct Unpacked {
  u32 start;
  u32 size;  // the packed data's size word
};

Unpacked unpack() {
  const u32 packed = cell(worldmap_area_data);
  const u32 size = folded<u32>(packed);
  const u32 start = text_unpack_lzss_alloc(packed, heap::kFirstFit);
  cell(worldmap_area_data) = start;
  heap_free(packed);
  return {start, size};
}

// `bytes` from `offset` lie in the block.
bool holds(const Unpacked& u, u32 offset, u32 bytes) {
  return offset <= u.size && bytes <= u.size - offset;
}

// A header word that is an offset, read only when the word itself lies in the block.
bool offset_in(const Unpacked& u, u32 at, u32 bytes) {
  return holds(u, at, 4) && holds(u, header_word(u.start, at), bytes);
}

bool sections_in(const Unpacked& u, bool scene) {
  for (const Section& s : kSections) {
    if ((!scene || s.in_scenes) && !offset_in(u, s.offset, 0)) return false;
    qel_loop_poll();
  }
  return true;
}

// The path section's two offsets, the table's words and where they lead.
bool paths_in(const Unpacked& u) {
  if (!offset_in(u, kPathSection, kPathHeadBytes)) return false;
  const u32 paths = header_word(u.start, kPathSection);
  const u32 arrival = folded<u32>(u.start + paths), table = folded<u32>(u.start + paths + 4);
  if (arrival > u.size || !holds(u, paths + arrival, 0)) return false;
  if (table > u.size || !holds(u, paths + table, 4 * kPathTableWords)) return false;
  for (u32 i = 0; i < kPathTableWords; i++) {
    const u32 leads = folded<u32>(u.start + paths + table + 4 * i);
    if (leads > u.size || !holds(u, paths + leads, 0)) return false;
    qel_loop_poll();
  }
  return true;
}

bool open_map_data_in(const Unpacked& u) {
  if (!sections_in(u, false) || !paths_in(u)) return false;
  for (u32 i = 0; i < kEncounterSets; i++) {
    if (!offset_in(u, kEncounterSetOffsets + 4 * i, 0)) return false;
    qel_loop_poll();
  }
  return true;
}

void locate_sections(u32 start, bool scene) {
  for (const Section& s : kSections) {
    if (!scene || s.in_scenes) cell(s.global) = start + header_word(start, s.offset);
    qel_loop_poll();
  }
}

// The path section begins with the offsets of the arrival points and the path table; the table's
// first four words are offsets too, made addresses in place.
void locate_paths(u32 start) {
  const u32 paths = start + header_word(start, kPathSection);
  cell(worldmap_arrival_points) = paths + folded<u32>(paths);
  const u32 table = paths + folded<u32>(paths + 4);
  cell(worldmap_path_tables) = table;
  for (u32 i = 0; i < kPathTableWords; i++) {
    folded<u32>(table + 4 * i) += paths;
    qel_loop_poll();
  }
}

}  // namespace

extern "C" {

void worldmap_unpack_area_data() {
  const Unpacked u = unpack();
  if (!open_map_data_in(u)) {
    mode_dispatch(kErrorBadArea);
    return;
  }
  const u32 start = u.start;
  locate_sections(start, false);
  for (u32 i = 0; i < kEncounterSets; i++) {
    cell(worldmap_encounter_sets + 4 * i) =
        start + header_word(start, kEncounterSetOffsets + 4 * i);
    qel_loop_poll();
  }
  locate_paths(start);
}

u32 worldmap_area_section_bytes(u32 section) {
  const u32 start = cell(worldmap_area_data);
  const u32 size = static_cast<u32>(heap_get_block_size(start));
  if (section < start || section - start >= size) return 0;
  const u32 offset = section - start;
  u32 end = size;
  const auto bound = [&](u32 at) {
    const u32 other = header_word(start, at);
    if (other > offset && other < end) end = other;
  };
  bound(kPathSection);
  for (const Section& s : kSections) bound(s.offset);
  for (u32 i = 0; i < kEncounterSets; i++) bound(kEncounterSetOffsets + 4 * i);
  return end - offset;
}

void worldmap_unpack_scene_area_data() {
  const Unpacked u = unpack();
  if (!sections_in(u, true)) {
    mode_dispatch(kErrorBadArea);
    return;
  }
  locate_sections(u.start, true);
}

}  // extern "C"
