// A combatant's values by attribute number, as the enemy AI and the action list name them: one
// table of 16-bit fields and one of 8-bit fields of the slot's record in the battle area.
#include "battle/battle.h"
#include "runtime/memory.h"

namespace {

using namespace battle;

// Offsets from the start of a Combatant, so one 16-bit number reaches a field of either the pilot
// or the gear.
constexpr u32 kPilot = __builtin_offsetof(Combatant, pilot);
constexpr u32 kGear = __builtin_offsetof(Combatant, gear);
#define QEL_PILOT(field) (kPilot + __builtin_offsetof(CharacterRecord, field))
#define QEL_GEAR(field) (kGear + __builtin_offsetof(GearRecord, field))

// The position in the table is the attribute number: 1 is the pilot's hp and 14 the gear's armor.
// Inserting or reordering entries would change what existing scripts address.
constexpr u16 kFields16[] = {
    QEL_PILOT(maxHp),
    QEL_PILOT(hp),
    QEL_PILOT(status7C),
    QEL_PILOT(status7E),
    QEL_PILOT(status80),
    QEL_PILOT(status82),
    QEL_PILOT(status84.half.active),
    QEL_PILOT(status84.half.permanent),
    QEL_PILOT(status88.half.active),
    QEL_PILOT(status88.half.permanent),
    QEL_PILOT(status8C.half.active),
    QEL_PILOT(status8C.half.permanent),
    QEL_GEAR(field6C),
    QEL_GEAR(bodyDefense),
    QEL_GEAR(armor),
    QEL_GEAR(status7C),
    QEL_GEAR(field7E),
    QEL_GEAR(status80),
    QEL_GEAR(status82),
    QEL_GEAR(status84.half.active),
    QEL_GEAR(status84.half.permanent),
    QEL_PILOT(flags34),
    QEL_PILOT(flags36),
    QEL_PILOT(weakness),
};

// A separate numbering from the 16-bit table: here 1 is the character id, not the hp. Each field
// must be one byte wide, as a write stores exactly one.
constexpr u16 kFields8[] = {
    QEL_PILOT(entries[0].value4),
    QEL_PILOT(characterId),
    QEL_GEAR(attack),
    QEL_GEAR(attackScale),
    QEL_PILOT(attack),
    QEL_PILOT(defense),
    QEL_PILOT(speed),
    QEL_PILOT(bodyDefense),
    QEL_PILOT(unk5D),
    QEL_PILOT(ether),
    QEL_PILOT(etherDefense),
    QEL_PILOT(field5E),
    QEL_PILOT(field5F),
    QEL_PILOT(effectRate),
    QEL_PILOT(field61),
    QEL_PILOT(field64[0]),
    QEL_PILOT(field64[1]),
    QEL_PILOT(field64[2]),
    QEL_PILOT(field64[3]),
    QEL_GEAR(speed),
    QEL_GEAR(entries[0].valueE),
    QEL_GEAR(guard),
    QEL_GEAR(field9D),
    QEL_GEAR(frameFactor),
};
#undef QEL_PILOT
#undef QEL_GEAR

// One limit guards both tables, so they must grow together; the assertions stop the build
// otherwise.
constexpr u32 kAttributes = 24;
static_assert(sizeof(kFields16) / sizeof(kFields16[0]) == kAttributes);
static_assert(sizeof(kFields8) / sizeof(kFields8[0]) == kAttributes);

// The slot must be 0 to 10, as the area holds eleven records. Slot 3 starts 3 * 368 = 1104 bytes
// after the first.
u32 field_address(u8 slot, u16 offset) {
  return address_of(&area().work.records[0]) + sizeof(Combatant) * slot + offset;
}

}  // namespace

extern "C" {

// Numbers above the tables name no field: they read 0 and write nothing.
u16 battle_access_combatant_attr16(u8 slot, u8 attribute, u16 value, u32 read) {
  if (attribute >= kAttributes) return 0;
  u16& field = at<u16>(field_address(slot, kFields16[attribute]));
  if (read != 0) return field;
  // The value is stored as given, with no clamping: an hp above maxHp stays so.
  field = value;
  return 0;
}

// The read flag decides the direction, so value is ignored on a read.
u8 battle_access_combatant_attr8(u8 slot, u8 attribute, u8 value, u32 read) {
  if (attribute >= kAttributes) return 0;
  u8& field = at<u8>(field_address(slot, kFields8[attribute]));
  if (read != 0) return field;
  field = value;
  return 0;
}

}  // extern "C"
