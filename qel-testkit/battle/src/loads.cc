/*
 * Builds in memory the files a battle loads: command files, sound banks, figure images and
 * sprites, gear tables, portraits and glyph sheets. Drawing starts from small rules that give one
 * 4-bit texel at a time; the packers then put four texels in a 16-bit unit or two in a byte, the
 * leftmost lowest. The same figure texels serve both the image list and the member sprite, so the
 * two agree on where each figure lies. BattleFiles gathers finished files by directory, puts
 * filler where one is absent, and hands them to the disc in number order.
 */
#include "qel_testkit/battle/loads.h"

#include <algorithm>

#include "little_endian.h"
#include "qel_testkit/battle/hud.h"
#include "qel_testkit/disc/sectors.h"
#include "qel_testkit/game_memory/module_memory.h"
#include "qel_testkit/menu/menu_set.h"
#include "qel_testkit/sound/driver_tables.h"
#include "qel_testkit/sound/effect_bank.h"
#include "qel_testkit/sprite/animation_resource.h"

namespace qel_testkit::battle {
namespace {

constexpr u32 kTim4BitWithPalette = 8;
constexpr u32 kPortraitColours = 16;
constexpr u32 kFillerBytes = 16;
constexpr u32 kFirstModuleFile = 2;  // module n is file n + 2
constexpr u32 kBattleFiles = 7;
constexpr u32 kScratchBase = 0x80100000;
constexpr u8 kEnd = 0x80, kStop = 0x81;  // script opcodes: end into the idle animation, stop
constexpr u32 kFallAnimation = 21, kIdleAnimation = 1;
constexpr u8 kBattleCommand = 0xC3, kLowScreenCentre = 50;  // SetGeomOffset(160, 164)
constexpr std::array<s16, 6> kImagePlaces = {640, 256, 704, 256, 768, 256};

using little_endian::put_u16;
using little_endian::put_u32;

// A file no test reads: a few bytes of its directory and number.
Bytes filler(u32 directory, u32 number) {
  // The directory and number together seed the pattern, so fillers of different places get
  // different seeds as long as numbers stay below 256.
  return disc::pattern(kFillerBytes, directory * 256 + number);
}
// Emptiness means "not given" here, so a file that is meant to be zero bytes long cannot be
// expressed: it comes out as filler.
Bytes or_filler(const Bytes& file, u32 directory, u32 number) {
  return file.empty() ? filler(directory, number) : file;
}

}  // namespace

// A count word, one offset word per part, then the parts, each starting on a 4-byte boundary.
// Parts of 5 and 2 bytes give a 12-byte table, offsets 12 and 20 (17 rounded up), and a file of 24
// bytes. The offsets are also returned, so a caller need not read them back.
CommandFile command_file(const std::vector<Bytes>& parts) {
  CommandFile f;
  f.bytes.assign(4 + 4 * parts.size(), 0);
  put_u32(f.bytes, 0, static_cast<u32>(parts.size()));
  for (std::size_t k = 0; k < parts.size(); ++k) {
    // Padding comes before the offset is taken; the other way round the table would point at the
    // padding. The table itself was sized for all parts up front, so these offsets never move.
    f.bytes.resize((f.bytes.size() + 3) & ~std::size_t{3}, 0);
    const u32 offset = static_cast<u32>(f.bytes.size());
    f.offsets.push_back(offset);
    put_u32(f.bytes, 4 + 4 * k, offset);
    f.bytes.insert(f.bytes.end(), parts[k].begin(), parts[k].end());
  }
  f.bytes.resize((f.bytes.size() + 3) & ~std::size_t{3}, 0);
  return f;
}

// Works on a copy and overwrites its first four bytes, leaving the literal's closing zero out. The
// bank must hold at least four bytes, since the copy does not extend it.
Bytes wave_bank_part(const sound::WaveBankFile& bank) {
  Bytes part = bank.bytes;
  const char magic[] = "wds ";
  std::copy(magic, magic + 4, part.begin());
  return part;
}

// Every effect is the same: two identical channels that set a loop point before their one note.
// The count only decides how often that effect is repeated in the bank.
Bytes looping_effect_bank(u16 id, u16 wave_bank, u32 effects) {
  namespace op = sound::op;
  using sound::operator+;
  const Bytes channel =
      Bytes{op::kInstrument, 0, op::kLoopPoint} + sound::note(0, 48) + Bytes{op::kEnd};
  const sound::Effect loop{.channels = {channel, channel}};
  return sound::write_effect_bank({.id = id,
                                   .wave_bank = wave_bank,
                                   .effects = std::vector<sound::Effect>(effects, loop)})
      .bytes;
}

// Makes all effects brief first, then replaces the ones listed in kFanfareEffects by held ones. A
// held channel differs from a brief one in its loop point before the note and in lasting 48 ticks
// instead of 1.
Bytes battle_effect_bank(u16 id, u16 wave_bank, u32 effects) {
  namespace op = sound::op;
  using sound::operator+;
  constexpr u8 kBriefTicks = 1, kHeldTicks = 48, kSemitone = 12;
  const Bytes envelope = {op::kInstrument,  0,   op::kAttackRate, 0, op::kDecaySustain, 0, 15,
                          op::kSustainRate, 0x7F};
  const Bytes brief = envelope + sound::note(kSemitone, kBriefTicks) + Bytes{op::kEnd};
  const Bytes held =
      envelope + Bytes{op::kLoopPoint} + sound::note(kSemitone, kHeldTicks) + Bytes{op::kEnd};
  std::vector<sound::Effect> all(effects, sound::Effect{.channels = {brief, brief}});
  for (const u32 e : kFanfareEffects) {
    // A fanfare number at or past the bank's size is skipped, so a small bank is valid and simply
    // has fewer held effects or none.
    if (e < effects) all[e] = sound::Effect{.channels = {held, held}};
  }
  return sound::write_effect_bank({.id = id, .wave_bank = wave_bank, .effects = all}).bytes;
}

// Draws the standing figure row by row, four texels to a unit, so the width must be a multiple of
// 4. The values are palette entries: 0 clear, 1 body, 2 head, in the order member_sprite_file
// lists its colours.
std::vector<u16> figure_texels() {
  std::vector<u16> texels;
  for (u32 y = 0; y < kFigureHeight; ++y) {
    for (u32 x = 0; x < kFigureWidth; x += 4) {
      u16 four = 0;
      for (u32 k = 0; k < 4; ++k) {
        const u32 px = x + k;
        const bool head = y < kFigureHeadRows && px >= 10 && px < 22;
        const bool trunk = y >= kFigureHeadRows && y < kFigureTrunkEnd && px >= 6 && px < 26;
        const bool leg = y >= kFigureTrunkEnd && ((px >= 9 && px < 13) || (px >= 19 && px < 23));
        const u32 colour = head ? 2 : (trunk || leg) ? 1 : 0;
        // The leftmost texel takes the lowest four bits. In a head row the unit for columns 8 to
        // 11 has colour 2 only at 10 and 11, which gives 0x2200.
        four = static_cast<u16>(four | colour << (4 * k));
      }
      texels.push_back(four);
    }
  }
  return texels;
}

// The texel at (x, y) of rows of 4-bit texels `width` wide.
u32 texel_at(const std::vector<u16>& texels, u32 width, u32 x, u32 y) {
  // The shift binds tighter than the mask, so the texel is moved down first and then cut to four
  // bits. For width 32, x = 6 reads the row's second unit and shifts it by 8.
  return texels[y * (width / 4) + x / 4] >> (4 * (x % 4)) & 0xF;
}

// Turns the standing figure a quarter by reading it texel by texel. Column x takes standing row x,
// and row 0 takes the standing figure's rightmost column. The fallen width must therefore not
// exceed the standing height, nor the fallen height the standing width, or the reads leave the
// source.
std::vector<u16> fallen_figure_texels() {
  const std::vector<u16> standing = figure_texels();
  std::vector<u16> texels(kFallenWidth / 4 * kFallenHeight, 0);
  for (u32 y = 0; y < kFallenHeight; ++y) {
    for (u32 x = 0; x < kFallenWidth; ++x) {
      // The head to the left: a standing row becomes a column, the figure's right side up.
      const u32 t = texel_at(standing, kFigureWidth, kFigureWidth - 1 - y, x);
      // Combining with OR works because the vector starts as zeros and each texel is visited once.
      texels[y * (kFallenWidth / 4) + x / 4] |= static_cast<u16>(t << (4 * (x % 4)));
    }
  }
  return texels;
}

// One image holds both figures side by side, standing on the left and fallen on the right. The
// directory cells in member_sprite_file rely on this arrangement: the fallen cell starts at u =
// kFigureWidth.
Bytes figure_image_list() {
  const std::vector<u16> standing = figure_texels(), fallen = fallen_figure_texels();
  constexpr u32 kUnits = (kFigureWidth + kFallenWidth) / 4;
  Bytes list(12 + 2 * kUnits * kFigureHeight, 0);
  put_u32(list, 0, 1);
  // This 8 is the byte at which the width, in 16-bit units, and the height stand; the texels
  // follow from byte 12.
  put_u32(list, 4, 8);
  put_u16(list, 8, static_cast<u16>(kUnits));
  put_u16(list, 10, static_cast<u16>(kFigureHeight));
  for (u32 y = 0; y < kFigureHeight; ++y) {
    for (u32 u = 0; u < kUnits; ++u) {
      // Wraps to a huge number in the standing half, where it is not used: the first case below
      // picks the standing texels before the fallen ones are indexed.
      const u32 fallen_u = u - kFigureWidth / 4;
      // Right of the standing figure, rows below the fallen one have no source texels and are
      // filled with clear.
      const u16 four = u < kFigureWidth / 4 ? standing[y * (kFigureWidth / 4) + u]
                       : y < kFallenHeight  ? fallen[y * (kFallenWidth / 4) + fallen_u]
                                            : 0;
      put_u16(list, 12 + 2 * (y * kUnits + u), four);
    }
  }
  return list;
}

// Returns the sprite's bytes with the offset of its animation table, or the error from placing it.
// With a cell directory the cells are rectangles in an image held elsewhere, laid out as in
// figure_image_list; without one the texels are carried in the file itself. The body colour is the
// one part of the figure the caller chooses.
std::expected<MemberSpriteFile, std::string> member_sprite_file(bool cell_directory, u16 body) {
  constexpr u32 kBase = 0x80100000;
  sprite::AnimationResource r;
  r.cell_directory = cell_directory;
  // One frame each, the standing figure but for the fall's, the figure lying on the ground; the
  // fall stops on it, so a knocked-down sprite stays down, and every other animation ends into
  // the sprite's idle one. The idle one first puts the battle's screen centre where the camera's
  // framing measures from (battle command 50), which the battle itself leaves to the scripts.
  for (u32 a = 0; a < 24; ++a) {
    std::vector<u8> script = {0x10, a == kFallAnimation ? kStop : kEnd};
    // The command has to come before the rest of the script, so the idle animation's bytes become
    // C3 32 00 10 80.
    if (a == kIdleAnimation) script.insert(script.begin(), {kBattleCommand, kLowScreenCentre, 0});
    // Frames are numbered from 1 in the order they are pushed below: 1 is the standing figure and
    // 2 the fallen one. Swapping those pushes would make every animation but the fall lie down.
    const u16 frame = a == kFallAnimation ? 2 : 1;
    r.animations.push_back({1u << 13, {{frame}}, script});
  }
  // The figure: one part, palette 0, narrow positions from its top left to the anchor.
  sprite::Frame figure{.head = 1,
                       .stream = {0x00, static_cast<u8>(-static_cast<s32>(kFigureWidth / 2)),
                                  static_cast<u8>(-static_cast<s32>(kFigureHeight))},
                       .depth = 8,
                       .height = static_cast<u8>(kFigureHeight),
                       .cells = {{0, 0, 0}}};
  // Lying: its cell beside the standing one, drawn from its middle on the anchor.
  sprite::Frame fallen{.head = 1,
                       .stream = {0x00, static_cast<u8>(-static_cast<s32>(kFallenWidth / 2)),
                                  static_cast<u8>(-static_cast<s32>(kFallenHeight))},
                       .depth = 8,
                       .height = static_cast<u8>(kFallenHeight),
                       .cells = {{1, 0, 0}}};
  // In both forms cell 0 is the standing figure and cell 1 the fallen one, as the two frames name
  // them, so the order within these lists matters.
  if (cell_directory) {
    r.directory_cells = {{.u = 0, .v = 0, .w = kFigureWidth, .h = kFigureHeight},
                         {.u = kFigureWidth, .v = 0, .w = kFallenWidth, .h = kFallenHeight}};
  } else {
    r.pixel_cells = {{kFigureWidth, kFigureHeight, false, figure_texels()},
                     {kFallenWidth, kFallenHeight, false, fallen_figure_texels()}};
    // Area widths count 16-bit units of four texels, while heights count rows. They are set only
    // for the form that carries its own pixels.
    figure.area_width = kFigureWidth / 4;
    figure.area_height = kFigureHeight;
    fallen.area_width = kFallenWidth / 4;
    fallen.area_height = kFallenHeight;
  }
  r.frames.push_back(figure);
  r.frames.push_back(fallen);
  r.part_count = 1;
  // One bank of one palette: clear, the body, the head.
  const u16 colours[16] = {0, body, kFigureHead};
  // Four bytes stand before the colours, which follow low byte first.
  r.palettes = {1, 0, 0, 0};
  for (const u16 c : colours) {
    r.palettes.push_back(static_cast<u8>(c));
    r.palettes.push_back(static_cast<u8>(c >> 8));
  }
  // The resource is laid out in a scratch memory at a fixed base, and the bytes from there to the
  // reported end become the file. The table's address is turned into an offset by taking the same
  // base away, so both must use one base.
  game_memory::ModuleMemory scratch;
  const auto placed = r.place(scratch.memory(), kBase);
  if (!placed) return std::unexpected(placed.error());
  return MemberSpriteFile{Bytes(scratch.base() + kBase, scratch.base() + placed->end),
                          placed->animation_table - kBase};
}

// Places a resource that has nothing set but its battle module. Failure gives empty bytes rather
// than an error, and BattleFiles would replace an empty sprite resource with filler.
Bytes sprite_resource(u16 module) {
  sprite::AnimationResource resource;
  resource.battle_module = module;
  game_memory::ModuleMemory scratch;
  const auto placed = resource.place(scratch.memory(), kScratchBase);
  if (!placed) return {};
  return Bytes(scratch.base() + kScratchBase, scratch.base() + placed->end);
}

// Each gear has two table bytes: the index of its first file, counted from 0, and its number of
// variants. With two variants for gear 0 and none for gear 1 the table begins 0, 2, 4, 0, since
// gear 0 takes four files. Gears beyond half the table's size are left out, and the file count
// must stay below 256 to fit a byte.
GearDirectory gear_directory(const std::vector<GearFiles>& gears) {
  GearDirectory d;
  for (std::size_t g = 0; g < gears.size() && g < d.file_table.size() / 2; ++g) {
    const GearFiles& gear = gears[g];
    // A gear without a first file adds no files and leaves its table bytes untouched, but still
    // uses up its place, so later gears keep their own numbers.
    if (gear.first.empty()) continue;
    d.file_table[2 * g] = static_cast<u8>(d.files.size());
    d.file_table[2 * g + 1] = static_cast<u8>(gear.variants.size());
    d.files.push_back(gear.first);
    d.files.push_back(gear.second);
    d.files.insert(d.files.end(), gear.variants.begin(), gear.variants.end());
  }
  d.image_places = kImagePlaces;
  return d;
}

// The image places are turned into little-endian bytes before they are written. The second write
// happens only if the first succeeds, so an error may leave the file table already in memory.
std::expected<void, std::string> put_gear_tables(qel_core::memory::GameMemory& memory,
                                                 const GearDirectory& gears) {
  Bytes places(2 * gears.image_places.size());
  for (std::size_t k = 0; k < gears.image_places.size(); ++k) {
    put_u16(places, 2 * k, static_cast<u16>(gears.image_places[k]));
  }
  const bool written =
      memory.write(kGearFileTable, gears.file_table) && memory.write(kGearImagePlaces, places);
  if (!written) return std::unexpected("the gear tables lie outside game memory");
  return {};
}

std::vector<u16> portrait_palette(u32 c) {
  std::vector<u16> palette(kPortraitColours);
  for (u32 i = 0; i < kPortraitColours; ++i) {
    // Blue depends on character and entry, green on the entry, red on the character, each cut to 5
    // bits. The top bit is set throughout, so no entry is 0. Character 1, entry 2 has blue 7,
    // green 4 and red 1, which gives 0x9C81.
    palette[i] = static_cast<u16>(0x8000 | ((c * 5 + i) & 31) << 10 | (i * 2 & 31) << 5 | (c & 31));
  }
  return palette;
}

// The seed includes the character, so portraits can be told apart by their pixels as well as their
// palettes. The width counts 16-bit words, hence the factor 2.
Bytes portrait_pixels(u32 c) {
  return disc::pattern(2 * kPortraitWords * kPortraitRows, 0x500 + c);
}

// Every TIM names (0, 0) as its places; the upload moves them.
Bytes portrait_block(u32 portraits) {
  Bytes block;
  for (u32 c = 0; c < portraits; ++c) {
    const Bytes tim =
        menu::tim(kTim4BitWithPalette, {0, 0, kPortraitColours, 1}, portrait_palette(c),
                  {0, 0, kPortraitWords, kPortraitRows}, portrait_pixels(c));
    block.insert(block.end(), tim.begin(), tim.end());
  }
  return block;
}

namespace {

// Colours of the face's palette, as 5-bit red, green and blue.
u16 colour(u32 r, u32 g, u32 b) { return static_cast<u16>(r | g << 5 | b << 10); }
// These values are both what face_texel returns and the palette entries face_palette fills, so the
// two must change together. Entry 0 stays zero, and no texel of the face uses it.
enum FaceColour : u8 { kClear, kOutline, kSkin, kHair, kEye, kMouth, kGround, kFrame };
// The grounds and hair of characters 0 to 11.
constexpr u8 kGrounds[12][3] = {{6, 10, 24}, {6, 20, 8},   {24, 14, 4},  {18, 6, 20},
                                {22, 6, 6},  {4, 20, 22},  {20, 20, 6},  {12, 12, 12},
                                {8, 8, 20},  {10, 18, 14}, {22, 10, 14}, {14, 10, 6}};
constexpr u8 kHairs[12][3] = {{10, 6, 2},   {26, 20, 6},  {4, 3, 2},  {20, 8, 4},
                              {28, 28, 26}, {12, 6, 2},   {2, 2, 2},  {26, 14, 6},
                              {6, 4, 2},    {18, 16, 14}, {10, 4, 2}, {24, 22, 10}};

// The tests run from the outside in and the first match wins: frame, outline or ground, hair,
// eyes, mouth, and skin for what remains.
FaceColour face_texel(u32 x, u32 y) {
  if (x == 0 || y == 0 || x == kFaceSide - 1 || y == kFaceSide - 1) return kFrame;
  // The head: an ellipse about (7.5, 8.5), 5.5 across and 6 high; hair over its top rows.
  const auto inside = [](s32 px, s32 py) {
    // Coordinates are doubled to keep the half-texel centre in whole numbers, which makes the
    // radii 11 and 12. At (7, 3) dx is -1 and dy -11, giving 14785 against 17424, so it is inside.
    // At (7, 2) the sum is 20593, outside, but its lower neighbour is inside, so it becomes
    // outline.
    const s32 dx = 2 * px - 15, dy = 2 * py - 17;
    return dx * dx * 144 + dy * dy * 121 <= 121 * 144;
  };
  // Signed copies are needed because dx and dy are negative left of and above the centre.
  const s32 sx = static_cast<s32>(x), sy = static_cast<s32>(y);
  if (!inside(sx, sy)) {
    const bool rim =
        inside(sx - 1, sy) || inside(sx + 1, sy) || inside(sx, sy - 1) || inside(sx, sy + 1);
    return rim ? kOutline : kGround;
  }
  // Hair covers the head down to row 5 and runs on at the sides, columns 3 and less or 12 and
  // more, down to row 8.
  if (y <= 5 || ((x <= 3 || x >= 12) && y <= 8)) return kHair;
  if ((x == 5 || x == 10) && (y == 8 || y == 9)) return kEye;
  if (y == 12 && x >= 6 && x <= 9) return kMouth;
  return kSkin;
}

}  // namespace

std::vector<u16> face_palette(u32 c) {
  // Characters from 12 on wrap round, so 12 looks like 0.
  const u8* g = kGrounds[c % 12];
  const u8* h = kHairs[c % 12];
  std::vector<u16> palette(kPortraitColours, 0);
  palette[kOutline] = colour(2, 2, 3);
  palette[kSkin] = colour(30, 24, 19);
  palette[kHair] = colour(h[0], h[1], h[2]);
  palette[kEye] = colour(3, 3, 8);
  palette[kMouth] = colour(24, 6, 6);
  palette[kGround] = colour(g[0], g[1], g[2]);
  palette[kFrame] = colour(28, 28, 30);
  return palette;
}

// Packs two texels to a byte, the even column in the low half. The pixels are the same for every
// character; only the palette tells faces apart.
Bytes face_pixels() {
  Bytes pixels(kFaceSide * kFaceSide / 2, 0);
  for (u32 y = 0; y < kFaceSide; ++y) {
    for (u32 x = 0; x < kFaceSide; ++x) {
      pixels[(y * kFaceSide + x) / 2] |= static_cast<u8>(face_texel(x, y) << (4 * (x % 2)));
    }
  }
  return pixels;
}

Bytes face_portrait_block(u32 portraits) {
  Bytes block;
  for (u32 c = 0; c < portraits; ++c) {
    Bytes tim = menu::tim(kTim4BitWithPalette, {0, 0, kPortraitColours, 1}, face_palette(c),
                          {0, 0, kFaceSide / 4, kFaceSide}, face_pixels());
    // Each TIM is brought to exactly kPortraitBytes, so portrait c starts at c * kPortraitBytes. A
    // TIM longer than that would lose its end.
    tim.resize(kPortraitBytes, 0);
    block.insert(block.end(), tim.begin(), tim.end());
  }
  return block;
}

// The offsets table, then each cell: its part count 1, then the 28-byte part.
Bytes glyph_sheet(const std::map<u32, GlyphCell>& cells) {
  // Every cell becomes a single part of size 1 by 1, and glyph_sheet_of does the layout. If that
  // fails the result is empty bytes, with the reason dropped.
  GlyphCells parts;
  for (const auto& [number, c] : cells) {
    parts[number] = {GlyphPart{.u = c.u,
                               .v = c.v,
                               .w = 1,
                               .h = 1,
                               .mode = c.mode,
                               .clut_x = c.clut_x,
                               .clut_y = c.clut_y,
                               .page_x = c.page_x,
                               .page_y = c.page_y}};
  }
  return glyph_sheet_of(parts).value_or(Bytes{});
}

// Lists each directory with its files in number order, the first entry being file 1. The battle
// directory is always present; the others appear only when they have something to hold.
std::vector<std::pair<u32, std::vector<Bytes>>> BattleFiles::directories() const {
  std::vector<std::pair<u32, std::vector<Bytes>>> out;
  if (!effect_modules.empty()) {
    std::vector<Bytes> files;
    // The highest module decides how far the list runs, and gaps are filled so that later files
    // keep their numbers. With modules 1 and 3, files 1, 2 and 4 are filler, 3 is module 1 and 5
    // is module 3.
    const u32 last = effect_modules.rbegin()->first + kFirstModuleFile;
    for (u32 number = 1; number <= last; ++number) {
      const auto module = effect_modules.find(number - kFirstModuleFile);
      files.push_back(number > kFirstModuleFile && module != effect_modules.end()
                          ? module->second
                          : filler(kModuleDirectory, number));
    }
    out.emplace_back(kModuleDirectory, std::move(files));
  }
  // The position gives the file number. A null entry, files 4 and 6, is filler in every case; the
  // others become filler only when left empty.
  const Bytes* battle[kBattleFiles] = {&image_list,  &sprite_resource, &effect_bank, nullptr,
                                       &wave_bank_5, nullptr,          &wave_bank_7};
  std::vector<Bytes> battle_files;
  for (u32 number = 1; number <= kBattleFiles; ++number) {
    const Bytes* file = battle[number - 1];
    battle_files.push_back(file ? or_filler(*file, kBattleDirectory, number)
                                : filler(kBattleDirectory, number));
  }
  out.emplace_back(kBattleDirectory, std::move(battle_files));
  for (const auto& [directory, files] :
       {std::pair{kMemberDirectory, &member_files}, std::pair{kGearDirectory, &gear_files},
        std::pair{kMenuDirectory, &menu_files}}) {
    if (files->empty()) continue;
    std::vector<Bytes> numbered;
    for (u32 number = 1; number <= files->size(); ++number) {
      numbered.push_back(or_filler((*files)[number - 1], directory, number));
    }
    out.emplace_back(directory, std::move(numbered));
  }
  return out;
}

// The disc is told the directory but no number, so a file's place rests on the order of these
// calls. That is why the gaps are filled rather than skipped.
void BattleFiles::add_to(disc::TessaluneDisc& disc) const {
  for (const auto& [directory, files] : directories()) {
    for (const Bytes& file : files) disc.file(directory, file);
  }
}

}  // namespace qel_testkit::battle
