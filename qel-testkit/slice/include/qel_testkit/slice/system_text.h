#pragma once

// The slice's system text, of the kit's own making: the code table through which the menus turn
// their figures into text (codes 16 to 25 the digits, code 195 a blank, every other code below
// 0x80 its own byte and every code from 0x80 a blank), and the names of what the shops sell, in
// letters the slice's font draws: a kind's word and the id ("SWORD 40"), for the ids below 16
// and the kit's shop ids of that kind; every other id has an empty name.

#include <cstdint>
#include <string>
#include <vector>

namespace qel_testkit::slice {

enum class NamedKind { kWeapon, kAccessory, kItem, kGearAccessory, kGearPart };

// The name of `id`, as the system text holds it.
std::string shop_name(NamedKind kind, std::uint32_t id);

// The system text file unpacked.
std::vector<std::uint8_t> system_text();

}  // namespace qel_testkit::slice
