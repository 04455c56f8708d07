// The field's start-up values and fixed primitives, in the groups the map loader applies at every
// load: globals and work, the view, slots and the wide overlay strips, compass markers, texture
// windows, the dialogue windows and the closing values.
#include "dialogue/dialogue.h"
#include "dialogue/field_dialogue.h"
#include "field/draw.h"
#include "field/map_load.h"
#include "field/view/distortion.h"
#include "field/view/screen.h"
#include "runtime/runtime.h"
#include "system/gpu.h"
#include "system/pad.h"
#include "system/system.h"

namespace {

// The explicit template argument fixes how many bytes are written, whatever the type of the
// literal: store<u8> touches one byte, store<s16> two, store<s32> four. A wider T would overwrite
// the neighbouring value; a narrower one would leave old bytes behind.
template <class T>
void store(u32 address, T value) {
  at<T>(address) = value;
}

FieldWork& work() { return field::work(); }
FieldView& view() { return field::view(); }

constexpr s16 kNone16 = -1;
constexpr u16 kGrey = 128;

// A texture window of the whole page.
RECT whole_page() { return RECT{0, 0, 255, 255}; }

// Written byte by byte because the fourth byte of the colour word holds the primitive's code,
// which SetSprt has already set.
void set_color(SPRT& s, u8 r, u8 g, u8 b) {
  s.r0 = r;
  s.g0 = g;
  s.b0 = b;
}

// A sprite of the fixed primitives: grey, at (0, 0) unless moved, from its texture origin.
void build_sprite(SPRT& s, u16 clut, u8 u, u8 v, s16 w, s16 h, bool semi) {
  // Has to come before SetSemiTrans below: this call writes the primitive's code, and SetSemiTrans
  // only changes one bit of it.
  SetSprt(address_of(&s));
  set_color(s, kGrey, kGrey, kGrey);
  s.x0 = 0;
  s.y0 = 0;
  s.u0 = u;
  s.v0 = v;
  s.w = w;
  s.h = h;
  s.clut = clut;
  SetSemiTrans(address_of(&s), semi ? 1 : 0);
}

// Builds the same draw mode in two adjacent elements. A null window is passed on as address 0.
// Some callers pass a rectangle on their own stack, which is enough because SetDrawMode packs its
// contents into the primitive.
void set_mode_pair(DR_MODE* modes, u16 tpage, const RECT* window) {
  for (u32 k = 0; k < 2; ++k) {
    SetDrawMode(address_of(&modes[k]), 0, 0, tpage, window ? address_of(window) : 0);
  }
}

void field_work_defaults() {
  FieldWork& w = work();
  w.event_battle_sounds = 5;  // unk2356
  w.animation_mode = 3;
  w.tween_slot_count = 64;
  w.gear_riding_lock_override = 255;
  for (s16& e : w.emitter_descriptor) e = kNone16;
  w.panorama_depth = 1824;
  // Gives 256, 256, 256, 512, 512, 512.
  for (u32 k = 0; k < 6; ++k) w.unread_halfwords[k] = k < 3 ? 256 : 512;
  w.shared_turn_rate = 128;
  w.scale = 4096;
  for (u16& m : w.encounter_music) m = 29;
  w.battle_music = 29;
  w.camera_counter = 2;
  w.input_mask = 0xFFFF;
  // Each pass sets one component of several three-part values. The raw store at the end fills
  // three consecutive words of the work block, at offsets 0x144, 0x148 and 0x14C.
  for (u32 c = 0; c < 3; ++c) {
    w.fog_color[c] = 128;
    w.far_color[c] = 255;
    w.clear_color[c] = 0;
    w.piece_drift[c] = 0;
    w.emitter_descriptor[c] = kNone16;
    store<s32>(field::kWork + 0x144 + 4 * c, 0);  // unk21BC
  }
  w.fog_range[0] = 5600;
  w.fog_range[1] = 12300;
  w.emitter_range = 1023;
  w.text_speed = 8;

  w.layer_model_count = 0;
  w.last_sound_effect = 0;
  w.script_control[0] = w.script_control[1] = 0;
  for (s32& v : w.effect_value) v = 0;
  w.distortion_phase[0] = w.distortion_phase[1] = 0;  // unk20B0
  w.party_gear_mode = 0;
  w.preserve_nonplayer_motion = 0;
  w.distortion_active = 0;  // unk2078
  w.camera_floor_fixed = 0;
  w.party_processing_mode = 0;
  w.forced_position = 0;
  w.piece_drift_mode = 0;
  w.listener = 0;  // unk22E0
  w.effects_kept = 0;
  w.camera_actor = 0;  // unk233E
  w.jump_mode = 0;
  w.repeat_remaining = 0;
  w.gather_warp_requests = 0;  // unk2348
  w.followers_idle = 0;
  w.encounter_battle_sounds = 0;  // unk2355
  w.depth_cue_off = 0;            // unk2357
  w.dpad_table = 0;               // unk2354
  w.walk_saved_flags = 0;         // unk2350
  w.pad_2e0[0] = 0;               // unk2358
  // The old pad goes back into the new vector, so only the three angles change.
  w.sprite_angles = SVECTOR{0, 0, 0, w.sprite_angles.pad};
  w.controlled = 0;
  w.terrain_angle = 0;
  w.open_windows = 0;
  w.encounter_inhibition = 0;
  store<s32>(field::kActorsCreated, 0);  // unk2180
  w.speed_level = 0;                     // unk217C
  w.sprite_gate = 0;
  w.encounter_count = 0;   // unk229C
  w.encounter_period = 0;  // unk2298
}

void field_global_defaults() {
  store<s16>(field::kMovieRequest + field::kMovieRequestSoundBank, 255);
  store<s32>(field::kMapChangeFrames, 32);
  store<s32>(field::kMapChangeKind, 2);
  store<s32>(globals::kFieldCameraCutTimer, 4);
  store<s32>(field::kMenuRequest, 255);
  // A view field set here with the globals; field_startup_view does not touch it.
  view().scripted_scale = 4096;
  store<s16>(field::kFadedOut, 1);
  store<s32>(field::kPartySpriteLoadPending, 255);
  store<s32>(field::kMovieStopped, -1);
  store<s32>(field::kMapChangeNotRequested, -1);

  // Each address listed here is cleared with a four-byte store, so only four-byte variables belong
  // in the list. The one- and two-byte ones are cleared below, each at its own width.
  const u32 zeroed[] = {field::kModelCullMarginX,
                        field::kModelCullMarginY,
                        field::kMovieMode,
                        field::kDrawSecondOtEnabled,
                        field::kActorBlockLoading,
                        field::kDistortionBuffersAllocated,
                        field::kGroundOverrideEnabled,
                        field::kGroundOverrideHeight,
                        field::kMovieRequested,
                        field_audio::kStreamRunning,
                        field::kPlayerControlPolled,
                        field::kExitRequestPending,
                        field::kCameraTargetAtEdge,
                        field::kExitGameMode,
                        field::kSkipExitSnapshot,
                        field::kPanoramaHidden,
                        field::kNoPanoramaAfterReturn,
                        field::kDialogueOpenBlocked,
                        field::kEncounterMusicStarted,
                        field::kEncounterBattlePending,
                        field::kTransitionKind,
                        field::kTransitionFrames,
                        field::kUnreadEffectLastOwner,
                        field::kScreenBandUploadPending,
                        field::kMovieEndCount,
                        field::kMoviePresenting,
                        field::kPartyRebuilding,
                        field::kDrawBufferIndex,
                        field::kUpdateRan};
  for (u32 a : zeroed) {
    store<s32>(a, 0);
  }
  store<u8>(field::kPlayRecordStopped, 0);
  store<u16>(field::kMenuParameter, 0);
  store<s16>(field::kPlayerStuckFrames, 0);
  store<u8>(field::kEncountersEnabled, 0);
  store<u8>(field::kCharactersHidden, 0);
  store<s16>(field::kWideOverlayShown, 0);
  // Clears only the count at the head of the scroll list; the pointers after it keep their old
  // values. free_texture_scrolls goes by the count, so zero keeps it from freeing those.
  store<s16>(field::kTextureScrolls, 0);
}

}  // namespace

extern "C" {

void field_startup_globals() {
  field_draw_set_clip_areas(0, 0, 320, 224);
  pad_clear_queue();
  // With all sixteen bits set, masking with this value drops no button.
  store<u16>(globals::kFieldPadPort0AllowedMask, 0xFFFF);
  const u32 pads[] = {field::kPadPort0Held,     field::kPadPort1Held,
                      field::kPadPort0Pressed,  field::kPadUnreadPort1Pressed,
                      field::kPadPort0Repeated, field::kPadPort1Repeated};
  for (u32 a : pads) {
    store<u16>(a, 0);
  }
  field_work_defaults();
  field_global_defaults();
  SVECTOR none{0, 0, 0, 0};
  gpu_build_rotation_matrix(address_of(&none), field::kInstanceCullMatrix);
}

// Puts the camera state at its defaults, both in the geometry hardware and in FieldView. Vectors
// are rebuilt with their own pad, so that halfword or word survives.
void field_startup_view() {
  // The projection distance goes to the geometry hardware here and is stored again in v.projection
  // below. The two numbers have to agree.
  SetGeomScreen(512);
  FieldView& v = view();
  const u32 identities[] = {address_of(&v.previous_view), field::kCameraNextView,
                            address_of(&v.scaled_world), address_of(&v.world_matrix)};
  for (u32 m : identities) {
    field_matrix_set_identity(m);
  }
  v.world_angles = SVECTOR{0, 0, 0, v.world_angles.pad};
  v.anchor = SVECTOR{0, 0, 0, v.anchor.pad};
  v.scale = 0x3000;
  // Reads the angles cleared just above, so it has to follow them, and it replaces the identity
  // given to scaled_world earlier. v.scale is not passed in, so this call does not apply it.
  gpu_build_rotation_matrix(address_of(&v.world_angles), address_of(&v.scaled_world));
  // The address of the first draw block, in step with kDrawBufferIndex, which
  // field_global_defaults sets to 0.
  store<u32>(field::kCurrentDrawBlock, field::kDrawBlocks);

  v.target_a = v.target_b = 8;
  v.heading_velocity = 0x400000;
  // The heading is kept in several forms that must agree: 0x8000000 is 2048 shifted left by 16,
  // and heading_angles and heading below hold the plain 2048, half of a 4096-unit turn.
  v.heading_high = 0x8000000;
  v.heading_angles = SVECTOR{0, 2048, 0, v.heading_angles.pad};
  v.heading = 2048;
  // 0x10000000 is 4096 shifted left by 16, along y only.
  v.up = VECTOR{0, 0x10000000, 0, v.up.pad};
  v.unused_050 = VECTOR{0, 0x10000000, 0, v.unused_050.pad};
  v.elevation = 30;
  v.projection = 512;
  v.distance = 4096;
  field_matrix_set_identity(address_of(&v.orbit));
  v.orbit_angles = SVECTOR{0, 0, 0, v.orbit_angles.pad};

  for (u32 c = 0; c < 3; ++c) v.shake_amplitude[c] = v.shake_step[c] = 0;
  v.shake = 0;
  v.shake_stop = 0;
  v.flags = 0;
  v.view_angle = 0;
  v.angle = 0;
  v.heading_blocks[0] = v.heading_blocks[1] = 0;
  v.heading_steps = 0;
  // Afterwards eye and target both lie at the origin, so they give no viewing direction until one
  // of them is moved.
  VECTOR* const cleared[] = {&v.eye, &v.target, &v.shake_offset, &v.eye_goal, &v.target_goal};
  for (VECTOR* p : cleared) {
    *p = VECTOR{0, 0, 0, p->pad};
  }
  v.elevation_steps = 0;
  v.projection_steps = 0;
  v.steps = 0;
  v.mode = FieldView::kFollow;
  v.scripted = 0;
  v.target_steps = 0;
  v.eye_steps = 0;
}

void field_startup_slots() {
  field_dialogue_reset_portrait_slots();
  // Slots are six bytes apart. The first two halfwords of each become 0xFFFF, at offsets 0 and 2,
  // 6 and 8, 12 and 14; the third halfword is left alone.
  for (u32 s = 0; s < 3; ++s) {
    store<u16>(field_audio::kEmitterSlots + 6 * s, 0xFFFF);
    store<u16>(field_audio::kEmitterSlots + 6 * s + 2, 0xFFFF);
  }
  // Two parallel arrays with different strides: slot 3 has its state at byte 3 and its owner at
  // byte 6.
  for (u32 i = 0; i < field::kEffectSlots; ++i) {
    store<u8>(field::kEffectSlotStates + i, 0);
    store<s16>(field::kEffectSlotOwners + 2 * i, -1);
  }
  const RECT window = whole_page();
  // The block holds ten draw modes, two per strip, followed directly by ten sprites in the same
  // pairing. The sprite base is therefore computed from the size of ten DR_MODEs.
  DR_MODE* modes = &at<DR_MODE>(field::kWideOverlaySprites);
  SPRT* sprites = &at<SPRT>(field::kWideOverlaySprites + 10 * sizeof(DR_MODE));
  for (s32 s = 0; s < 5; ++s) {
    // The page is 8-bit, so 128 texels span 64 columns of video memory. Strip 3 reads from x 832
    // and is drawn at x 384; the five strips together cover 640 pixels.
    set_mode_pair(&modes[2 * s], GetTPage(1, 0, 640 + 64 * s, 0), &window);
    SPRT& first = sprites[2 * s];
    build_sprite(first, GetClut(0, 232), 0, 0, 128, 224, false);
    first.x0 = static_cast<s16>(128 * s);
    // Copied only after x0 is set, so both sprites of the pair share the position.
    sprites[2 * s + 1] = first;
  }
}

// Markers 21 to 24 read two tables of the field overlay whose place the field's data does not
// give; they are left as they are.
void field_startup_compass() {
  // Marker 6, for example, is built with 2 and 1: the remainder and the quotient of its index by
  // 4.
  for (s32 k = 0; k < 16; ++k) {
    field_compass_build_grid_quad(field::kCompassMarkers + sizeof(FieldMarker) * k, k % 4, k / 4,
                                  0);
  }
  // Markers 16 to 20 get equal pairs from 4, 4 up to 8, 8, with 1 as the last argument instead of
  // 0.
  for (s32 j = 0; j < 5; ++j) {
    field_compass_build_grid_quad(field::kCompassMarkers + sizeof(FieldMarker) * (16 + j), j + 4,
                                  j + 4, 1);
  }
}

// Fills sixteen windows and two banks of sixteen draw modes, so window 5 has modes 5 and 21.
// darken_grid picks a mode by byte offset, 192 per bank and 48 into it, with the draw buffer index
// as bank; the bank size and order cannot change without it.
void field_startup_texture_windows() {
  const u16 tpage = GetTPage(0, 0, 896, 256);
  for (u32 i = 0; i < 16; ++i) {
    const u32 window = field::kTextureWindows + sizeof(RECT) * i;
    // Stored before the inner loop, since SetDrawMode reads the rectangle through its address.
    at<RECT>(window) = whole_page();
    for (u32 bank = 0; bank < 2; ++bank) {
      SetDrawMode(field::kTextureWindowModes + sizeof(DR_MODE) * (16 * bank + i), 0, 0, tpage,
                  window);
    }
  }
}

// Prepares the primitives of each dialogue window, mostly by building the first of a pair and
// copying it. The window colour and the texture-window rectangles are only read here, so they must
// hold their values beforehand.
void field_startup_dialogue_windows() {
  const u8* color = &at<u8>(window::kColor);
  for (u32 k = 0; k < field_dialogue::kWindowCount; ++k) {
    DialogueWindow& w = field_dialogue::dialogue_window(k);
    w.cleared = w.busy = -1;
    w.prompt.status = w.choice.status = -1;
    w.owner = 255;
    w.speaker = 255;  // unk418
    // The cast turns 0xFFFF into -1.
    w.age = static_cast<s16>(0xFFFF);
    w.on_top = 0;  // unk412

    DialogueFrame& f = w.frame;
    set_mode_pair(f.back_modes, GetTPage(0, 2, 640, 496), nullptr);
    SetTile(address_of(&f.back[0]));
    f.back[0].r0 = color[0];
    f.back[0].g0 = color[1];
    f.back[0].b0 = color[2];
    SetSemiTrans(address_of(&f.back[0]), 1);
    // The copy follows the colour and the semi-transparency so that both tiles carry them.
    // Position and size are not set here.
    f.back[1] = f.back[0];

    const RECT& prompt_window =
        at<RECT>(field_dialogue::texture_window(field_dialogue::kPromptWindows));
    set_mode_pair(w.prompt.modes, GetTPage(0, 0, 664, 448), &prompt_window);
    build_sprite(w.prompt.sprite[0], GetClut(256, 246), 128, 192, 12, 8, false);
    w.prompt.sprite[1] = w.prompt.sprite[0];

    const RECT& cursor_window =
        at<RECT>(field_dialogue::texture_window(field_dialogue::kCursorWindows));
    set_mode_pair(w.choice.modes, GetTPage(0, 0, 648, 448), &cursor_window);
    build_sprite(w.choice.cursor[0], GetClut(256, 246), 128, 192, 8, 12, false);
    w.choice.cursor[1] = w.choice.cursor[0];

    w.prompt_delay = 2;

    // border_modes and border are indexed by copy first and piece second, so the two modes of one
    // piece are not adjacent and set_mode_pair cannot build them.
    for (u32 p = 0; p < DialogueFrame::kBorderPieces; ++p) {
      const RECT& piece = at<RECT>(field_dialogue::texture_window(p));
      const u16 tpage = GetTPage(0, 2, 640, 496);
      for (u32 b = 0; b < 2; ++b) {
        SetDrawMode(address_of(&f.border_modes[b][p]), 0, 0, tpage, address_of(&piece));
      }
      // The piece's width and height are copied into the sprite now; changing the rectangle later
      // does not resize it.
      build_sprite(f.border[0][p], GetClut(256, 244), 128, 192, piece.w, piece.h, true);
      f.border[1][p] = f.border[0][p];
    }

    const RECT page = whole_page();
    const u16 icon_page = GetTPage(1, 0, 704, 256);
    set_mode_pair(w.icon_modes, icon_page, &page);
    // Only colour, palette and page are filled in; the icon's corners and texture coordinates are
    // not set here.
    SetPolyFT4(address_of(&w.icon[0]));
    w.icon[0].r0 = w.icon[0].g0 = w.icon[0].b0 = kGrey;
    w.icon[0].clut = GetClut(0, 224);
    w.icon[0].tpage = icon_page;
    w.icon[1] = w.icon[0];

    field_dialogue::message_slot(k) = -1;
    set_mode_pair(w.modes, GetTPage(0, 0, 768, 256), &page);
  }
}

void field_startup_closing() {
  FieldWork& w = work();
  field_matrix_set_rotation(address_of(&w.layer_color_matrix), 2048, 0, 0, 2048, 2048);  // unk223C
  field_matrix_set_rotation(address_of(&w.layer_light_matrix), 504, -4033, -504, 0, 0);  // unk221C
  for (u8& c : w.layer_back_color) c = 30;                                               // unk225C

  // Eight halfwords, all 0 except the third, at offset 4, which is 320.
  for (u32 k = 0; k < 8; ++k)
    store<s16>(field::kPanoramaParameters + 2 * k, k == 2 ? 320 : 0);  // unk80
  store<s32>(field::kPanoramaParameters + 0x10, 0);                    // unk90
  store<s32>(field::kPanoramaParameters + 0x14, 0);                    // unk94
  store<s32>(field::kPanoramaParameters + 0x18, 4096);                 // unk98
  // Three groups of three bytes, at 0x20, 0x24 and 0x28; the fourth byte of each group is not
  // written. Only the byte at 0x2A is nonzero, 32.
  for (u32 k = 0; k < 3; ++k) {
    store<u8>(field::kPanoramaParameters + 0x20 + k, 0);                // unkA0
    store<u8>(field::kPanoramaParameters + 0x24 + k, 0);                // unkA4
    store<u8>(field::kPanoramaParameters + 0x28 + k, k == 2 ? 32 : 0);  // unkA8
  }
  store<s16>(field::kPanoramaParameters + 0x2C, 0);  // unkAC
  store<s16>(field::kPanoramaParameters + 0x2E, 0);  // unkAE
  store<s16>(field::kPanoramaParameters + 0x30, 0);  // unkB0
  // field_teardown frees the panorama only when this halfword is nonzero. Clearing it after a
  // panorama has been set up would make the teardown skip that free.
  store<s16>(field::kPanoramaParameters + 0x32, 0);  // enabled
  store<s32>(field::kEventRunsPerFrame, 0);
}

}  // extern "C"
