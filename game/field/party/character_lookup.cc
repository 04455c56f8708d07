// The two lookups every party command shares: a character operand resolved to a character, and
// the party slot that holds a character.
#include "field/party/party.h"

using namespace field_party;

extern "C" {

s32 field_event_resolve_character(s32 value) {
  if (value == kCharacterNone) return kNone;
  if (value >= kCharacterOfSlot0 && value <= kNone) {
    return member(static_cast<u32>(value - kCharacterOfSlot0));
  }
  return value;
}

// Filled slots come first, so the first empty slot ends the search.
s32 field_party_find_character_slot(s32 character) {
  if (character == kNone) return -1;
  for (u32 s = 0; s < kSlots; ++s) {
    if (member(s) == kNone) return -1;
    if (member(s) == character) return static_cast<s32>(s);
  }
  return -1;
}

}  // extern "C"
