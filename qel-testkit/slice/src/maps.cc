#include "maps.h"

#include <array>
#include <optional>
#include <utility>

#include "qel_core/game_globals.h"
#include "qel_testkit/field/event_package.h"
#include "qel_testkit/field/map_bundle.h"
#include "qel_testkit/field/map_description.h"
#include "qel_testkit/field/party_sprites.h"
#include "qel_testkit/field/script_assembler.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/slice/scenery.h"
#include "qel_testkit/slice/slice_disc.h"

namespace qel_testkit::slice {
namespace {

namespace kit = qel_testkit::field;
namespace models = qel_testkit::models;
using O = kit::Operand;
using s16 = std::int16_t;
using u16 = std::uint16_t;

constexpr u16 kFloorPage = 0x10C;  // 16-bit texels, page x 768, y 0
constexpr u16 kFloorX = 768, kFloorY = 0;
constexpr s16 kHalf = 384;  // the floor runs from -384 to 384 on x and z
constexpr s16 kCell = 64;
constexpr std::int32_t kCells = 2 * kHalf / kCell;

// A map's way in: the leader's spot, the camera's direction and the leader's (eighths).
struct Entrance {
  std::int32_t x, z;
  std::uint8_t camera, facing;
};

// Portrait image k of the talker: 64 x 64 eight-bit pixels, a face of the kit's own drawing
// (a fringe of hair, two eyes, a mouth that opens in image 1) with its palette.
kit::TimImage portrait(std::uint32_t k) {
  kit::TimImage t;
  t.mode = 1;
  t.width = 32;  // words: 64 eight-bit pixels
  t.height = 64;
  std::vector<std::uint8_t> pixels(64 * 64, 0);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const int dx = x - 32, dy = y - 34;
      std::uint8_t c = 0;
      if (dx * dx * 100 + dy * dy * 64 < 24 * 24 * 100) c = 1;
      if (c == 1 && y < 20) c = 2;
      if ((y >= 28 && y < 33) && ((x >= 20 && x < 26) || (x >= 38 && x < 44))) c = 3;
      const int mouth = k == 0 ? 2 : 5;
      if (y >= 46 && y < 46 + mouth && x >= 26 && x < 38) c = 4;
      pixels[static_cast<std::size_t>(64 * y + x)] = c;
    }
  }
  for (std::size_t i = 0; i < pixels.size(); i += 2) {
    t.pixels.push_back(static_cast<u16>(pixels[i] | pixels[i + 1] << 8));
  }
  kit::TimImage::Palette p;
  p.width = 256;
  p.height = 1;
  p.colors.assign(256, 0);
  const u16 colours[5] = {rgb15(4, 6, 14), rgb15(30, 24, 18), rgb15(12, 7, 3), rgb15(2, 2, 6),
                          rgb15(22, 6, 6)};
  for (u16 i = 0; i < 5; ++i) p.colors[i] = colours[i];
  t.palette = std::move(p);
  return t;
}

Bytes le16(std::initializer_list<std::int32_t> values) {
  Bytes b;
  for (const std::int32_t v : values) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return b;
}

Bytes group_of(const models::Model& m) { return models::build_group({&m, 1}).bytes; }

kit::BundleDescriptor placed(std::uint16_t flags, std::int32_t x, std::int32_t z,
                             std::uint16_t group = 0) {
  return {.flags = flags,
          .position = {static_cast<std::uint16_t>(x), 0, static_cast<std::uint16_t>(z)},
          .group = group};
}

// The message windows' sheet, 144 x 48 four-bit texels at u 0, v 192 of the page at (640, 256):
// at v 224 the actors' ground shadow (16 x 16), which the field draws subtracted from the floor;
// right of it the eight border pieces (16 x 16 each) in its first rows, the choice cursor's five
// frames (8 x 16) below them and the page marker's five (16 x 8) below those, where the texture
// windows pick them. Its four palette rows go to line 243 (the shadow's), 244 (the border's), 245
// and 246 (the cursor's and the marker's).
constexpr std::int32_t kSheetLeft = 0, kSheetV = 192, kSheetWidth = 144, kSheetHeight = 48;
constexpr std::int32_t kSheetU = 16, kShadowU = 0, kShadowV = 224, kShadowSide = 16;
constexpr std::int32_t kCursorRow = kSheetV + 16, kMarkerRow = kSheetV + 32;
constexpr std::int32_t kBob[5] = {0, 1, 2, 1, 0};

// How far a border piece's texel lies outside the window's inside on one axis: the piece's
// inside starts at texel 8 (a left or top piece), ends at texel 7 (a right or bottom piece),
// or spans the whole piece (an edge running along this axis).
enum class Side { kBefore, kAfter, kAlong };
std::int32_t outside(Side side, std::int32_t t) {
  switch (side) {
    case Side::kBefore:
      return t < 8 ? 8 - t : 0;
    case Side::kAfter:
      return t >= 8 ? t - 7 : 0;
    case Side::kAlong:
      return 0;
  }
  return 0;
}

// Colour index of a border texel: a dark line, a light one and a mid one, from the outside in,
// rounded at the corners; 0 (clear) elsewhere.
std::uint8_t border_texel(Side across, Side down, std::int32_t u, std::int32_t v) {
  const std::int32_t ox = outside(across, u), oy = outside(down, v);
  std::int32_t d = ox == 0 ? oy : oy == 0 ? ox : 0;
  if (ox != 0 && oy != 0) {
    const std::int32_t s =
        ox * ox + oy * oy;  // the rounded distance: the least d with d*d >= s - d
    while (d * d + d < s) ++d;
  }
  constexpr std::uint8_t kRing[4] = {0, 2, 1, 3};
  return d >= 1 && d <= 3 ? kRing[d] : 0;
}

kit::TimImage window_sheet() {
  std::vector<std::uint8_t> texels(kSheetWidth * kSheetHeight, 0);
  const auto set = [&](std::int32_t u, std::int32_t v, std::uint8_t c) {
    texels[static_cast<std::size_t>(kSheetWidth * (v - kSheetV) + (u - kSheetLeft))] = c;
  };
  // Pieces: top-left, right edge, top-right, left edge, bottom-left, top edge, bottom-right,
  // bottom edge.
  constexpr Side kAcross[8] = {Side::kBefore, Side::kAfter, Side::kAfter, Side::kBefore,
                               Side::kBefore, Side::kAlong, Side::kAfter, Side::kAlong};
  constexpr Side kDown[8] = {Side::kBefore, Side::kAlong,  Side::kBefore, Side::kAlong,
                             Side::kAfter,  Side::kBefore, Side::kAfter,  Side::kAfter};
  for (std::int32_t k = 0; k < 8; ++k) {
    for (std::int32_t v = 0; v < 16; ++v) {
      for (std::int32_t u = 0; u < 16; ++u) {
        set(kSheetU + 16 * k + u, kSheetV + v, border_texel(kAcross[k], kDown[k], u, v));
      }
    }
  }
  // The cursor, an arrow pointing right, and the marker, one pointing down, each bobbing over
  // its five frames; outlined in index 3, filled in 1 with a shade of 2.
  for (std::int32_t f = 0; f < 5; ++f) {
    for (std::int32_t x = 0; x < 5; ++x) {
      for (std::int32_t y = 1 + x; y <= 10 - x; ++y) {
        const bool rim = x == 0 || y == 1 + x || y == 10 - x;
        set(kSheetU + 8 * f + x + kBob[f], kCursorRow + y, rim ? 3 : y > 5 ? 2 : 1);
      }
    }
    for (std::int32_t y = 0; y < 5; ++y) {
      for (std::int32_t x = 1 + y; x <= 10 - y; ++x) {
        const bool rim = y == 0 || x == 1 + y || x == 10 - y;
        set(kSheetU + 16 * f + x, kMarkerRow + y + kBob[f], rim ? 3 : x > 5 ? 2 : 1);
      }
    }
  }
  // The shadow: a round blot, darkest in its middle (indices 1 to 3, lightest to darkest).
  for (std::int32_t v = 0; v < kShadowSide; ++v) {
    for (std::int32_t u = 0; u < kShadowSide; ++u) {
      const std::int32_t dx = 2 * u + 1 - kShadowSide, dy = 2 * v + 1 - kShadowSide;
      const std::int32_t r = dx * dx + dy * dy, full = kShadowSide * kShadowSide;
      const std::uint8_t c = r < full / 4 ? 3 : r < full / 2 ? 2 : r < full * 4 / 5 ? 1 : 0;
      set(kShadowU + u, kShadowV + v, c);
    }
  }
  kit::TimImage t;
  t.mode = 0;
  t.width = kSheetWidth / 4;
  t.height = kSheetHeight;
  for (std::size_t i = 0; i < texels.size(); i += 4) {
    t.pixels.push_back(static_cast<u16>(texels[i] | texels[i + 1] << 4 | texels[i + 2] << 8 |
                                        texels[i + 3] << 12));
  }
  kit::TimImage::Palette p;
  p.width = 16;
  p.height = 4;
  p.colors.assign(64, 0);
  const u16 shadow[4] = {0, rgb15(4, 4, 3), rgb15(7, 7, 6), rgb15(10, 10, 9)};
  const u16 border[4] = {0, rgb15(28, 28, 31), rgb15(14, 16, 24), rgb15(3, 3, 8)};
  const u16 pointer[4] = {0, rgb15(31, 29, 16), rgb15(24, 18, 6), rgb15(6, 4, 2)};
  for (std::size_t i = 0; i < 4; ++i) {
    p.colors[i] = shadow[i];
    p.colors[16 + i] = p.colors[32 + i] = border[i];
    p.colors[48 + i] = pointer[i];
  }
  t.palette = std::move(p);
  return t;
}

// File 167: a count, then offsets of eight TIM images, the first seven each a 16 x 4 block of
// one colour, the last the message windows' sheet.
Bytes text_images() {
  std::vector<Bytes> tims;
  for (u16 i = 0; i < 7; ++i) {
    kit::TimImage t;
    t.mode = 2;
    t.width = 16;
    t.height = 4;
    t.pixels.assign(16 * 4, static_cast<u16>(0x0421 * (i + 1)));
    tims.push_back(kit::tim_bytes(t));
  }
  tims.push_back(kit::tim_bytes(window_sheet()));
  return kit::offset_table_section(tims);
}

std::array<kit::BundleLight, 3> lights() {
  return {{{{0, 4096, 0}, {128, 128, 128}},
           {{4096, 0, 0}, {64, 64, 64}},
           {{0, 0, 4096}, {32, 32, 32}}}};
}

// A map's scripts: each actor's four entries (set-up, main, talk, touch) at labels of the
// assembler, "none" for those it leaves out.
struct Entries {
  std::string setup = "none", main = "none", talk = "none", touch = "none";
};

std::expected<Bytes, std::string> package(kit::ScriptAssembler& a,
                                          const std::vector<Entries>& actors) {
  auto code = a.assemble();
  if (!code) return std::unexpected(code.error());
  kit::EventPackageBuilder p(static_cast<std::uint32_t>(actors.size()));
  for (std::uint32_t i = 0; i < actors.size(); ++i) {
    const std::string* labels[4] = {&actors[i].setup, &actors[i].main, &actors[i].talk,
                                    &actors[i].touch};
    for (std::uint32_t e = 0; e < 4; ++e) {
      auto pc = a.pc_of(*labels[e]);
      if (!pc) return std::unexpected(pc.error());
      p.entry(i, e, *pc);
    }
  }
  p.code(std::move(*code));
  return p.build();
}

// The party on a map: the leader (actor 0) under the player's control with the track chosen,
// the other two members following it; and an entrance table first, whose entrance n (game
// variable 1) places the leader.
void party(kit::ScriptAssembler& a, std::optional<std::uint32_t> track,
           const std::vector<Entrance>& entrances, std::vector<Entries>& actors) {
  Bytes table = {255};
  for (const Entrance& e : entrances) {
    for (const std::int32_t v : {e.x, e.z}) {
      table.push_back(static_cast<std::uint8_t>(v));
      table.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    table.insert(table.end(), {0, e.camera, e.facing});
  }
  a.raw(table);
  a.label("none").op("field_event_return");
  a.label("setup0");
  // The view follows the leader over the whole floor.
  a.op("field_event_set_camera_bounds",
       {O::half(-kHalf), O::half(kHalf), O::half(2 * kHalf), O::half(2 * kHalf)});
  if (track)
    a.op("field_event_select_music_keep", {O::immediate(static_cast<std::int32_t>(*track))});
  a.op("field_event_become_party_character", {O::immediate(253)});
  a.op("field_event_return");
  a.label("control").op("field_event_loop_player_control");
  actors.push_back({"setup0", "control"});
  for (const std::int32_t member : {1, 2}) {
    const std::string setup = "member" + std::to_string(member);
    a.label(setup).op("field_event_become_party_character", {O::immediate(member)});
    a.op("field_event_return");
    actors.push_back({setup, "control"});
  }
}

// An actor that shows the sprite of its slot (and the portrait of a character), stands solid
// and as tall as its figure, and waits.
void standing(kit::ScriptAssembler& a, const std::string& name, std::int32_t slot,
              std::int32_t character = -1) {
  a.label(name + "_setup").op("field_event_set_sprite", {O::immediate(slot)});
  if (character >= 0) a.op("field_event_set_character", {O::immediate(character)});
  a.op("field_event_set_actor_flags", {O::immediate(0x08)});
  a.op("field_event_return");
  a.label(name + "_main")
      .op("field_event_set_extents", {O::byte(8), O::byte(8), O::byte(24), O::byte(8)});
  a.label(name + "_wait").op("field_event_wait_countdown", {O::immediate(30)});
  a.op("field_event_jump", {O::label(name + "_wait")});
}

void say(kit::ScriptAssembler& a, std::int32_t message) {
  a.op("field_event_message", {O::half(message), O::byte(0)});
  a.op("field_event_wait_dialogue");
}

// The first map: the party, the talker (its two pages, then a yes or no whose yes sets the
// game flag), the wanderer inside its bounds and the door to the second map.
std::expected<Bytes, std::string> first_map_scripts(const kit::FieldOverlay& o,
                                                    bool title_load_menu) {
  kit::ScriptAssembler a(o);
  std::vector<Entries> actors;
  party(a, kFirstSong, {{0, 0, 4, 2}, {0, -250, 4, 2}}, actors);
  standing(a, "talker", kTalkerSlot, kTalkerCharacter);
  a.label("talk");
  say(a, 0);
  a.op("field_event_message", {O::half(1), O::byte(0)});
  a.op("field_event_start_choice", {O::byte(0x12)});
  a.op("field_event_wait_dialogue");
  a.op("field_event_branch_if_false",
       {O::variable(kChoiceVariable), O::half(1), O::byte(0x40), O::label("declined")});
  a.op("field_event_set_game_flag", {O::byte(kHelpFlag), O::byte(0)});
  say(a, 2);
  a.op("field_event_return");
  a.label("declined");
  say(a, 3);
  a.op("field_event_return");
  actors.push_back({"talker_setup", "talker_main", "talk"});
  // The wanderer turns an eighth every so often inside its bounds, humming: its sound follows
  // it, louder as the leader comes near. The hum uses the song's instrument, so it starts once
  // the song's wave bank has streamed in (an effect started before then keeps the first listed
  // bank's instrument).
  a.label("wanderer_setup").op("field_event_set_sprite", {O::immediate(kWandererSlot)});
  a.op("field_event_return");
  a.label("wanderer_main");
  if (title_load_menu) {
    // The title screen's load menu as the map opens; a loaded game goes on from the game data
    // the save kept (its map, its party): on the world map when it was saved there, else in a
    // field started anew.
    a.op("field_event_open_menu2");
    a.op("field_event_wait_menus_done");
    a.op("field_event_branch_if_false", {O::variable(kMenuResultVariable), O::half(kLoadedResult),
                                         O::byte(0x40), O::label("hum")});
    a.op("field_event_branch_unless_game_flag", {O::byte(kOnWorldmapFlag), O::label("field")});
    a.op("field_event_end_field_mode", {O::immediate(static_cast<std::int32_t>(kWorldmapMode))});
    a.op("field_event_jump", {O::label("hum")});
    a.label("field");
    a.op("field_event_end_field_mode", {O::immediate(static_cast<std::int32_t>(kFieldMode))});
  }
  a.label("hum").op("field_event_wait_countdown", {O::immediate(kHumDelay)});
  a.op("field_event_set_sound_emitter", {O::immediate(kHumEffect), O::immediate(kHumVolume)});
  std::vector<O> corners;
  for (const std::int32_t v : {-300, 60, -300, 300, -80, 300, -80, 60})
    corners.push_back(O::selected_immediate(v));
  corners.push_back(O::flag_byte());
  a.op("field_event_set_boundary", corners);
  a.label("wander").op("field_event_wander");
  a.op("field_event_jump", {O::label("wander")});
  actors.push_back({"wanderer_setup", "wanderer_main"});
  // The door: touching it leaves for the second map's first entrance.
  standing(a, "door", kDoorSlot);
  a.label("leave").op(
      "field_event_change_map_transition",
      {O::immediate(kSecondMap), O::immediate(0), O::immediate(0), O::immediate(8)});
  a.op("field_event_return");
  actors.push_back({"door_setup", "door_main", "none", "leave"});
  return package(a, actors);
}

// The second map: the party at the door it came through, the keeper whose words follow the
// game flag, and the way back.
std::expected<Bytes, std::string> second_map_scripts(const kit::FieldOverlay& o) {
  kit::ScriptAssembler a(o);
  std::vector<Entries> actors;
  party(a, kSecondSong,
        {{240, 0, 4, 6}, {kReturnX, kReturnZ, 4, 2}, {kStewardEntranceX, kStewardEntranceZ, 4, 6}},
        actors);
  standing(a, "keeper", kKeeperSlot);
  // To a party that has helped, the keeper calls up the wisp: a scripted battle of the encounter
  // set's first formation, which starts with the shatter transition (battle kind 1).
  a.label("keeper_talk");
  a.op("field_event_branch_unless_game_flag", {O::byte(kHelpFlag), O::label("stranger")});
  say(a, 0);
  a.op("field_event_set_battle_sounds", {O::byte(1), O::immediate(kBattleKind)});
  a.op("field_event_request_battle", {O::immediate(0)});
  a.op("field_event_return");
  a.label("stranger");
  say(a, 1);
  a.op("field_event_return");
  actors.push_back({"keeper_setup", "keeper_main", "keeper_talk"});
  standing(a, "exit", kDoorSlot);
  a.label("back").op("field_event_change_map_transition",
                     {O::immediate(kFirstMap), O::immediate(1), O::immediate(0), O::immediate(8)});
  a.op("field_event_return");
  actors.push_back({"exit_setup", "exit_main", "none", "back"});
  // The gate, which the party walks into: touching it leaves for the world map's free-roaming
  // mode 1 at the arrival entry whose spot faces the walk (the exit writes the heading turned by
  // half a turn).
  a.label("gate_setup").op("field_event_set_sprite", {O::immediate(kDoorSlot)});
  a.op("field_event_set_flag_bits", {O::byte(0), O::half(0x80)});  // no solid contact
  a.op("field_event_clear_game_flag", {O::byte(kOnWorldmapFlag), O::byte(0)});
  a.op("field_event_return");
  a.label("gate_main")
      .op("field_event_set_extents", {O::byte(8), O::byte(8), O::byte(24), O::byte(8)});
  a.label("gate_wait").op("field_event_wait_countdown", {O::immediate(30)});
  a.op("field_event_jump", {O::label("gate_wait")});
  a.label("out").op("field_event_set_game_flag", {O::byte(kOnWorldmapFlag), O::byte(0)});
  a.op("field_event_change_map",
       {O::selected_immediate(kWorldmapMap), O::selected_immediate(kArrivalEntry),
        O::selected_immediate(kArrivalHeading ^ 0x800), O::selected_immediate(1), O::flag_byte()});
  a.op("field_event_return");
  actors.push_back({"gate_setup", "gate_main", "none", "out"});
  // The shopkeeper, whose words open the item shop with the kit's first shop.
  standing(a, "shopkeeper", kTalkerSlot);
  a.label("shop").op("field_event_open_menu4", {O::immediate(kShop)});
  a.op("field_event_return");
  actors.push_back({"shopkeeper_setup", "shopkeeper_main", "shop"});
  // The steward: its words open the member change, from which the party comes back to the map
  // at the steward; the map's steward then opens the fourth member's name entry, once, and from
  // then on its words open the gear shop.
  a.label("steward_setup").op("field_event_set_sprite", {O::immediate(kWandererSlot)});
  a.op("field_event_set_actor_flags", {O::immediate(0x08)});
  a.op("field_event_return");
  a.label("steward_main")
      .op("field_event_set_extents", {O::byte(8), O::byte(8), O::byte(24), O::byte(8)});
  a.label("steward_wait").op("field_event_wait_countdown", {O::immediate(30)});
  a.op("field_event_branch_unless_game_flag",
       {O::byte(kMembersCalledFlag), O::label("steward_wait")});
  a.op("field_event_clear_game_flag", {O::byte(kMembersCalledFlag), O::byte(0)});
  a.op("field_event_open_menu3", {O::immediate(kReserveMember)});
  a.op("field_event_set_game_flag", {O::byte(kNamedFlag), O::byte(0)});
  a.op("field_event_jump", {O::label("steward_wait")});
  a.label("steward_talk")
      .op("field_event_branch_unless_game_flag", {O::byte(kNamedFlag), O::label("members")});
  a.op("field_event_set_game_flag", {O::byte(kArenaOpenFlag), O::byte(0)});
  a.op("field_event_open_menu5", {O::immediate(kGearShop)});
  a.op("field_event_return");
  a.label("members").op("field_event_set_game_flag", {O::byte(kMembersCalledFlag), O::byte(0)});
  a.op("field_event_open_menu1", {O::immediate(kStewardEntrance)});
  a.op("field_event_return");
  actors.push_back({"steward_setup", "steward_main", "steward_talk"});
  // The arena host: no figure and no contact until the gear shop has opened; then its words
  // enter the arena, the field waiting on the arena's task, and keep the bout's outcome.
  a.label("host_setup").op("field_event_set_flag_bits", {O::byte(0), O::half(0x80)});
  a.op("field_event_return");
  a.label("host_main").op("field_event_wait_countdown", {O::immediate(30)});
  a.op("field_event_branch_unless_game_flag", {O::byte(kArenaOpenFlag), O::label("host_main")});
  a.op("field_event_set_sprite", {O::immediate(kKeeperSlot)});
  a.op("field_event_set_actor_flags", {O::immediate(0x08)});
  a.op("field_event_set_flag_bits", {O::byte(4), O::half(0x80)});  // contact again
  a.op("field_event_set_extents", {O::byte(8), O::byte(8), O::byte(24), O::byte(8)});
  a.label("host_wait").op("field_event_wait_countdown", {O::immediate(30)});
  a.op("field_event_jump", {O::label("host_wait")});
  a.label("host_talk")
      .op("field_event_open_menu_task",
          {O::immediate(0), O::immediate(0), O::immediate(kBoutFirstModel),
           O::immediate(kBoutSecondModel), O::immediate(kBoutRounds), O::immediate(kBoutLevel)});
  // The command leaves the script running this frame: the wait lets the arena run first.
  a.op("field_event_wait_countdown", {O::immediate(1)});
  a.op("field_event_store_bout_outcome", {O::variable(kBoutOutcomeVariable)});
  a.op("field_event_return");
  actors.push_back({"host_setup", "host_main", "host_talk"});
  return package(a, actors);
}

std::array<kit::BundleSlot, 32> slots() {
  std::array<kit::BundleSlot, 32> s{};
  for (std::uint32_t k = 0; k < 4; ++k)
    s[k] = {.x = static_cast<std::uint16_t>(512 + 16 * k), .y = 384};
  return s;
}

// The map's walk mesh: the floor's cells on the ground and a raised stage of its own layer.
kit::WalkMesh mesh() {
  kit::WalkMesh m(2);
  m.grid(0, static_cast<s16>(-kHalf), static_cast<s16>(-kHalf), kCell, kCells, kCells);
  m.grid(1, 128, -320, kCell, 4, 2, -60);
  return m;
}

std::expected<kit::MapContents, std::string> map_of(
    std::expected<Bytes, std::string> events, std::vector<kit::Message> messages,
    std::vector<kit::BundleDescriptor> descriptors) {
  if (!events) return std::unexpected(events.error());
  kit::MapContents m;
  m.slots = slots();
  m.walk_mesh = mesh();
  m.event_package = std::move(*events);
  m.encounter_set = Bytes(512, 0);
  auto table = kit::message_table(messages);
  if (!table) return std::unexpected(table.error());
  m.message_table = std::move(*table);
  m.lights = lights();
  m.back_color = {24, 40, 56};
  m.geometry_groups = {
      group_of(floor_model(kHalf, kCell, kFloorPage)),
      group_of(block_model(
          256, 128, 60,
          {{{150, 110, 70}, {120, 90, 60}, {140, 100, 60}, {130, 95, 65}, {170, 140, 90}}})),
      group_of(block_model(
          40, 40, 120,
          {{{200, 60, 40}, {40, 60, 200}, {200, 180, 40}, {60, 180, 90}, {220, 220, 220}}}))};
  m.sprite_sets = {figure_sprite(kActorBodies[0]), figure_sprite(kActorBodies[1]),
                   figure_sprite(kActorBodies[2]), figure_sprite(kActorBodies[3])};
  m.descriptors = std::move(descriptors);
  return m;
}

// A map's image file, which the field streams into video memory as the map loads and again
// when the menu has closed: the floor's texture in the map's colours (light, dark, seam).
std::expected<Bytes, std::string> map_image(std::array<u16, 3> floor) {
  kit::TimImage t = floor_texture(kFloorX, kFloorY, floor[0], floor[1], floor[2]);
  return kit::streamed_image({{t.x, t.y, t.width, t.height, std::move(t.pixels)}});
}

kit::Message message(std::uint8_t width, std::uint8_t lines, std::string_view text) {
  return {width, lines, Bytes(text.begin(), text.end())};
}

std::expected<kit::MapContents, std::string> first_map(const kit::FieldOverlay& o,
                                                       bool title_load_menu) {
  constexpr std::uint16_t kActor = 576;
  return map_of(first_map_scripts(o, title_load_menu),
                // The first message's window is wide enough that its longest line and the page
                // marker after it end left of the portrait.
                {message(40, 2, "WELCOME, FRIEND.\1THE WIND IS WARM.\2BUT OUR WELL\1HAS RUN DRY."),
                 // The answers stand three letters in, right of the choice cursor's column; the
                 // question is short, so that the choice opens when the route expects it.
                 message(28, 3, "HELP US?\1   YES\1   NO"), message(28, 1, "THANK YOU!"),
                 message(28, 1, "MAYBE LATER.")},
                {placed(kActor, 0, 0), placed(kActor, -40, -40), placed(kActor, 40, -40),
                 placed(kActor, kTalkerX, kTalkerZ), placed(kActor, -200, 180),
                 placed(kActor, kDoorX, kDoorZ), placed(0, 0, 0, 0), placed(0, 256, -256, 1),
                 placed(0, -220, -200, 2), placed(0, 100, 280, 2)});
}

std::expected<kit::MapContents, std::string> second_map(const kit::FieldOverlay& o,
                                                        const Bytes& encounters) {
  constexpr std::uint16_t kActor = 576;
  auto map = map_of(second_map_scripts(o),
                    // No portrait widens the keeper's window: its width (two units a letter) holds
                    // the longest line whole. The welcome comes two letters a frame (code 15 1 2),
                    // so that it stands whole before the route's Cross closes it.
                    {message(34, 2, "\x0f\x01\x02YOU HELP THE\1SQUARE. WELCOME!"),
                     message(34, 1, "WHO ARE YOU?")},
                    {placed(kActor, 240, 0), placed(kActor, 200, -40), placed(kActor, 200, 40),
                     placed(kActor, kKeeperX, kKeeperZ), placed(kActor, kExitX, kExitZ),
                     placed(kActor, kGateX, kGateZ), placed(kActor, kShopkeeperX, kShopkeeperZ),
                     placed(kActor, kStewardX, kStewardZ), placed(kActor, kArenaHostX, kArenaHostZ),
                     placed(0, 0, 0, 0), placed(0, -256, 256, 1), placed(0, -160, -160, 2)});
  if (map) map->encounter_set = encounters;
  return map;
}

// A map of no actors of its own, given the party at its origin, whose last member calls the
// battle: after a wait with the party in view, it asks for the encounter set's first formation,
// with the shatter transition, and then follows the leader as the others do, so that the field
// resumes after the battle with the party free.
std::expected<Bytes, std::string> party_and_caller(const kit::FieldOverlay& o) {
  kit::ScriptAssembler a(o);
  std::vector<Entries> actors;
  party(a, std::nullopt, {{0, 0, 4, 2}}, actors);
  a.label("caller").op("field_event_wait_countdown", {O::immediate(kCallerDelay)});
  a.op("field_event_set_battle_sounds", {O::byte(1), O::immediate(kBattleKind)});
  a.op("field_event_request_battle", {O::immediate(0)});
  a.op("field_event_jump", {O::label("control")});
  actors.back().main = "caller";
  return package(a, actors);
}

}  // namespace

std::expected<kit::MapContents, std::string> called_battle_map(const kit::FieldOverlay& overlay,
                                                               kit::MapContents map,
                                                               const Bytes& encounters) {
  map.encounter_set = encounters;
  // The package's actor count is its word before the entries.
  const Bytes& own = map.event_package;
  constexpr std::size_t kCount = kit::EventPackageBuilder::kEntries - 4;
  const bool has_actors = own.size() >= kCount + 4 &&
                          (own[kCount] | own[kCount + 1] | own[kCount + 2] | own[kCount + 3]) != 0;
  if (has_actors) return map;
  auto events = party_and_caller(overlay);
  if (!events) return std::unexpected(events.error());
  map.event_package = std::move(*events);
  constexpr std::uint16_t kActor = 576;
  const std::vector<kit::BundleDescriptor> actors = {placed(kActor, 0, 0), placed(kActor, -40, -40),
                                                     placed(kActor, 40, -40)};
  map.descriptors.insert(map.descriptors.begin(), actors.begin(), actors.end());
  return map;
}

std::vector<std::pair<std::uint32_t, Bytes>> dialogue_tables() {
  constexpr std::uint32_t kTextureWindows = game_globals::field_dialogue_texture_windows;
  constexpr std::uint32_t kTextVramPlaces = game_globals::field_dialogue_text_vram_places;
  constexpr std::uint32_t kPortraitFiles = game_globals::field_dialogue_portrait_files;
  constexpr std::uint32_t kPortraitPlaces = game_globals::field_dialogue_portrait_places;
  constexpr std::uint32_t kPortraitUvOrigins = game_globals::field_dialogue_portrait_uv_origins;
  std::vector<std::pair<std::uint32_t, Bytes>> data;
  Bytes windows;
  // The sheet's border pieces, cursor frames and marker frames; the last entry is not used.
  for (std::int32_t k = 0; k < 8; ++k) {
    const Bytes r = le16({kSheetU + 16 * k, kSheetV, 16, 16});
    windows.insert(windows.end(), r.begin(), r.end());
  }
  for (std::int32_t f = 0; f < 5; ++f) {
    const Bytes r = le16({kSheetU + 8 * f, kCursorRow, 8, 16});
    windows.insert(windows.end(), r.begin(), r.end());
  }
  for (std::int32_t f = 0; f < 6; ++f) {
    const Bytes r = le16({kSheetU + 16 * (f % 5), kMarkerRow, 16, 8});
    windows.insert(windows.end(), r.begin(), r.end());
  }
  data.emplace_back(kTextureWindows, windows);
  data.emplace_back(kTextVramPlaces, le16({768, 256, 768, 320, 768, 384, 768, 448}));
  data.emplace_back(kPortraitFiles + 2 * kTalkerCharacter,
                    Bytes{static_cast<std::uint8_t>(kPortraitFile - 70),
                          static_cast<std::uint8_t>(kPortraitFile + 1 - 70)});
  // Portrait image i (slot s's side k is image 2s + k) in the portrait page at x 704, two a row,
  // its palette on line 224 + i.
  Bytes places, origins;
  for (std::int32_t i = 0; i < 8; ++i) {
    const Bytes one = le16({704 + 32 * (i % 2), 256 + 64 * (i / 2), 0, 224 + i});
    places.insert(places.end(), one.begin(), one.end());
    const Bytes uv = le16({64 * (i % 2), 64 * (i / 2)});
    origins.insert(origins.end(), uv.begin(), uv.end());
  }
  data.emplace_back(kPortraitPlaces, places);
  data.emplace_back(kPortraitUvOrigins, origins);
  return data;
}

std::expected<std::vector<Bytes>, std::string> field_directory(const kit::FieldOverlay& overlay,
                                                               const Bytes& encounters,
                                                               bool title_load_menu) {
  std::vector<Bytes> files(kit::map_image_file(kSecondMap));
  files[kit::kTextImagesFile - 1] = text_images();
  // The party's sprite files: the three members' figures, and the sprite of no gear.
  for (std::uint32_t c = 0; c < kMemberBodies.size(); ++c) {
    files[kit::character_sprite_file(c) - 1] = lzss::pack(figure_sprite(kMemberBodies[c]));
  }
  files[kit::character_sprite_file(kReserveMember) - 1] = lzss::pack(figure_sprite(kReserveBody));
  files[kit::gear_sprite_file(kit::kNoGear) - 1] = lzss::pack(figure_sprite(rgb15(16, 16, 16)));
  for (const auto& [number, made] : {std::pair{kFirstMap, first_map(overlay, title_load_menu)},
                                     std::pair{kSecondMap, second_map(overlay, encounters)}}) {
    if (!made) return std::unexpected(made.error());
    auto bundle = kit::map_bundle(*made);
    if (!bundle) return std::unexpected(bundle.error());
    files[kit::bundle_file(number) - 1] = std::move(*bundle);
  }
  for (std::uint32_t k = 0; k < 2; ++k) {
    files[kPortraitFile + k - 1] = kit::tim_bytes(portrait(k));
  }
  for (const auto& [number, floor] :
       {std::pair{kFirstMap, kFloorTones[0]}, std::pair{kSecondMap, kFloorTones[1]}}) {
    auto image = map_image(floor);
    if (!image) return std::unexpected(image.error());
    files[kit::map_image_file(number) - 1] = std::move(*image);
  }
  return files;
}

}  // namespace qel_testkit::slice
