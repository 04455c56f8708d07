#pragma once

// The slice's system text, of the kit's own making: the code table through which the menus turn
// their figures into text (codes 16 to 25 the digits, code 195 a blank, every other code below
// 0x80 its own byte and every code from 0x80 a blank), and the names of what the shops sell, in
// letters the slice's font draws: a kind's word and the id ("SWORD 40"), for the ids below 16
// and the kit's shop ids of that kind; every other id has an empty name.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "qel_testkit/menu/menu_set.h"

namespace qel_testkit::slice {

enum class NamedKind { kWeapon, kAccessory, kItem, kGearAccessory, kGearPart };

// The name of `id`, as the system text holds it.
std::string shop_name(NamedKind kind, std::uint32_t id);

// The system text file unpacked.
std::vector<std::uint8_t> system_text();

// Name n of the new game's data file (member n's below 11, gear g's as name 11 + g) written in
// codes the code table gives as letters: each character a little-endian code, ended by code 15,
// which the game turns into game text as it loads the file; a name holds at most nine
// characters, so the first nine of `text`.
inline constexpr std::uint32_t kNameCharacters = 9;
void put_name(menu::GameData& data, std::uint32_t n, std::string_view text);

// The menu kit's options under which what the menus draw beside this text reads too: the digit
// cells drawn as digits, a list's first column clear of its cursor, the panels' frames on
// their outer half, clear of a count beside a list panel's side, and the shops' headings in
// letters.
menu::Options legible_menu(menu::Options options = {});

}  // namespace qel_testkit::slice
