// The area data: unpacked into a new block that replaces the packed one, then its sections
// located from the header's offsets. The open map locates every section; a scene only those it
// draws with.
#include "dialogue/dialogue.h"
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
    {8, worldmap_object_models, true},
    {12, worldmap_object_meshes, true},
    {16, worldmap_object_placement_list, true},
    {20, worldmap_billboard_lists, true},
    {24, worldmap_effect_emitters, true},
    {28, worldmap_name_table, false},
    {32, worldmap_texture_anim_section, true},
    {36, worldmap_texture_anim2_section, true},
};

u32 header_word(u32 start, u32 offset) { return folded<u32>(start + offset); }

u32 unpack() {
  const u32 packed = cell(worldmap_area_data);
  const u32 start = text_unpack_lzss_alloc(packed, heap::kFirstFit);
  cell(worldmap_area_data) = start;
  heap_free(packed);
  return start;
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
  const u32 start = unpack();
  locate_sections(start, false);
  for (u32 i = 0; i < kEncounterSets; i++) {
    cell(worldmap_encounter_sets + 4 * i) = start + header_word(start, kEncounterSetOffsets + 4 * i);
    qel_loop_poll();
  }
  locate_paths(start);
}

void worldmap_unpack_scene_area_data() { locate_sections(unpack(), true); }

}  // extern "C"
