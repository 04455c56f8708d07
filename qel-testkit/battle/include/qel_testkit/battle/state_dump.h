#pragma once

// The battle's state after its set-up as a JSON document, written by the kit's record readers
// field by field: the slots, the turn queue, the turn state's entries, the enemies' AI blocks
// and reactions (script pointers as offsets into the enemy data file), the formation groups,
// the party's bytes, every combatant's battle values, the work area's saved values, the slot
// flags, the item lists, and the status panel's regions; and the field-by-field comparison of
// two such documents.

#include <expected>
#include <string>
#include <vector>

#include "qel_core/memory/memory.h"

namespace qel_testkit::battle {

std::expected<std::string, std::string> dump_set_up_state(qel_core::memory::GameMemory& memory);
// The paths ("slots/3/x") whose values differ, or that one document has and the other lacks;
// a document that is no JSON gives the one path "(document)".
std::vector<std::string> differing_fields(const std::string& a, const std::string& b);
// The SHA-256 of a document as 64 hex digits, for the golden's digest file.
std::string digest_of(const std::string& text);

}  // namespace qel_testkit::battle
