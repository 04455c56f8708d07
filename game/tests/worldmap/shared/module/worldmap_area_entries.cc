// The world-map area entries of the world-map terrain test module: one case per routine of the
// area's files, palette fades, data and texture animations.
#include "tests/worldmap/shared/worldmap_area_ids.h"
#include "tests/worldmap/terrain/worldmap_terrain_ids.h"
#include "worldmap/worldmap.h"
#include "worldmap_steps.h"

using namespace worldmap_area_test;

// Hands one entry number from the host to the matching area routine, with up to three argument
// words that are cast back to s32 where the routine wants a signed value. The entries whose
// routines give no result answer 0, so their effect has to be checked in memory or in the log;
// kSectionBytes alone passes a routine's own result back.
u32 worldmap_area_routine(u32 entry, u32 a, u32 b, u32 c) {
  switch (entry) {
    case kSelectArea:
      worldmap_steps::select_area(static_cast<s32>(a));
      return 0;
    case kBuildPaletteFades:
      // An entry carries three words and this routine takes four, so the fourth is read from
      // kArgs, which must be set before the call.
      worldmap_build_palette_fades(a, b, static_cast<s32>(c),
                                   at<u32>(worldmap_terrain_test::kArgs));
      return 0;
    case kReadAreaFiles:
      worldmap_read_area_files();
      return 0;
    case kReadAreaSoundBank:
      worldmap_read_area_sound_bank();
      return 0;
    case kReadAreaSoundFiles:
      worldmap_read_area_sound_files();
      return 0;
    case kReadPartyModels:
      worldmap_read_party_models();
      return 0;
    case kReplaceMusic:
      worldmap_replace_music(a, static_cast<s32>(b));
      return 0;
    case kUnpackAreaData:
      worldmap_unpack_area_data();
      return 0;
    case kUnpackSceneAreaData:
      worldmap_unpack_scene_area_data();
      return 0;
    case kTexAnimCreate:
      worldmap_texture_anim_create();
      return 0;
    case kTexAnim2Create:
      worldmap_texture_anim2_create();
      return 0;
    case kTexAnimFree:
      worldmap_texture_anim_free();
      return 0;
    case kTexAnim2Free:
      worldmap_texture_anim2_free();
      return 0;
    case kSectionBytes:
      return worldmap_area_section_bytes(a);
  }
  // An unknown entry answers all ones, unlike the 0 of a routine that ran.
  return 0xFFFFFFFF;
}
