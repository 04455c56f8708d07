// The scenes' start and leave routines: one family over a table of what each scene sets, adds
// or leaves out. Start builds the scene's world round its fixed point, streams the terrain in
// and fills the actor slots; leave frees what start built and names the field map, entry
// heading and next world-map mode the game continues with.
#include "mode/mode.h"
#include "runtime/runtime.h"
#include "sound/sound.h"
#include "system/cd.h"
#include "system/clib.h"
#include "system/gpu.h"
#include "system/system.h"
#include "worldmap/effects.h"
#include "worldmap/scenes/scenes.h"
#include "worldmap/scenes/scenes_10_13_16.h"
#include "worldmap/worldmap.h"

namespace {

using namespace worldmap;

// Read by both start and leave: kNone makes both skip the effect bank, while the other two values
// share the same unloading in leave_scene.
enum class Sound : u8 {
  kNone,       // scene 8: no bank listed, none removed
  kBank,       // the area's effect bank
  kWithMusic,  // the music stopped, then wave bank, effect bank and the area's music
};

// One actor pair of a spawn table: console code addresses of its start and update routines.
struct Pair {
  // These are plain numbers handed to worldmap_actor_spawn, not host function pointers, so nothing
  // here can call them directly.
  u32 start, update;
};

// Code addresses shared by every scene: the screen fade (slot 0) and the trivial starts.
constexpr Pair kScreenFade = {0x800923A8, 0x800925A0};
constexpr u32 kTrivialA = 0x80071A50, kTrivialB = 0x80076A14, kTrivialC = 0x80078948,
              kTrivialD = 0x800834D0;
constexpr u32 kIdleA = 0x8007A568, kIdleB = 0x8007BA08;
constexpr Pair kSceneFrame = {kTrivialC, 0x80078950};
// Closes the tables of scenes 13 and 17, which both set the billboards flag.
constexpr Pair kSceneFrameBillboards = {kTrivialB, 0x80076A1C};
constexpr Pair kScript17 = {0x800827C8, 0x80076B34}, kScript18 = {0x800838E8, 0x80076B34};
// start_scene spawns one actor per table entry, so the five repeats of kFlame15 in scene 15 and of
// kPulse17 in scene 17 give five actors sharing the same routines.
constexpr Pair kFlame15 = {0x8007F8AC, 0x8007F968}, kPulse17 = {0x80083214, 0x80083264};

// Entries are spawned in table order, so the screen fade has to stay first in each table to keep
// slot 0.
constexpr Pair kSpawns8[] = {
    kScreenFade, {0x8007756C, 0x800776E0}, {0x80087710, 0x80087734}, {kTrivialA, 0x80071A58}};
constexpr Pair kSpawns9[] = {
    kScreenFade, {0x80077DC8, 0x80077E68}, {0x8007828C, 0x800783E8}, kSceneFrame};
constexpr Pair kSpawns10[] = {kScreenFade,
                              {0x80078E2C, 0x80078EA4},
                              {0x800795E4, 0x80079778},
                              {0x8007A144, 0x8007A1B4},
                              {0x8007A410, 0x8007A430},
                              {kIdleA, 0x8007A570},
                              {0x800794D8, 0x80079538},
                              kSceneFrame};
constexpr Pair kSpawns12[] = {kScreenFade,
                              {0x8007C36C, 0x8007C3B8},
                              {0x8007C724, 0x8007C7D8},
                              {0x8007CC6C, 0x8007CD20},
                              {0x8007CE84, 0x8007CF18},
                              {0x8007D078, 0x8007D110},
                              {0x8007D228, 0x8007D2B8},
                              {0x8007D414, 0x8007D4A4},
                              {0x8007D600, 0x8007D690},
                              {0x8007D774, 0x8007D7FC},
                              kSceneFrame};
constexpr Pair kSpawns13[] = {kScreenFade,
                              {0x8008032C, 0x80080370},
                              {0x80080578, 0x80080600},
                              {0x80080900, 0x80080944},
                              {0x80080A28, 0x80080AC4},
                              kSceneFrameBillboards};
constexpr Pair kSpawns14[] = {kScreenFade,
                              {0x8007A9B4, 0x8007A9F8},
                              {0x8007AD34, 0x8007ADD4},
                              {0x8007B200, 0x8007B394},
                              {0x8007B604, 0x8007B798},
                              {kIdleB, 0x8007BA10},
                              {0x8007BB60, 0x8007BBEC},
                              kSceneFrame};
constexpr Pair kSpawns15[] = {kScreenFade,
                              {0x8007DE14, 0x8007DE98},
                              {0x8007E450, 0x8007E4E4},
                              {0x8007ECA4, 0x8007EE34},
                              kFlame15,
                              kFlame15,
                              kFlame15,
                              kFlame15,
                              kFlame15,
                              {0x8007FC8C, 0x8007FD30},
                              kSceneFrame};
// The camera's start is scene 13's routine at another address.
constexpr Pair kSpawns16[] = {kScreenFade,
                              {0x80081174, 0x800811C0},
                              {0x800813E8, 0x80081470},
                              {0x800817A0, 0x80081868},
                              {0x800819C8, 0x80081B24},
                              {0x80081C3C, 0x80081D80},
                              {0x80081FB4, 0x80081FD8},
                              kSceneFrame};
constexpr Pair kSpawns17[] = {kScreenFade,
                              kScript17,
                              {0x800827EC, 0x800828DC},
                              kPulse17,
                              kPulse17,
                              kPulse17,
                              kPulse17,
                              kPulse17,
                              {kTrivialD, 0x800834D8},
                              kSceneFrameBillboards};
constexpr Pair kSpawns18[] = {
    kScreenFade, kScript18, {0x8008390C, 0x80083A00}, {0x80083FE4, 0x80084068}, kSceneFrame};

// One row drives both start_scene and leave_scene. What a flag makes the start allocate, the same
// flag makes the leave free, so a row must not change between the two.
struct Scene {
  s32 number;
  s32 fade_rate, fade_step;
  bool full_unpack;
  Sound sound;
  // In scene 9's row 0x2000000 is 8192 whole units and -0x200000 is -512. The zeros in scene 15's
  // row are not read.
  VECTOR point;  // 20.12; scene 15 takes its own by entry
  bool billboards;
  const Pair* spawns;
  s32 spawn_count;
  // leave_scene writes these to the game data: map as the field map, mode_word as entry[2].
  u16 map, mode_word;  // scene 15's mode word comes by entry
};

// Takes the length from the array type, so spawn_count follows when a table gains or loses an
// entry; kSpawns8 gives 4.
template <s32 N>
constexpr s32 count(const Pair (&)[N]) {
  return N;
}

// Used both as a row's fade rate and as the blend of worldmap_fade_saved_screen, where it becomes
// the GPU's semi-transparency mode: 1 adds the veil to the picture, 2 subtracts it.
constexpr s32 kDarken = 2, kWhiten = 1;
// Rows are looked up by number, so their order is free except for the first, which scene() also
// returns when no number matches.
constexpr Scene kScenes[] = {
    {8,
     kDarken,
     4,
     true,
     Sound::kNone,
     {0x7702000, -0x300000, 0x27C0000, 0},
     true,
     kSpawns8,
     count(kSpawns8),
     17,
     7},
    {9,
     kWhiten,
     4,
     false,
     Sound::kBank,
     {0x2000000, -0x200000, 0x2000000, 0},
     false,
     kSpawns9,
     count(kSpawns9),
     270,
     0},
    {10,
     kDarken,
     16,
     false,
     Sound::kBank,
     {0x2000000, -0x300000, 0x2000000, 0},
     false,
     kSpawns10,
     count(kSpawns10),
     272,
     0},
    {12,
     kDarken,
     16,
     false,
     Sound::kBank,
     {0xD00000, -0xA0000, 0x400000, 0},
     false,
     kSpawns12,
     count(kSpawns12),
     273,
     2},
    {13,
     kDarken,
     16,
     false,
     Sound::kBank,
     {0x4100000, -0x80000, 0x13C0000, 0},
     true,
     kSpawns13,
     count(kSpawns13),
     132,
     2},
    {14,
     kDarken,
     16,
     false,
     Sound::kBank,
     {0x5BED000, -0xA0000, 0x62A8000, 0},
     false,
     kSpawns14,
     count(kSpawns14),
     282,
     0},
    {15,
     kDarken,
     16,
     false,
     Sound::kWithMusic,
     {0, 0, 0, 0},
     false,
     kSpawns15,
     count(kSpawns15),
     417,
     0},
    {16,
     kDarken,
     16,
     false,
     Sound::kWithMusic,
     {0x4000000, -0xC0000, 0x4000000, 0},
     false,
     kSpawns16,
     count(kSpawns16),
     506,
     0},
    {17,
     kDarken,
     16,
     false,
     Sound::kWithMusic,
     {0x70A9000, -0x148000, 0x42AA000, 0},
     true,
     kSpawns17,
     count(kSpawns17),
     617,
     2},
    {18,
     kDarken,
     16,
     false,
     Sound::kBank,
     {0x1800000, -0x100000, 0x1A00000, 0},
     false,
     kSpawns18,
     count(kSpawns18),
     617,
     4},
};

constexpr s32 kTravelling = kTravellingMode;  // fixed point and exit word by entry
constexpr s32 kLookAround = 8;                // scene 8: emitter group 14 at the end
constexpr s32 kRigFlight = 9;                 // scene 9: the encounter timers left as they were
constexpr s32 kHazed = 16;                    // scene 16: the haze's blocks freed at the end
constexpr s32 kGroup14 = 14;

// Stored in worldmap_cloud_draw_hook as a console code address, like those in the spawn tables.
constexpr u32 kCloudsMoveCode = 0x80086700;
// Has to agree with the strips that worldmap_fade_saved_screen draws, whose texture pages start at
// x 704 and y 256.
constexpr s32 kSaveScreenX = 704, kSaveScreenY = 256;
// The level runs 0, 4, 8 up to 63 * 4 = 252 in the last frame. It is cut to a byte when drawn, so
// a 65th frame would reach 256 and wrap to 0.
constexpr s32 kSavedFadeFrames = 64, kSavedFadeStep = 4;
// start_scene goes on to unpack the area data once no more than this many reads are pending, and
// the two images load on meanwhile.
constexpr s32 kReadsBeforeAreaData = 2;  // terrain image and area image still to come
constexpr u32 kDiscDirectory = 36;
constexpr u8 kTransferBusy = 0x10;
constexpr s32 kMusicFadeTicks = 240;

// Callers go by the returned row's number rather than their argument, so an unknown number is
// treated as scene 8 throughout.
const Scene& scene(s32 number) {
  for (const Scene& s : kScenes) {
    if (s.number == number) return s;
  }
  return kScenes[0];
}

// size is the byte size of one cell: entry 2 lies 16 bytes into the start positions (size 8) and 4
// bytes into the exit parameters (size 2). The index must be 0 to 2.
u32 entry_cell(u32 table, u32 size) {
  // Scene 15's tables hold three entries; the entry index is taken as it stands.
  return table + size * static_cast<u32>(word(worldmap_entry_index));
}

// Writes the point into the player position, leaving its pad alone. This has to come before the
// objects are built and the terrain streamed, since both are laid out round it.
void place_fixed_point(const Scene& s) {
  VECTOR& p = at<VECTOR>(worldmap_player_position);
  if (s.number == kTravelling) {
    const SVECTOR& v = folded<SVECTOR>(entry_cell(worldmap_scene15_start_positions, 8));
    // Whole units become 20.12. The shift is done unsigned so that negative coordinates keep their
    // bits: -160 becomes 0xFFF60000, which is -0xA0000.
    p.vx = static_cast<s32>(static_cast<u32>(v.vx) << 12);
    p.vy = static_cast<s32>(static_cast<u32>(v.vy) << 12);
    p.vz = static_cast<s32>(static_cast<u32>(v.vz) << 12);
  } else {
    p.vx = s.point.vx;
    p.vy = s.point.vy;
    p.vz = s.point.vz;
  }
}

// The sequence is the area's file; it is copied no further than the music buffer holds.
void start_music() {
  while ((at<u8>(sound_driver::kFlags) & kTransferBusy) != 0) qel_loop_poll();
  // The wave bank's block may be freed only after the wait above, because the sound driver reads
  // from it until the transfer ends.
  heap_free(cell(worldmap_wave_bank));
  sound_add_effect_bank(cell(field_audio::kSoundEffectBank));
  // The aligned size can exceed the music buffer, so it is capped before the copy; a size of zero
  // or less copies nothing.
  s32 size = cd_get_aligned_file_size(word(worldmap_music_file));
  if (size > static_cast<s32>(kMusicBufferBytes)) size = kMusicBufferBytes;
  if (size > 0) libc_memcpy(mode::kMusicBuffer, cell(worldmap_music), size);
  // The sequence is kept in the game's own cell, where leave_scene finds it to fade it out for
  // scene 15.
  word(mode::kMusicSeq) = static_cast<s32>(sound_create_seq(mode::kMusicBuffer));
  sound_play_seq(static_cast<u32>(word(mode::kMusicSeq)), kFullVolume);
}

// Runs the whole start in one call: fade out the old picture, unpack, build, stream the terrain,
// then spawn the actors. The waits on disc and sound between the steps fix their order.
void start_scene(s32 number) {
  const Scene& s = scene(number);
  worldmap_init_display();

  // Copies the shown picture to where the fade reads it. The sync lets the copy finish before the
  // fade starts drawing over the display buffers.
  move_image(0, 0, kScreenWidth, kScreenHeight, kSaveScreenX, kSaveScreenY);
  _sync();
  worldmap_fade_saved_screen(kSavedFadeFrames, 0, kSavedFadeStep,
                             s.number == kRigFlight ? kWhiten : kDarken);

  while (cd_get_pending_read_count() > kReadsBeforeAreaData) qel_loop_spin();
  // Only scene 8 takes the full unpack.
  if (s.full_unpack) {
    worldmap_unpack_area_data();
  } else {
    worldmap_unpack_scene_area_data();
  }
  worldmap_actor_alloc_slots();

  word(worldmap_screen_fade_rate) = s.fade_rate;
  word(worldmap_screen_fade_step) = s.fade_step;
  word(worldmap_menu_requested) = 0;
  word(worldmap_view_kind) = 0;
  cell(worldmap_cloud_draw_hook) = kCloudsMoveCode;
  worldmap_terrain_compute_cull_normals();
  // The terrain and area images may still be loading; they must be in memory before the two
  // uploads below.
  cd_sync_reads(0);

  // The bank's read is queued early and runs while the world is built; the second cd_sync_reads
  // below waits for it.
  if (s.sound == Sound::kBank) worldmap_read_area_sound_bank();
  if (s.sound == Sound::kWithMusic) mode_stop_music();

  place_fixed_point(s);
  worldmap_objects_build();
  worldmap_upload_area_image();
  worldmap_terrain_upload_image();
  if (s.sound == Sound::kWithMusic) worldmap_read_area_sound_files();
  worldmap_sky_init();
  if (s.billboards) worldmap_billboards_resolve_lists();
  worldmap_clouds_scatter();
  worldmap_texture_anim_create();
  worldmap_texture_anim2_create();
  worldmap_horizon_init();
  worldmap_effects_alloc_slots();

  if (s.sound != Sound::kNone) cd_sync_reads(0);
  // Scenes with music add their effect bank later, in start_music, once the wave bank's transfer
  // has ended.
  if (s.sound == Sound::kBank) sound_add_effect_bank(cell(field_audio::kSoundEffectBank));
  if (s.sound == Sound::kWithMusic) {
    // Starts a transfer that goes on while the terrain streams in; start_music waits for its end.
    word(mode::kMusicWaveBank) = static_cast<s32>(sound_load_wave_bank(cell(worldmap_wave_bank)));
  }

  // Selected after the sound reads are done and before the first streaming step.
  cd_select_directory(kDiscDirectory, 0);
  worldmap_terrain_reset_at();
  // At least one step and one vertical blank, even with nothing queued.
  s32 queued = 0;
  do {
    worldmap_stream_step();
    VSync(0);
    queued = worldmap_stream_count_queued();
    qel_loop_poll();
  } while (queued > 0);

  if (s.sound == Sound::kWithMusic) start_music();

  for (s32 i = 0; i < s.spawn_count; i++)
    worldmap_actor_spawn(s.spawns[i].start, s.spawns[i].update);

  worldmap_terrain_alloc_packets();
  worldmap_effects_alloc_quads();
  worldmap_clouds_alloc_quads();
  if (s.billboards) worldmap_billboards_alloc_quads();
  // Scene 9 keeps the timers it was entered with.
  if (s.number != kRigFlight) worldmap_encounter_reset_timers();
  if (s.number == kLookAround) worldmap_effects_start_emitters(kGroup14, 0, 0);
}

// Must be given the number its start was given, since the row decides what is freed.
void leave_scene(s32 number) {
  const Scene& s = scene(number);
  // Of the three scenes with music only scene 15 fades it here; 16 and 17 do not touch the
  // sequence.
  if (s.number == kTravelling)
    sound_set_seq_fade(static_cast<u32>(word(mode::kMusicSeq)), 0, kMusicFadeTicks);
  // The effects are stopped and the bank taken out of the driver before its block is freed, so the
  // driver is not left using released memory. Scene 8 added no bank and skips this.
  if (s.sound != Sound::kNone) {
    sound_stop_all_effects();
    sound_remove_effect_bank(cell(field_audio::kSoundEffectBank));
    heap_free(cell(field_audio::kSoundEffectBank));
  }
  worldmap_objects_free();
  if (s.billboards) worldmap_billboards_free_quads();
  worldmap_clouds_free();
  worldmap_clouds_free_quads();
  worldmap_texture_anim_free();
  worldmap_texture_anim2_free();
  worldmap_effects_free_slots();
  worldmap_effects_free_quads();
  worldmap_terrain_free_blocks();

  // From here both display buffers lack their ordering tables and packets, so nothing may draw
  // through them until they are allocated again.
  heap_free(display_buffer(0).ot);
  heap_free(display_buffer(1).ot);
  heap_free(display_buffer(0).packets);
  heap_free(display_buffer(1).packets);
  heap_free(cell(worldmap_area_data));
  worldmap_actor_free_slots();

  // Hands over to the next mode: scene 8 leaves map 17 and entry[2] = 7, for example, with the
  // camera's heading in entry[0].
  GameData& d = at<GameData>(mode::kGameData);
  d.map = s.map;
  // Scene 15 reads its word from a table by the same entry index that chose its start position, so
  // the index must not change while the scene runs.
  d.entry[2] = s.number == kTravelling
                   ? folded<u16>(entry_cell(worldmap_scene15_exit_entry_parameters, 2))
                   : s.mode_word;
  // The cast keeps the angle's 16 bits: -1024 is stored as 64512 and reads back as -1024 when
  // taken as signed.
  d.entry[0] = static_cast<u16>(at<SVECTOR>(worldmap_camera_angle).vy);
  word(worldmap_next_scene_chosen) = 1;
  // Scene 16's haze keeps its blocks to the end; given back here the heap ends as after the
  // other scenes.
  if (s.number == kHazed) worldmap_scene16_haze_free();
}

}  // namespace

extern "C" {

// Each pair below fixes one scene number for both calls, so start and leave work from the same
// row. A new scene needs its row in kScenes as well, or its pair would run as scene 8.
void worldmap_scene8_start() { start_scene(8); }
void worldmap_scene8_leave() { leave_scene(8); }
void worldmap_scene9_start() { start_scene(9); }
void worldmap_scene9_leave() { leave_scene(9); }
void worldmap_scene10_start() { start_scene(10); }
void worldmap_scene10_leave() { leave_scene(10); }
void worldmap_scene12_start() { start_scene(12); }
void worldmap_scene12_leave() { leave_scene(12); }
void worldmap_scene13_start() { start_scene(13); }
void worldmap_scene13_leave() { leave_scene(13); }
void worldmap_scene14_start() { start_scene(14); }
void worldmap_scene14_leave() { leave_scene(14); }
void worldmap_scene15_start() { start_scene(15); }
void worldmap_scene15_leave() { leave_scene(15); }
void worldmap_scene16_start() { start_scene(16); }
void worldmap_scene16_leave() { leave_scene(16); }
void worldmap_scene17_start() { start_scene(17); }
void worldmap_scene17_leave() { leave_scene(17); }
void worldmap_scene18_start() { start_scene(18); }
void worldmap_scene18_leave() { leave_scene(18); }

}  // extern "C"
