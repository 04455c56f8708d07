/*
 * Writes the set-up state of a battle out of game memory as JSON text, and compares two such texts
 * leaf by leaf. One pass reads fixed addresses, and blocks reached through pointers kept in
 * memory, into an ordered JSON value; helpers throw on a failed read, and the public entry turns
 * that into an error result. For comparison both texts are parsed and flattened to maps from path
 * to value. A digest of the text serves where only equality matters.
 */
#include "qel_testkit/battle/state_dump.h"

#include <algorithm>
#include <map>
#include <span>
#include <string_view>

#include "qel_core/json/json.h"
#include "qel_disc/identify.h"
#include "qel_testkit/battle/records.h"
#include "qel_testkit/battle/setup.h"

namespace qel_testkit::battle {
namespace {

using Json = qel_core::json::OrderedValue;

// The last panel region ends at 41644 + 8 = 41652, exactly the graphics size, and the highest
// interface byte picked out is 162, within 268.
constexpr u32 kGraphicsBytes = 41652, kUiBytes = 268;
// The status panel's regions of the graphics block: name, offset, size.
struct Region {
  const char* name;
  // Both count bytes, the offset from the start of the block kGraphics points to. Their sum must
  // not pass kGraphicsBytes, because dump slices its copy without a bounds check.
  u32 offset, bytes;
};
constexpr Region kPanelRegions[] = {
    {"memberGlyphCells", 0, 1440}, {"shadeQuads", 1440, 416}, {"fadeQuads", 1856, 216},
    {"portraitCells", 2072, 240},  {"panelLines", 2312, 192}, {"darkenQuads", 25544, 48},
    {"darkenModes", 25592, 24},    {"darkenLevel", 25616, 8}, {"memberPanels", 33628, 1452},
    {"sheetTexture", 41524, 24},   {"sheetCluts", 41644, 8}};

// Carries a failed read's message out of the nested expressions in dump; dump_set_up_state catches
// it, so it does not reach that function's callers.
struct Failure {
  std::string message;
};

// Turns the error result of get into a throw, so that a caller can use the record directly inside
// an initializer.
template <class Record>
Record read(qel_core::memory::GameMemory& memory, u32 address) {
  auto r = get<Record>(memory, address);
  if (!r) throw Failure{r.error()};
  return *r;
}
Bytes read_bytes(qel_core::memory::GameMemory& memory, u32 address, u32 n) {
  Bytes out(n);
  if (!memory.read(address, out)) throw Failure{"the state lies outside game memory"};
  return out;
}
std::string hex(std::span<const u8> bytes) { return qel_disc::identify::hex(bytes); }
// Taking the array by reference keeps its length in the type, so the whole array is written in
// order and no count can drift from the record.
template <class T, std::size_t N>
Json array(const T (&values)[N]) {
  Json out = Json::array();
  for (const T& v : values) out.push_back(v);
  return out;
}
Json array(const Bytes& values) {
  Json out = Json::array();
  for (const u8 v : values) out.push_back(v);
  return out;
}

// The keys become parts of the paths differing_fields reports: a changed x in the first slot shows
// up as /slots/0/x.
Json slot_json(const BattleSlot& s) {
  return {{"group", s.group},
          {"member", s.member},
          {"field2", s.field2},
          {"hidden", s.hidden},
          {"gear", s.gear},
          {"field5", s.field5},
          {"targetCode", s.targetCode},
          {"x", s.x},
          {"z", s.z},
          {"y", s.y}};
}

// Gives chosen fields by name and then each record whole as hex. A change in a byte that has no
// key of its own still shows under "bytes", and a changed hp shows in both places.
Json combatant_json(const Combatant& c) {
  const CharacterRecord& p = c.pilot;
  const GearRecord& g = c.gear;
  // These views point into c and are turned to hex text before the function returns, so nothing
  // keeps them.
  const auto* pilot = reinterpret_cast<const u8*>(&p);
  const auto* gear = reinterpret_cast<const u8*>(&g);
  return {{"pilot",
           {{"hp", p.hp},
            {"maxHp", p.maxHp},
            {"ep", p.ep},
            {"maxEp", p.maxEp},
            {"attack", p.attack},
            {"defense", p.defense},
            {"speed", p.speed},
            {"ether", p.ether},
            {"etherDefense", p.etherDefense},
            {"hitRate", p.hitRate},
            {"evasionRate", p.evasionRate},
            {"level", p.level},
            {"level2", p.level2},
            {"characterId", p.characterId},
            {"gearId", p.gearId},
            {"status7A", p.statusWords[0]},
            {"traitFlags", p.traitFlags},
            {"protectionFlags", p.protectionFlags},
            {"bytes", hex({pilot, sizeof(CharacterRecord)})}}},
          {"gear",
           {{"hp", g.hp},
            {"maxHp", g.maxHp},
            {"fuel", g.fuel},
            {"maxFuel", g.maxFuel},
            {"attack", g.attack},
            {"attackScale", g.attackScale},
            {"field3E", g.field3E},
            {"bodyDefense", g.bodyDefense},
            {"armor", g.armor},
            {"field68", g.field68},
            {"guard", g.guard},
            {"hitBonus", g.hitBonus},
            {"speed", g.speed},
            {"frameFactor", g.frameFactor},
            {"field7E", g.field7E},
            {"bytes", hex({gear, sizeof(GearRecord)})}}},
          {"attackLevel", c.attackLevel},
          {"field149", c.field149},
          {"expWeightA", c.expWeightA},
          {"expWeightB", c.expWeightB},
          {"battleFlags", c.battleFlags}};
}

// Throws Failure at the first read outside game memory, so a partly filled document is not
// returned.
Json dump(qel_core::memory::GameMemory& memory) {
  Json out;
  // The slots, the outcome, the combatants and the work totals below all come from this one copy.
  const auto area = read<BattleArea>(memory, kArea);
  for (const BattleSlot& s : area.slots) out["slots"].push_back(slot_json(s));
  out["knockedOut"] = area.knockedOut;
  out["outcome"] = area.outcome;

  const auto q = read<TurnQueue>(memory, kTurnQueue);
  out["turnQueue"] = {{"present", array(q.present)},
                      {"cursor", q.cursor},
                      {"order", array(q.order)},
                      {"ready", array(q.ready)},
                      {"timers", {array(q.timers[0]), array(q.timers[1]), array(q.timers[2])}}};

  // kTurnState holds the address of the state, not the state itself, hence two reads.
  const u32 turn_state = read<u32>(memory, kTurnState);
  const auto t = read<TurnState>(memory, turn_state);
  for (const TurnSlot& s : t.slots) {
    // Two keys differ from their fields: commandSeals is filled from commandMasks, and firstTarget
    // from targetSlot.
    out["turnState"]["slots"].push_back({{"layouts", array(s.layouts)},
                                         {"gearHudDigits", array(s.gearHudDigits)},
                                         {"commandSeals", array(s.commandMasks)},
                                         {"firstTarget", s.targetSlot}});
  }
  out["turnState"]["byte729"] = read_bytes(memory, turn_state + 729, 1)[0];

  const u32 file = read<u32>(memory, kEnemyDataFile);
  // Pointers are written as distances from the enemy file's start, so a dump does not depend on
  // where the file was loaded. With the file at 0x80100000, a pointer of 0x80100040 gives 64; a
  // null pointer gives -1, which keeps it apart from offset 0.
  const auto offset = [file](u32 pointer) -> s32 {
    return pointer == 0 ? -1 : static_cast<s32>(pointer - file);
  };
  // Block j and reaction j are read in the same round, so equal positions in the two lists have
  // the same index.
  for (u32 j = 0; j < 8; ++j) {
    const auto ai = read<EnemyAi>(memory, kEnemyAiBlocks + sizeof(EnemyAi) * j);
    const auto r = read<EnemyReaction>(memory, kEnemyReactions + sizeof(EnemyReaction) * j);
    out["enemyAi"].push_back({{"script", offset(ai.script)},
                              {"unk4", offset(ai.unk4)},
                              {"reaction", offset(ai.reaction)},
                              {"turnScript", offset(ai.turnScript)},
                              {"longs", array(ai.longs)},
                              {"vars", array(ai.vars)},
                              {"bytes", array(ai.bytes)}});
    out["enemyReactions"].push_back(
        {{"armed", r.armed}, {"unk1", {r.unk1[0], r.unk1[1]}}, {"unk3", r.unk3}});
  }
  out["enemyNameIndices"] = array(read_bytes(memory, kEnemyNameIndices, 8));
  out["enemyNameTable"] = offset(read<u32>(memory, kEnemyNameTable));
  for (u32 g = 0; g < 32; ++g) {
    const auto e = read<GroupEntry>(memory, kFormationGroupEntries + sizeof(GroupEntry) * g);
    out["formationGroups"].push_back({{"count", e.count}, {"members", e.members}});
  }
  out["party"] = {{"characterIds", array(read_bytes(memory, kPartyCharacterIds, 3))},
                  {"usesFixedParty", read_bytes(memory, kUsesFixedParty, 1)[0]},
                  {"memberCount", read_bytes(memory, kPartyMemberCount, 1)[0]},
                  {"panelLayout", read_bytes(memory, kPartyPanelLayout, 1)[0]},
                  {"usesEventScript", read_bytes(memory, kUsesEventScript, 1)[0]}};
  for (const Combatant& c : area.work.records) out["combatants"].push_back(combatant_json(c));
  const BattleWork& w = area.work;
  for (u32 s = 0; s < 3; ++s) {
    out["work"]["savedStats"].push_back(array(w.savedStats[s]));
    out["work"]["expTotals"].push_back(array(w.expTotals[s]));
    out["work"]["savedMax"].push_back(array(w.savedMax[s]));
  }
  out["work"]["commandIndex"] = w.commandIndex;
  for (u32 k = 0; k < 11; ++k) {
    const auto f = read<SlotFlags>(memory, kSlotFlags + sizeof(SlotFlags) * k);
    out["slotFlags"].push_back({{"unk0", f.unk0}, {"unk1", f.unk1}, {"unk2", array(f.unk2)}});
  }
  out["items"] = {{"ids", array(read_bytes(memory, kItemIds, 48))},
                  {"counts", array(read_bytes(memory, kItemCounts, 48))},
                  {"inventoryIds", array(read_bytes(memory, kItemInventoryIds, 48))},
                  {"gearPartIds", array(read_bytes(memory, kGearPartIds, 48))},
                  {"gearPartCounts", array(read_bytes(memory, kGearPartCounts, 48))}};
  // The block is reached through a pointer and read once; the regions are then cut from the copy.
  // shadeQuads, for example, is bytes 1440 to 1855.
  const u32 graphics = read<u32>(memory, kGraphics);
  const Bytes g = read_bytes(memory, graphics, kGraphicsBytes);
  for (const Region& r : kPanelRegions) {
    out["panel"][r.name] = hex({g.data() + r.offset, r.bytes});
  }
  // The inner read fetches the block's address, the outer one its bytes.
  const Bytes ui = read_bytes(memory, read<u32>(memory, kUi), kUiBytes);
  out["ui"] = {{"glyphCellCounts", {ui[120], ui[121], ui[122]}},
               {"panelNumbersDirty", {ui[124], ui[125], ui[126]}},
               {"portraitsBuilt", ui[131]},
               {"glyphCellsBuilt", ui[162]}};
  return out;
}

// Maps each leaf to its compact text under a slash-separated path: {"a": [5, {"b": 1}]} gives /a/0
// = 5 and /a/1/b = 1. An empty object or array leaves no entry.
void flatten(const qel_core::json::Value& j, const std::string& path,
             std::map<std::string, std::string>& out) {
  if (j.is_object()) {
    for (const auto& [key, value] : j.items()) flatten(value, path + "/" + key, out);
  } else if (j.is_array()) {
    for (std::size_t k = 0; k < j.size(); ++k) flatten(j[k], path + "/" + std::to_string(k), out);
  } else {
    // The path is empty only when the whole document is a single plain value.
    out[path.empty() ? "/" : path] = qel_core::json::write_compact(j);
  }
}

// The kept dumps' layout: one space a level where the writer puts two. A line's leading spaces
// are all indent, since a written string holds no line break.
std::string one_space_a_level(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    // With no further line break find returns npos, which the minimum turns into the text's end,
    // so the last line is handled like the others.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line(text.data() + at, end - at);
    // A line of nothing but spaces, or an empty one, also yields npos; clamping keeps substr
    // within the line.
    const std::size_t indent = std::min(line.find_first_not_of(' '), line.size());
    out.append(indent / 2, ' ');
    out += line.substr(indent);
    if (end < text.size()) out += '\n';
    // After the last line this lies past the text's size, which ends the loop.
    at = end + 1;
  }
  return out;
}

}  // namespace

// Only Failure becomes an error result; other exceptions pass through to the caller.
std::expected<std::string, std::string> dump_set_up_state(qel_core::memory::GameMemory& memory) {
  try {
    return one_space_a_level(qel_core::json::write_pretty(dump(memory))) + "\n";
  } catch (const Failure& f) {
    return std::unexpected(f.message);
  }
}

// Lists the paths of a that b lacks or holds with another value, then those found only in b. Each
// part is in the map's text order, so /slots/10 comes before /slots/2. If either text does not
// parse, the single entry "(document)" stands for the whole.
std::vector<std::string> differing_fields(const std::string& a, const std::string& b) {
  const auto ja = qel_core::json::parse_value(a);
  const auto jb = qel_core::json::parse_value(b);
  if (!ja || !jb) return {"(document)"};
  std::map<std::string, std::string> fa, fb;
  flatten(*ja, "", fa);
  flatten(*jb, "", fb);
  std::vector<std::string> out;
  for (const auto& [path, value] : fa) {
    const auto other = fb.find(path);
    if (other == fb.end() || other->second != value) out.push_back(path);
  }
  // Paths in both maps were settled by the first loop, so only the missing ones are added and none
  // is listed twice.
  for (const auto& [path, value] : fb) {
    if (!fa.contains(path)) out.push_back(path);
  }
  return out;
}

// The hash covers the text's exact bytes, so a change of spacing alone gives another digest.
std::string digest_of(const std::string& text) {
  const auto* bytes = reinterpret_cast<const u8*>(text.data());
  return qel_disc::identify::hex(qel_disc::identify::sha256({bytes, text.size()}));
}

}  // namespace qel_testkit::battle
