/*
 * Turns a JSON description of a battle into a SetupBattle, with standard values wherever the
 * description is silent. read_battle_description starts from the standard archive and hands the
 * battle or its parts to the larger readers, which write described values over what is there. The
 * small readers at the top check type, range and list length and throw Failure, whose message
 * becomes the returned error. Order matters: the archive has to be in place before the party and
 * enemy readers patch its command tables.
 */
#include "qel_testkit/battle/battle_description.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "qel_core/json/json.h"
#include "qel_testkit/battle/ai_script.h"
#include "qel_testkit/battle/loads.h"
#include "qel_testkit/disc/sectors.h"
#include "qel_testkit/gear_model/gear_files.h"

namespace qel_testkit::battle {
namespace {

using Json = qel_core::json::Value;

constexpr std::size_t kMaxScriptBytes = 4096;
constexpr std::size_t kMaxSetBytes = 64 * 1024;
constexpr u32 kPortraitCount = 12;
constexpr u32 kItemNameBytes = 64, kMessageBytes = 48;
constexpr u32 kMostExperience = 9999999;
constexpr u32 kEnemyCommands = 199;  // the battle work record's room
constexpr u32 kGrowthRecords = 32;
constexpr u32 kPanelCells[] = {82, 83, 92, 97, 98, 99, 144, 145};

// Thrown by the readers in this namespace and caught in read_battle_description, which turns it
// into an error result.
struct Failure {
  std::string message;
};

// An absent name, or a j that is no object, gives the fallback, but a present null or fraction
// throws. The range of T is checked before the cast, so for u8 a described 256 is an error and
// does not wrap to 0.
template <class T>
T number(const Json& j, const char* name, T fallback) {
  if (!j.is_object() || !j.contains(name)) return fallback;
  const Json& v = j[name];
  if (!v.is_number_integer()) throw Failure{std::string("\"") + name + "\" is not a whole number"};
  const auto* negative = v.get_ptr<const std::int64_t*>();
  const auto* positive = v.get_ptr<const std::uint64_t*>();
  if ((negative && *negative < static_cast<std::int64_t>(std::numeric_limits<T>::min())) ||
      (positive && *positive > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))) {
    throw Failure{std::string("\"") + name + "\" is out of range"};
  }
  return negative ? static_cast<T>(*negative) : static_cast<T>(*positive);
}
// The last value is still allowed. The fallback is checked too, so one above the bound throws even
// when the name is absent.
template <class T>
T bounded(const Json& j, const char* name, T fallback, T last) {
  const T v = number<T>(j, name, fallback);
  if (v > last) throw Failure{std::string("\"") + name + "\" is above " + std::to_string(last)};
  return v;
}
bool flag(const Json& j, const char* name) {
  if (!j.is_object() || !j.contains(name)) return false;
  if (!j[name].is_boolean()) throw Failure{std::string("\"") + name + "\" is not true or false"};
  return j[name].get_ref<const bool&>();
}
// The returned reference points into j or at the shared empty list, so it must not outlive j.
// Callers index fixed arrays by position in the list without a further check, so the limit they
// pass must not exceed the array's size.
const Json& list(const Json& j, const char* name, std::size_t limit) {
  static const Json empty = Json::array();
  if (!j.is_object() || !j.contains(name)) return empty;
  const Json& v = j[name];
  if (!v.is_array()) throw Failure{std::string("\"") + name + "\" is not a list"};
  if (v.size() > limit) throw Failure{std::string("\"") + name + "\" has too many entries"};
  return v;
}
// A hex string of at most `limit` bytes; absent or null gives nothing.
std::optional<Bytes> hex(const Json& j, const char* name, std::size_t limit) {
  if (!j.is_object() || !j.contains(name) || j[name].is_null()) return std::nullopt;
  const Json& v = j[name];
  if (!v.is_string()) throw Failure{std::string("\"") + name + "\" is not a hex string"};
  const auto& s = v.get_ref<const std::string&>();
  // Two digits make one byte, so the limit is compared with half the length.
  if (s.size() % 2 != 0 || s.size() / 2 > limit) {
    throw Failure{std::string("\"") + name + "\" is no even hex string within " +
                  std::to_string(limit) + " bytes"};
  }
  Bytes out;
  for (std::size_t k = 0; k < s.size(); k += 2) {
    const auto digit = [&](char c) -> u8 {
      if (c >= '0' && c <= '9') return static_cast<u8>(c - '0');
      if (c >= 'a' && c <= 'f') return static_cast<u8>(c - 'a' + 10);
      if (c >= 'A' && c <= 'F') return static_cast<u8>(c - 'A' + 10);
      throw Failure{std::string("\"") + name + "\" holds a character that is not hex"};
    };
    // The first digit of a pair is the high half: "7C" gives 7 << 4 | 12 = 0x7C.
    out.push_back(static_cast<u8>(digit(s[k]) << 4 | digit(s[k + 1])));
  }
  return out;
}
// A script as a hex string or as a list of assembler lines (`assemble_ai_script`).
std::optional<Bytes> script(const Json& j, const char* name) {
  if (!j.is_object() || !j.contains(name) || !j[name].is_array()) {
    return hex(j, name, kMaxScriptBytes);
  }
  // In this form the limit counts lines, while for a hex string it counts bytes.
  const Json& lines = list(j, name, kMaxScriptBytes);
  std::string text;
  for (const Json& l : lines) {
    if (!l.is_string()) throw Failure{std::string("\"") + name + "\" holds a line that is no text"};
    text += l.get_ref<const std::string&>() + "\n";
  }
  auto assembled = assemble_ai_script(text);
  if (!assembled) throw Failure{std::string("\"") + name + "\": " + assembled.error()};
  return std::move(assembled->bytes);
}
GroundPlace place(const Json& j) { return {number<s16>(j, "x", 0), number<s16>(j, "z", 0)}; }

// A list of at most `limit` whole numbers, each in the range of T.
template <class T>
std::vector<T> numbers(const Json& j, const char* name, std::size_t limit) {
  std::vector<T> out;
  for (const Json& v : list(j, name, limit)) {
    // Each element is wrapped in an object under the list's own name, so that number() can check
    // it and its error names the list.
    Json one = Json::object();
    one[name] = v;
    out.push_back(number<T>(one, name, 0));
  }
  return out;
}

// A described command, from zeros.
CommandDescriptor command(const Json& j) {
  CommandDescriptor e{};
  e.formula = number<u8>(j, "formula", 0);
  e.power = number<u8>(j, "power", 0);
  e.accuracy = number<u8>(j, "accuracy", 0);
  e.hitBonus = number<s8>(j, "hit_bonus", 0);
  e.amountKind = number<u8>(j, "amount_kind", 0);
  e.defenseKind = number<u8>(j, "defense_kind", 0);
  e.cost = number<u8>(j, "cost", 0);
  e.weight = number<s8>(j, "weight", 0);
  e.name = number<u16>(j, "name", 0);
  e.flagsA = number<u16>(j, "flags", 0);
  return e;
}

// A fighter's statistics the formulas read, the record's own where the description is silent.
void read_statistics(const Json& j, CharacterRecord& p) {
  p.attack = number<u8>(j, "attack", p.attack);
  p.defense = number<u8>(j, "defense", p.defense);
  p.hitRate = number<u8>(j, "hit_rate", p.hitRate);
  p.evasionRate = number<u8>(j, "evasion", p.evasionRate);
  // The list may be shorter than statusWords, and then only the leading words change. The limit
  // keeps the copy inside the array.
  const auto words = numbers<u16>(j, "status_words", std::size(p.statusWords));
  std::copy(words.begin(), words.end(), p.statusWords);
}

// Entry k is filled from disc::pattern with the number table * 64 + k, which stays distinct
// between tables as long as count is at most 64. Cost then becomes table + k and weight 0: entry 2
// of table 5 uses pattern number 322 and costs 7.
Bytes standard_commands(u32 table, u32 count) {
  std::vector<CommandDescriptor> d(count);
  for (u32 k = 0; k < count; ++k) {
    const Bytes p = disc::pattern(sizeof(CommandDescriptor), table * 64 + k);
    std::memcpy(&d[k], p.data(), sizeof d[k]);
    d[k].cost = static_cast<u8>(table + k);
    d[k].weight = 0;
  }
  return *command_table(d, static_cast<u32>(count * sizeof(CommandDescriptor)));
}

// Replaces all of b.data with the standard data first, so values written there earlier are lost.
// Entries for the same character apply in turn, each over the result of the one before.
void read_party(const Json& j, SetupBattle& b) {
  GameData& d = b.data;
  d = standard_game_data();
  d.joined = number<u16>(j, "joined", 0x7FF);
  d.available = number<u16>(j, "available", 0x7FF);
  // Party places the description does not list stay 255, the same value an entry without a
  // character gets.
  d.party[0] = d.party[1] = d.party[2] = 255;
  const Json& party = list(j, "party", 3);
  for (std::size_t s = 0; s < party.size(); ++s) {
    d.party[s] = number<u8>(party[s], "character", 255);
    d.inGear[s] = flag(party[s], "in_gear") ? 1 : 0;
    b.formation.partyGroups[s] = bounded<u8>(party[s], "group", 0, 7);
  }
  for (const Json& c : list(j, "characters", 11)) {
    const u8 n = bounded<u8>(c, "number", 0, 10);
    CharacterRecord& p = d.characters[n];
    d.skills[n].tier = bounded<u8>(c, "ap", d.skills[n].tier, 7);
    // Commands of its own, from command 0 on (the standard table's past them), each from zeros.
    if (c.is_object() && c.contains("commands")) {
      const Json& given = list(c, "commands", kPartyCommandsBytes / sizeof(CommandDescriptor));
      std::vector<CommandDescriptor> commands(kPartyCommandsBytes / sizeof(CommandDescriptor));
      // Starting from the archive's table keeps the commands past the given ones. The smaller of
      // the two sizes bounds the copy, so neither buffer is overrun, and entries the source does
      // not reach stay zero.
      const Bytes& standard = b.archive.party_commands[n];
      std::memcpy(commands.data(), standard.data(),
                  std::min(standard.size(), commands.size() * sizeof(CommandDescriptor)));
      for (std::size_t k = 0; k < given.size(); ++k) commands[k] = command(given[k]);
      auto table = command_table(commands, kPartyCommandsBytes);
      if (!table) throw Failure{table.error()};
      b.archive.party_commands[n] = std::move(*table);
    }
    p.gearId = number<u8>(c, "gear", p.gearId);
    p.hp = number<u16>(c, "hp", p.hp);
    p.maxHp = number<u16>(c, "max_hp", p.maxHp);
    p.ep = number<u16>(c, "ep", p.ep);
    p.maxEp = number<u16>(c, "max_ep", p.maxEp);
    p.speed = number<u8>(c, "speed", p.speed);
    p.level = number<u8>(c, "level", p.level);
    // Word 0 is set here first; a status_words list read on the next line overwrites it with its
    // own first entry.
    p.statusWords[0] = number<u16>(c, "status7A", p.statusWords[0]);
    read_statistics(c, p);
    p.expNextA = bounded<u32>(c, "exp_next", p.expNextA, kMostExperience);
    p.expNextB = bounded<u32>(c, "exp_next_b", p.expNextB, kMostExperience);
  }
  for (const Json& g : list(j, "gears", 20)) {
    GearRecord& r = d.gears[bounded<u8>(g, "number", 0, 19)];
    r.maxHp = number<u32>(g, "max_hp", r.maxHp);
    r.speed = number<u8>(g, "speed", r.speed);
  }
  const Json& items = list(j, "items", 150);
  // An entry's position in the list picks its slot, so the order of the description is the order
  // in the inventory.
  for (std::size_t i = 0; i < items.size(); ++i) {
    d.itemIds[i] = number<u8>(items[i], "id", 0);
    d.itemCounts[i] = number<u8>(items[i], "count", 0);
  }
  const Json& weapons = list(j, "weapons", 100);
  for (std::size_t i = 0; i < weapons.size(); ++i) {
    d.weaponIds[i] = number<u8>(weapons[i], "id", 0);
    d.weaponCounts[i] = number<u8>(weapons[i], "count", 0);
  }
}

void read_enemies(const Json& j, SetupBattle& b) {
  for (const Json& e : list(j, "enemies", kEnemyNumbers)) {
    Enemy enemy;
    enemy.name = e.contains("name") && e["name"].is_string()
                     ? e["name"].get_ref<const std::string&>()
                     : std::string();
    if (enemy.name.size() > 32) throw Failure{"an enemy's \"name\" is longer than 32"};
    // One value sets both the maximum and the current points, so a described enemy starts at full
    // health.
    enemy.record.pilot.maxHp = enemy.record.pilot.hp = number<u16>(e, "max_hp", 100);
    enemy.record.pilot.speed = number<u8>(e, "speed", 4);
    enemy.record.pilot.protectionFlags = number<u16>(e, "flags34", 0);
    enemy.record.gear.maxHp = enemy.record.gear.hp = number<u32>(e, "gear_max_hp", 1000);
    // The bound of 9999999 is far below the largest s32, so the cast keeps the value.
    enemy.record.expReward = static_cast<s32>(bounded<u32>(e, "exp", 0, kMostExperience));
    enemy.record.moneyReward = number<u16>(e, "gold", 0);
    read_statistics(e, enemy.record.pilot);
    enemy.ai.script = script(e, "script").value_or(Bytes{});
    enemy.ai.data = hex(e, "data", kMaxScriptBytes).value_or(Bytes{});
    // The reaction and turn scripts stay optional, so an absent one can be told from an empty one;
    // an absent main script or data becomes empty bytes instead.
    enemy.ai.reaction = script(e, "reaction");
    enemy.ai.turn = script(e, "turn");
    b.enemies.push_back(std::move(enemy));
  }
  // The shared enemy command table: the described entries over the standard one.
  const Json& commands = list(j, "enemy_commands", kEnemyCommands);
  for (const Json& c : commands) {
    // An entry without an index goes to command 0, and of two entries with the same index the
    // later one stands. The whole descriptor is replaced, so fields the entry leaves out become 0
    // and do not keep their standard values.
    const u32 index = bounded<u32>(c, "index", 0, kEnemyCommands - 1);
    const CommandDescriptor d = command(c);
    std::memcpy(b.archive.enemy_commands.data() + index * sizeof d, &d, sizeof d);
  }
  const Json& formation = list(j, "formation", 8);
  for (u32 p = 0; p < 8; ++p) {
    // Every position is first marked empty, so those past the end of a short list hold no enemy.
    b.formation.enemyIds[p] = kEmptySlot;
    if (p >= formation.size()) continue;
    const Json& f = formation[p];
    const u8 e = bounded<u8>(f, "enemy", 0, 126);
    // The check needs the full enemy list, so the formation must be read after the enemies.
    if (e >= b.enemies.size()) throw Failure{"a formation position names an enemy not described"};
    // The low seven bits hold the enemy's index and 0x80 marks its gear: enemy 2 in a gear gives
    // 0x82. The bound of 126 on the index keeps the result from ever being 0x7F or 0xFF.
    b.formation.enemyIds[p] = static_cast<u8>(e | (flag(f, "gear") ? 0x80 : 0));
    b.formation.enemyGroups[p] = bounded<u8>(f, "group", 0, 7);
    b.formation.enemyFlags[p] =
        static_cast<u8>((flag(f, "hidden") ? 0x80 : 0) | bounded<u8>(f, "flag", 0, 1));
  }
  for (const Json& s : list(j, "enemy_set", 8)) {
    EnemySetEntry entry;
    entry.data = hex(s, "data", kMaxSetBytes).value_or(Bytes{});
    entry.images = hex(s, "images", kMaxSetBytes).value_or(Bytes{});
    entry.image_ref = bounded<u32>(s, "image_ref", 0, 7);
    entry.model = flag(s, "model");
    entry.variant = number<u8>(s, "variant", 0);
    b.enemy_set.entries.push_back(std::move(entry));
  }
}

void read_stage(const Json& j, Scene& scene) {
  if (!j.is_object() || !j.contains("stage")) return;
  const Json& s = j["stage"];
  for (const Json& p : list(s, "places", 64)) {
    const bool party = flag(p, "party"), gear = flag(p, "gear");
    const u8 g = bounded<u8>(p, "group", 0, 7);
    // A gear has one place per group, so its member is not read. On foot the member picks the
    // place, 0 to 2 for the party and 0 to 3 for enemies. A later entry for the same place
    // replaces the earlier one.
    if (gear) {
      (party ? scene.party_gears : scene.enemy_gears)[g] = place(p);
    } else if (party) {
      scene.party_on_foot[g][bounded<u8>(p, "member", 0, 2)] = place(p);
    } else {
      scene.enemies_on_foot[g][bounded<u8>(p, "member", 0, 3)] = place(p);
    }
  }
  const Json& ambient = list(s, "ambient", 3);
  for (std::size_t k = 0; k < ambient.size(); ++k) {
    // The element is wrapped under "v" to reuse number(), so an error here names "v" and not the
    // list.
    Json one = Json::object();
    one["v"] = ambient[k];
    scene.ambient[k] = number<u8>(one, "v", 0);
  }
}

// The growth file's records in file order (two per character: levels below 100, then from 100);
// none described leaves the growth file empty.
void read_growth(const Json& j, SetupBattle& b) {
  const Json& records = list(j, "growth", kGrowthRecords);
  for (const Json& r : records) {
    GrowthRecord g;
    g.step_a = bounded<u32>(r, "step_a", 0, kMostExperience);
    g.step_b = bounded<u32>(r, "step_b", 0, kMostExperience);
    // The arrays' own sizes are the limits, so the copies below cannot run past them; a shorter
    // list sets only the leading targets.
    const auto a = numbers<u8>(r, "targets_a", g.targets_a.size());
    const auto t = numbers<u8>(r, "targets_b", g.targets_b.size());
    std::copy(a.begin(), a.end(), g.targets_a.begin());
    std::copy(t.begin(), t.end(), g.targets_b.begin());
    b.growth.push_back(g);
  }
}

void read_tables(const Json& j, SetupTables& t) {
  // Each default layout byte is made from its own position: byte 3 of entry 2 holds 16 * 2 + 3 =
  // 35.
  for (u32 k = 0; k < kLayoutEntries; ++k) {
    for (u32 i = 0; i < 8; ++i) t.layouts[k][i] = static_cast<u8>(16 * k + i);
  }
  for (u32 k = 0; k < 16; ++k) t.seal_bits[k] = static_cast<u16>(1u << k);
  // A member's panel is 96 pixels on from the one before, and its glyphs reach 106 pixels past
  // its column's origin: three panels from x = 10 end at 308, inside the 320-wide screen.
  t.panel_x = {100, 0, 0, 60, 70, 0, 10, 10, 10};
  // Described positions replace the defaults from the first one on, and the remaining ones keep
  // theirs.
  const Json& x = list(j, "panel_x", 9);
  for (std::size_t k = 0; k < x.size(); ++k) {
    Json one = Json::object();
    one["v"] = x[k];
    t.panel_x[k] = number<u16>(one, "v", 0);
  }
}

}  // namespace

SetupArchive standard_archive() {
  SetupArchive a;
  std::map<u32, GlyphCell> cells;
  for (const u32 n : kPanelCells) {
    // A cell's place follows from its number: 83 gives u = 4 * (83 % 16) = 12 and v = 83 % 64 =
    // 19. The numbers in kPanelCells all give different places, which has to be checked again when
    // one is added.
    cells[n] = {.u = static_cast<u16>(4 * (n % 16)),
                .v = static_cast<u16>(n % 64),
                .mode = 0,
                .clut_x = 32,
                .clut_y = 490,
                .page_x = 768,
                .page_y = 256};
  }
  a.glyph_sheet = glyph_sheet(cells);
  gear_model::Image image;
  image.x = 960;
  image.y = 400;
  image.width = 4;
  image.height = 2;
  // The pixel count has to agree with width times height, here 4 * 2 = 8.
  image.pixels = {0x7C1F, 0x03E0, 0x001F, 0x7FFF, 0x1234, 0x4321, 0x0F0F, 0x7000};
  a.image_list = gear_model::image_list({image});
  a.item_effects = disc::pattern(kItemEffectsBytes, 3);
  a.enemy_commands = disc::pattern(kEnemyCommandsBytes, 4);
  // Table numbers start at 5 for characters and, below, at 17 for gears. Entry 0 of character 2
  // therefore uses pattern number 7 * 64 = 448.
  for (u32 c = 0; c < kCharacters; ++c) a.party_commands[c] = standard_commands(5 + c, 38);
  a.item_names = disc::pattern(kItemNameBytes, 16);
  for (u32 g = 0; g < kGears; ++g) a.gear_commands[g] = standard_commands(17 + g, 42);
  a.portraits = portrait_block(kPortraitCount);
  a.second_table = disc::pattern(kSecondTableBytes, 37);
  a.messages = disc::pattern(kMessageBytes, 38);
  return a;
}

// Values grow with the index, so a character's numbers tell which one it is: character 3 has 203
// hit points, speed 8 and level 13. Gear speeds repeat every five gears, gear 7 having 3 + 7 % 5 =
// 5, while their maximum points all differ.
GameData standard_game_data() {
  GameData d{};
  d.joined = d.available = 0x7FF;
  for (u32 c = 0; c < 11; ++c) {
    CharacterRecord& p = d.characters[c];
    p.characterId = static_cast<u8>(c);
    p.gearId = 255;
    p.hp = p.maxHp = static_cast<u16>(200 + c);
    p.ep = p.maxEp = 20;
    p.speed = static_cast<u8>(5 + c);
    p.level = static_cast<u8>(10 + c);
  }
  for (u32 g = 0; g < 20; ++g) {
    d.gears[g].maxHp = 5000 + g;
    d.gears[g].speed = static_cast<u8>(3 + g % 5);
  }
  return d;
}

// The battle is local to the try block, so a Failure discards it whole and the caller gets either
// a complete battle or a message. Text that does not parse and JSON that is no object give the
// same error. Names that no reader asks for are ignored.
std::expected<SetupBattle, std::string> read_battle_description(const std::string& text) {
  const auto parsed = qel_core::json::parse_value(text);
  if (!parsed || !parsed->is_object()) return std::unexpected("the description is no JSON object");
  const Json& j = *parsed;
  try {
    SetupBattle b;
    b.archive = standard_archive();
    b.formation.battle = number<u8>(j, "battle", 0);
    b.formation.flags = number<u8>(j, "flags", 0);
    read_party(j, b);
    read_enemies(j, b);
    read_stage(j, b.scene);
    read_growth(j, b);
    read_tables(j, b.tables);
    return b;
  } catch (const Failure& f) {
    return std::unexpected(f.message);
  }
}

}  // namespace qel_testkit::battle
