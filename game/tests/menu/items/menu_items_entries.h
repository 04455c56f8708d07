// The menu items test module's entries (after the resources, frame and widget entries it builds
// on) and the places its doubles use; shared by the module and the host-side tests.
#pragma once

namespace menu_items_test {

enum Entry : unsigned {
  kUseItem = 400,    // directory, character, item
  kBuildList,        // first row
  kShowDescription,  // cursor, first row
  kSetDimmed,        // dimmed
  kPanelsBuild,      // mode
  kItemCommand,      // the whole command, until the player leaves it
  kItemCleanUp,      // what the top command loop releases after the command
  kUseItemRecords,   // count: the routine over the records at kRecords
  // The arts screen.
  kArtsRun = 420,        // member, opening, kind
  kArtsBuildList,        // member, kind
  kArtsShowDescription,  // member, cell, kind
  kArtsSetDimmed,        // dimmed
  kArtsClose,            // kind
  kUseArt,               // kind, user, mask, record
};

// The double item-name lookup: item n's name is the text at kItemNames + n, one byte.
constexpr unsigned kItemNames = 0x8003D800;
// The double art-name lookups: character art n's name is the byte at kArtNames + n, gear art
// n's at kArtNames + 512 + n, fuel art n's at kArtNames + 1024 + n.
constexpr unsigned kArtNames = 0x8004E000;
constexpr unsigned kGearArtNames = 512, kFuelArtNames = 1024;
// The random cross-check's records: per record the character's index, the item id, and the
// result word the module writes back; the character records and item table the test wrote.
constexpr unsigned kRecords = 0x80049000;
constexpr unsigned kRecordWords = 3;

}  // namespace menu_items_test
