#include "qel_testkit/slice/slice_disc.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <string_view>
#include <utility>

#include "battle.h"
#include "field_overlay.h"
#include "maps.h"
#include "qel_core/game_globals.h"
#include "qel_testkit/arena/arena_disc.h"
#include "qel_testkit/battle/battle_description.h"
#include "qel_testkit/field/map_description.h"
#include "qel_testkit/field/music.h"
#include "qel_testkit/field/party_sprites.h"
#include "qel_testkit/lzss.h"
#include "qel_testkit/menu/menu_set.h"
#include "qel_testkit/models/model_builder.h"
#include "qel_testkit/movie/movie_mode_disc.h"
#include "qel_testkit/slice/font.h"
#include "qel_testkit/slice/system_text.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/effect_bank.h"
#include "qel_testkit/sound/music.h"
#include "qel_testkit/sound/wave_bank.h"
#include "qel_testkit/sprite/animation_resource.h"
#include "qel_testkit/window_memory.h"
#include "songs.h"
#include "worldmap.h"

namespace qel_testkit::slice {
namespace {

namespace kit = qel_testkit::field;
namespace sound = qel_testkit::sound;
namespace models = qel_testkit::models;

constexpr std::uint32_t kModeTable =
    game_globals::mode_table;  // ModeEntry[7]: entry, bss start, end, loaded
constexpr std::uint32_t kOverlayFiles = game_globals::mode_overlay_files;
constexpr std::uint32_t kResidentArea = 0x80080000, kResidentAreaEnd = 0x80080400;
constexpr std::uint32_t kMusicDirectory = 28;
constexpr std::uint32_t kGameDataMap = 8986;
constexpr std::uint16_t kBankKey = 0x5A;
constexpr std::uint32_t kFontFile = 6, kSystemTextFile = 7;  // resident, directory 1
// A resident file takes two sectors on the standard disc; the system text keeps them, so that no
// file after it moves.
constexpr std::size_t kResidentFileBytes = 4096;
constexpr std::uint32_t kTextPalettes = game_globals::text_palette;  // u16[2][16]
// The gear shop from the field: the field reads the gear model program for it as this file of
// the menu directory.
constexpr std::uint32_t kFieldGearModelFile = 12;
constexpr std::uint32_t kMainMenuScreen = 0, kGearShopScreen = 5;
// Files kept after all others: the last directory of the index.
constexpr std::uint32_t kKeptFilesDirectory = 59;
// The menu from the world map: the world map reads the main menu's program and the menu's
// resource file as these files of its directory.
constexpr std::uint32_t kWorldmapMenuProgramFile = 37, kWorldmapMenuResourceFile = 38;
// The variable whose low byte names the disc a loaded game asks for.
constexpr std::uint32_t kDiscAfterLoadVariable = 82;
constexpr std::array<std::string_view, 3> kPartyNames = {"ARDEN", "BRISA", "COLM"};
constexpr std::uint8_t kFirstSpeed = 5, kActionPoints = 3;

Bytes words(std::initializer_list<std::uint32_t> values) {
  Bytes out;
  for (const std::uint32_t v : values) {
    for (int i = 0; i < 4; i++) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  return out;
}

// What the executable carries for the field beside the standard disc's tables: the debug
// console's character routine, the graphics library's terminating and move packets and
// transfer limits, the mode kernel's initial state (no effect bank preloaded, no map read
// ahead, no music track loaded), the button assignment's bits of the second button byte and
// the disc mode (its pointer's word -1: no debug stop or text, as a disc runs).
void add_executable_tables(disc::TessaluneDisc& disc) {
  disc.text(game_globals::mode_disc_mode_pointer, words({0x8004FB40}));
  disc.text(0x8004FB40, words({0xFFFFFFFF}));
  disc.text(0x80050594, words({0x800370DC}));
  disc.text(0x8005698C, words({0x00FFFFFF}));
  disc.text(0x80056978, words({0x04FFFFFF, 0x80000000}));
  disc.text(game_globals::gpu_width_limits, words({1024, 1024, 1024, 1024, 1024}));
  disc.text(game_globals::gpu_height_limits, words({512, 512, 512, 512, 512}));
  disc.text(game_globals::mode_effect_bank_not_preloaded, words({0xFFFFFFFF}));
  disc.text(game_globals::mode_read_ahead_slot, words({0xFFFFFFFF}));
  disc.text(game_globals::mode_music_loaded_track, words({255}));
  // The remappable buttons' masks in the game's word, in the order the assignment is indexed:
  // circle, cross, triangle, square, L1, L2, R1, R2. With the game's assignment the cross
  // confirms and the circle cancels, as the host's Confirm and Cancel press them.
  disc.text(game_globals::pad_button_bits, words({0x00400020, 0x00800010, 0x00010004, 0x00020008}));
  // The message text's palettes.
  disc.text(kTextPalettes, text_palettes());
  // The model primitive types and the sprite script machine's command lengths of the kits.
  const std::uint32_t types = models::kPrimitiveTypeBytes * models::kPrimitiveTypeCount;
  WindowMemory type_table(models::kPrimitiveTypes, types);
  (void)models::install_primitive_types(type_table);
  disc.text(models::kPrimitiveTypes, type_table.at(models::kPrimitiveTypes, types));
  WindowMemory lengths(qel_testkit::sprite::kCommandLengths, 128);
  (void)qel_testkit::sprite::install_command_lengths(lengths);
  disc.text(qel_testkit::sprite::kCommandLengths,
            lengths.at(qel_testkit::sprite::kCommandLengths, 128));
}

// Silence after the sine, so that the bank is longer than the sectors the stream gathers before
// it opens the bank. Each song's bank has a key of its own: the driver refuses a bank whose key
// is still listed.
sound::WaveBank song_bank(std::uint16_t key) {
  sound::Instrument sine = sound::sine_instrument();
  sine.envelope = 0x007FF000;
  return {.key = key, .sample_bytes = 16384, .instruments = {sine}};
}

// Directory 28: track t's wave bank at 2w + 19 and its sequence at 2t + 20; others filler.
std::vector<Bytes> music_directory() {
  std::vector<Bytes> files(2 * std::max(kFirstSong, kSecondSong) + 20);
  for (std::uint32_t n = 0; n < files.size(); ++n)
    files[n] = Bytes(16, static_cast<std::uint8_t>(n + 1));
  const auto put = [&](std::uint32_t track, std::uint16_t key,
                       const std::array<std::uint32_t, 4>& steps) {
    const std::uint32_t wave = kit::FieldMusic::track(track).wave_bank;
    files[2 * wave + 19 - 1] = sound::write_wave_bank(song_bank(key)).bytes;
    files[2 * track + 20 - 1] =
        sound::write_music(song(key, std::vector<int>(steps.begin(), steps.end()))).bytes;
  };
  put(kFirstSong, kBankKey, kFirstSongSteps);
  put(kSecondSong, kBankKey + 1, kSecondSongSteps);
  return files;
}

// The field's effects: none, then the wanderer's hum, which loops a note of the first song's
// sine (its bank's instrument 0) an octave and a tone above the song's lowest while the wanderer
// carries it.
Bytes effect_bank() {
  namespace op = sound::op;
  using sound::operator+;
  const sound::Effect none{.channels = {Bytes{op::kEnd}, {}}};
  const sound::Effect hum{.channels = {Bytes{op::kOctaveUp, op::kLoopPoint} +
                                           sound::note(kHumSemitone, 24) +
                                           Bytes{op::kRest, 24, op::kEnd},
                                       {}}};
  return sound::write_effect_bank({.id = 0, .wave_bank = kBankKey, .effects = {none, hum}}).bytes;
}

// The shop stage: the new game's inventories keep what the kit holds, and every other entry is
// free (id 0, as the game marks a free entry), so that the shop stores what the route buys.
void free_entries(std::span<std::uint8_t> ids, std::span<std::uint8_t> counts) {
  for (std::size_t k = 0; k < ids.size(); ++k) {
    if (ids[k] == 0xFF || ids[k] == 0) ids[k] = 0, counts[k] = 0;
  }
}
// The gears' part and weapon slots that the kit leaves at 0xFF name the tables' first record
// (id 0) instead: the gear shop sums every slot's record, and the kit's tables end long before
// record 255.
void add_shop_stage(menu::GameData& data) {
  for (menu::GearRecord& gear : data.gears) {
    for (std::uint8_t& id : gear.parts) id = id == 0xFF ? 0 : id;
    for (std::uint8_t& id : gear.weapons) id = id == 0xFF ? 0 : id;
  }
  free_entries(data.weaponIds, data.weaponCounts);
  free_entries(data.accessoryIds, data.accessoryCounts);
  free_entries(data.itemIds, data.itemCounts);
  free_entries(data.gearPartIds, data.gearPartCounts);
  free_entries(data.gearAccessoryIds, data.gearAccessoryCounts);
}

// The member change stage: the fourth member has joined and may be called into the party; its
// character number and speed for the field beside the party's.
void add_member_stage(menu::GameData& data) {
  const auto bit = static_cast<std::uint16_t>(1u << kReserveMember);
  data.joined = static_cast<std::uint16_t>(data.joined | bit);
  data.available = static_cast<std::uint16_t>(data.available | bit);
  data.characters[kReserveMember].characterId = static_cast<std::uint8_t>(kReserveMember);
  data.characters[kReserveMember].speed = static_cast<std::uint8_t>(kFirstSpeed + kReserveMember);
  data.skills[kReserveMember].tier = kActionPoints;
}

// The gear shop's names of frames, engines and third parts in words the slice's font draws
// ("FRAME A" for frame 0 on), in the layout of the kit's text tables: the count, each text's
// offset, the texts with their ends.
Bytes gear_part_names(std::string_view kind) {
  Bytes b(4 + 2 * menu::kGearShopTextIds, 0);
  b[0] = static_cast<std::uint8_t>(menu::kGearShopTextIds);
  for (std::uint32_t n = 0; n < menu::kGearShopTextIds; ++n) {
    b[4 + 2 * n] = static_cast<std::uint8_t>(b.size());
    b[5 + 2 * n] = static_cast<std::uint8_t>(b.size() >> 8);
    b.insert(b.end(), kind.begin(), kind.end());
    b.push_back(' ');
    b.push_back(static_cast<std::uint8_t>('A' + n));
    b.push_back(0);
  }
  return b;
}

// The gear shop stage: the shop's model files follow the field's files in directory 4 from
// `first`, and the gear shop's program names them there (gear g's script and model at first + 2g
// and first + 2g + 1).
void name_gear_model_files(menu::MenuSet& set, std::uint32_t first) {
  Bytes& program = set.screen_programs[kGearShopScreen];
  for (std::uint32_t g = 0; g < menu::kGearShopModelGears; ++g) {
    const std::uint32_t at =
        menu::tables::kGearShopModelFileIds - menu::kScreenProgramAddress + 2 * g;
    const std::uint32_t file = first + 2 * g;
    program.at(at) = static_cast<std::uint8_t>(file);
    program.at(at + 1) = static_cast<std::uint8_t>(file >> 8);
  }
}

// Files kept after every other file of the disc, so that no file before them moves (where a
// file lies sets how long the drive seeks for it, and the route's frames follow): each goes into
// directory 59, the index's last, and an entry that holds no sectors of its own names it at its
// place, which must hold nothing yet.
struct KeptFile {
  const Bytes* bytes;
  std::uint32_t directory, number;
};

std::expected<void, std::string> keep_last(disc::TessaluneDisc& disc,
                                           std::span<const KeptFile> files, std::string_view what) {
  for (const KeptFile& f : files) {
    if (disc.size_of(f.directory, f.number) != 0)
      return std::unexpected("the " + std::string(what) + "'s file places are taken");
  }
  std::uint32_t kept = 0;
  while (disc.sector_of(kKeptFilesDirectory, kept + 1) != 0) ++kept;
  for (const KeptFile& f : files) {
    disc.file(kKeptFilesDirectory, *f.bytes);
    disc.pad_to(f.directory, f.number - 1);
    disc.replace_entry(f.directory, f.number, disc.sector_of(kKeptFilesDirectory, ++kept),
                       static_cast<std::int32_t>(f.bytes->size()));
  }
  // Directory 59 is the index's last: its entries end where the index must still hold them.
  if (disc.directory_values()[kKeptFilesDirectory] - 1 + kept >
      disc::TessaluneDisc::kFileIndexEntries)
    return std::unexpected("the disc's file index cannot hold the " + std::string(what) +
                           "'s files");
  return {};
}

// The gear shop's files: the gear model program, named as file 12 of the menu directory, where
// the field reads the program for the gear shop, and the model files, named as directory 4's
// files from `first_model_file`.
std::expected<void, std::string> add_gear_shop_files(disc::TessaluneDisc& disc,
                                                     const menu::MenuSet& set,
                                                     std::uint32_t first_model_file) {
  if (disc.sector_of(kKeptFilesDirectory, 1) != 0)
    return std::unexpected("directory 59 already has files");
  std::vector<KeptFile> files = {
      {&set.gear_model_program, menu::kMenuDirectory, kFieldGearModelFile}};
  for (std::uint32_t k = 0; k < set.gear_models.size(); ++k)
    files.push_back({&set.gear_models[k], kit::kFieldDirectory, first_model_file + k});
  return keep_last(disc, files, "gear shop");
}

// The menu from the world map: the main menu's program, packed, and the menu's resource file,
// which the world map reads as files 37 and 38 of its directory before it runs the menu.
std::expected<void, std::string> add_worldmap_menu_files(disc::TessaluneDisc& disc,
                                                         const Bytes& packed_program,
                                                         const menu::MenuSet& set) {
  const KeptFile files[] = {
      {&packed_program, worldmap::kWorldmapDirectory, kWorldmapMenuProgramFile},
      {&set.resource_file, worldmap::kWorldmapDirectory, kWorldmapMenuResourceFile}};
  return keep_last(disc, files, "world map's menu");
}

// A given map in directory 4: its bundle with the battle's encounter set, its image and its
// layer files at their numbers.
std::expected<void, std::string> add_given_map(std::vector<Bytes>& files,
                                               const kit::FieldOverlay& overlay,
                                               const kit::MapDescription& given,
                                               const Bytes& encounters) {
  auto map = called_battle_map(overlay, given.contents, encounters);
  if (!map) return std::unexpected(map.error());
  auto bundle = kit::map_bundle(*map);
  if (!bundle) return std::unexpected(bundle.error());
  const auto place = [&files](std::uint32_t number, Bytes bytes) {
    if (files.size() < number) files.resize(number);
    files[number - 1] = std::move(bytes);
  };
  place(kit::bundle_file(given.map), std::move(*bundle));
  place(kit::map_image_file(given.map), given.map_image);
  for (std::uint32_t k = 0; k < given.layer_files.size(); ++k)
    place(kit::kLayerModuleFile + k, given.layer_files[k]);
  return {};
}

// Where the new game starts and what it fights: the slice's own map and wisp, or a given map
// whose encounter starts a given battle.
struct Start {
  const kit::MapDescription* map = nullptr;
  battle::SetupBattle* battle = nullptr;
};

std::expected<disc::TessaluneDisc, std::string> assemble(const SliceVariant& variant,
                                                         const Start& start) {
  // The file tables in the executable, whose first word then also tells the field that no
  // debug monitor is loaded.
  disc::TessaluneDisc disc =
      disc::TessaluneDisc::standard(disc::TessaluneDisc::Tables::kInExecutable);
  disc.disc_number(1);
  movie::add_movie_mode(disc, movie::opening_movie_set());
  add_executable_tables(disc);
  // The resident modes: the kernel menu and the menu mode, each with a small area of its own
  // above the overlays' to clear and nothing to load. The menu mode's flag starts set, as the
  // mode switch enters it (a field or the world map clears it before a call of its own): so
  // entered, it lets the tester pick the screen and reads its files itself.
  disc.text(game_globals::menu_state_debug_start, Bytes{1});
  for (const auto& [mode, entry] :
       {std::pair{kKernelMenuMode, kKernelMenuEntry}, std::pair{kMenuMode, kMenuModeEntry}}) {
    disc.text(kModeTable + 16 * mode, words({entry, kResidentArea, kResidentAreaEnd, 0}));
  }

  // The field mode: its overlay, and mode 1's entries naming it.
  auto overlay = kit::FieldOverlay::load();
  if (!overlay) return std::unexpected(overlay.error());
  auto image = field_overlay_image(*overlay, dialogue_tables());
  if (!image) return std::unexpected(image.error());
  disc.text(kModeTable + 16 * kFieldMode,
            words({kFieldEntry, kOverlayArea + static_cast<std::uint32_t>(image->size()) - 4,
                   kFieldAreaEnd, 1}));
  disc.word(kOverlayFiles + 4 * kFieldMode, kFieldOverlayFile);
  disc.pad_to(1, kFieldOverlayFile - 1);
  disc.replace(1, kFieldOverlayFile, lzss::pack(*image));

  // The new game: the menu set's data on map 1 with the party of three, named in the letters
  // the slice's font draws (a name on the disc is up to ten character codes, little-endian,
  // ended by code 15; the slice's code table gives a code below 0x80 its own byte).
  menu::MenuSet set = menu::make_menu_set(legible_menu());
  const std::uint32_t first = start.map != nullptr ? start.map->map : kFirstMap;
  set.game_data_file[kGameDataMap] = static_cast<std::uint8_t>(first);
  set.game_data_file[kGameDataMap + 1] = static_cast<std::uint8_t>(first >> 8);
  menu::GameData data;
  std::memcpy(&data, set.game_data_file.data(), sizeof data);
  for (std::uint32_t member = 0; member < kPartyNames.size(); ++member)
    put_name(data, member, kPartyNames[member]);
  put_name(data, kReserveMember, kReserveName);
  // What the battle reads of the members beside the menu's values: each one's character number,
  // a speed for its turn timer and three action points for the attack page.
  for (std::uint32_t member = 0; member < kPartyNames.size(); ++member) {
    data.characters[member].characterId = static_cast<std::uint8_t>(member);
    data.characters[member].speed = static_cast<std::uint8_t>(kFirstSpeed + member);
    data.skills[member].tier = kActionPoints;
  }
  add_shop_stage(data);
  add_member_stage(data);
  // A one-disc game: a loaded save asks for the first disc (index 0), the one in the drive.
  data.vars[kDiscAfterLoadVariable] = 0;
  std::memcpy(set.game_data_file.data(), &data, sizeof data);
  // The field's main menu saves as a player's game does: its file screen closes after the save,
  // which names the disc in the drive.
  for (const std::uint32_t screen : {0u, 2u, 6u}) {
    for (const std::uint32_t at :
         {menu::tables::kSaveCommandStaysOpen, menu::tables::kSaveForNextDisc}) {
      set.screen_programs[screen].at(at - menu::kScreenProgramAddress) = 0;
    }
  }

  // The font, of the kit's own drawing, and the system text with the shops' names.
  disc.replace(1, kFontFile, lzss::pack(font()));
  Bytes text = lzss::pack(system_text());
  if (text.size() > kResidentFileBytes)
    return std::unexpected("the system text outgrows its sectors");
  text.resize(kResidentFileBytes, 0);
  disc.replace(1, kSystemTextFile, std::move(text));

  // Directory 4: the text and compass images, the effect bank, the party's sprites and the maps.
  auto own = slice_battle(variant);
  if (!own) return std::unexpected(own.error());
  battle::SetupBattle& fought = start.battle != nullptr ? *start.battle : *own;
  auto encounters = encounter_set(fought);
  if (!encounters) return std::unexpected(encounters.error());
  auto maps = field_directory(*overlay, *encounters, variant.title_load_menu);
  if (!maps) return std::unexpected(maps.error());
  if (start.map != nullptr) {
    if (auto added = add_given_map(*maps, *overlay, *start.map, *encounters); !added)
      return std::unexpected(added.error());
  }
  maps->at(kit::kEffectBankFile - 1) = effect_bank();
  const auto first_model_file = static_cast<std::uint32_t>(maps->size() + 1);
  name_gear_model_files(set, first_model_file);
  const std::string_view kinds[3] = {"FRAME", "ENGINE", "PART"};
  for (std::uint32_t k = 0; k < 3; ++k)
    set.archive_entries.at(menu::kGearShopTextsWord + k) = gear_part_names(kinds[k]);
  menu::repack_archive(set);
  for (const Bytes& file : *maps) disc.file(kit::kFieldDirectory, file);
  menu::add_menu_set(disc, set);
  for (const Bytes& file : music_directory()) disc.file(kMusicDirectory, file);

  // The world map: its overlay after the field's, mode 3's entries naming it, its directory and
  // the executable's geometry tables it reads.
  auto world = slice_world();
  if (!world) return std::unexpected(world.error());
  auto worldmap = worldmap_overlay_image(*world, *overlay);
  if (!worldmap) return std::unexpected(worldmap.error());
  disc.text(kModeTable + 16 * kWorldmapMode,
            words({kWorldmapEntry, kWorldmapImageEnd - 4, kWorldmapAreaEnd, 1}));
  disc.word(kOverlayFiles + 4 * kWorldmapMode, kWorldmapOverlayFile);
  disc.pad_to(1, kWorldmapOverlayFile - 1);
  disc.replace(1, kWorldmapOverlayFile, lzss::pack(*worldmap));
  for (Bytes& file : worldmap_directory(*world))
    disc.file(worldmap::kWorldmapDirectory, std::move(file));
  for (const auto& [address, bytes] : geometry_tables()) disc.text(address, bytes);

  // The battle mode, after the world map's overlay, and its directories.
  if (auto added = add_battle(disc, fought); !added) return std::unexpected(added.error());

  // The arena mode, last but for the gear shop's files: directory 1's entry for its overlay
  // points at the sector where directory 48 keeps it.
  auto arena_image = arena::arena_overlay();
  if (!arena_image) return std::unexpected(arena_image.error());
  if (auto added = arena::add_arena(disc, *arena_image, kArenaOverlayFile); !added)
    return std::unexpected(added.error());
  if (auto added = add_gear_shop_files(disc, set, first_model_file); !added)
    return std::unexpected(added.error());
  const Bytes packed_main_menu = lzss::pack(set.screen_programs[kMainMenuScreen]);
  if (auto added = add_worldmap_menu_files(disc, packed_main_menu, set); !added)
    return std::unexpected(added.error());
  return disc;
}

}  // namespace

std::expected<disc::TessaluneDisc, std::string> slice_disc(const SliceVariant& variant) {
  return assemble(variant, {});
}

std::expected<disc::TessaluneDisc, std::string> called_battle_disc(const field::MapDescription& map,
                                                                   battle::SetupBattle& battle) {
  // Numbers from the world map's on are no field map's: the new game would not enter the field.
  if (map.map >= kWorldmapMap)
    return std::unexpected("the new game's map must be a field map, 0 to 1023");
  return assemble({}, {.map = &map, .battle = &battle});
}

}  // namespace qel_testkit::slice
