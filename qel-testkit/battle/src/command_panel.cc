/*
 * Builds the command panel as plain data, then encodes it into game memory. command_panel() fills
 * a list of glyph sets and gives states a page that refers to those sets by index, and
 * command_panel_with_attack_buttons() extends that result. put_command_panel() checks the indexes,
 * lays pages and sets out as one block and writes pointer tables to them. Separately, the gear art
 * lines are packed into a text table ordered by gear, then art, then line.
 */
#include "qel_testkit/battle/command_panel.h"

#include <cstddef>

#include "little_endian.h"
#include "qel_testkit/text_tables.h"

namespace qel_testkit::battle {
namespace {

using Bytes = std::vector<u8>;
using little_endian::put_u16;
using little_endian::put_u32;

// A page record is two list bytes followed by two set bytes; a glyph record is four 16-bit values:
// id, x, y and shade.
constexpr u32 kPageBytes = 4, kGlyphBytes = 8;
constexpr u32 kMaxGears = 256, kU16Reach = 0x10000;
constexpr u8 kRingLevel = 0x60;
constexpr u8 kNoCommand = 0xFF;

// The ring's pages by set: each direction's state needs the seal of one command (none for
// defend and charge).
struct RingPage {
  u8 first_layout_byte;
  std::array<u8, 4> seals;  // right, down, left, up
};
constexpr std::array<RingPage, 4> kRingPages = {{
    {0, {9, 11, kNoCommand, 10}},  // on foot, A: attack, item, defend, arts
    {4, {5, 11, 8, 7}},            // on foot, B: combo, item, escape, board gear
    {8, {9, 12, kNoCommand, 6}},   // in gear, A: attack, item, charge, arts
    {12, {13, 12, 8, 4}},          // in gear, B: mode toggle, item, escape, gear menu
}};
// The number of ring sets pushed before the frames, so direction d's frame is set 4 + d. Pages
// name sets by index, so this must change together with kRingPages and the push order in
// command_panel().
constexpr u8 kFrameSets = 4;

// The ring states of each set, by direction.
constexpr std::array<std::array<u8, 4>, 4> kRingStates = {
    {{1, 2, 3, 4}, {7, 8, 9, 10}, {16, 17, 18, 19}, {21, 22, 23, 24}}};

}  // namespace

CommandPanel command_panel() {
  CommandPanel panel;
  for (const RingPage& r : kRingPages) {
    std::vector<PanelGlyph> set;
    for (u8 d = 0; d < 4; ++d) {
      const u16 shade = r.seals[d] == kNoCommand ? plain_shade(kRingLevel)
                                                 : sealable_shade(r.seals[d], kRingLevel);
      set.push_back({layout_glyph(static_cast<u8>(r.first_layout_byte + d)), kPanelPlaces[d].x,
                     kPanelPlaces[d].y, shade});
    }
    panel.sets.push_back(set);
  }
  for (u8 d = 0; d < 4; ++d) {
    panel.sets.push_back(
        {{static_cast<u16>(kPanelFrameGlyph + d), kPanelPlaces[d].x, kPanelPlaces[d].y, 0}});
  }
  // Each ring state pairs its ring set in list 0 with one direction's frame in list 1. State 8 is
  // kRingStates[1][1], so its page is lists {0, 1} with sets {1, 5}.
  for (u8 s = 0; s < kRingStates.size(); ++s) {
    for (u8 d = 0; d < 4; ++d) {
      panel.pages[kRingStates[s][d]] = {{0, 1}, {s, static_cast<u8>(kFrameSets + d)}};
    }
  }
  // States 5 and 25 are not in kRingStates: they show a ring set with no direction framed. Their
  // second slot stays empty here, and command_panel_with_attack_buttons() fills it.
  panel.pages[5] = {{0, kNoPanelList}, {0, 0}};
  panel.pages[25] = {{0, kNoPanelList}, {2, 0}};
  return panel;
}

CommandPanel command_panel_with_attack_buttons() {
  CommandPanel panel = command_panel();
  // Read before the push, so it is the index the new set will get: 8, after four ring sets and
  // four frames.
  const u8 buttons = static_cast<u8>(panel.sets.size());
  std::vector<PanelGlyph> set;
  for (u16 k = 0; k < kAttackButtonPlaces.size(); ++k) {
    set.push_back({static_cast<u16>(kAttackButtonGlyph + k), kAttackButtonPlaces[k].x,
                   kAttackButtonPlaces[k].y, 0});
  }
  panel.sets.push_back(set);
  for (const u32 page : {5u, 25u}) {
    panel.pages[page].lists[1] = 1;
    panel.pages[page].sets[1] = buttons;
  }
  return panel;
}

// Validates everything it can before the first write, so a bad index, too many sets or an
// oversized block leaves memory as it was. Glyph addresses are worked out while the block grows,
// from kPanelData plus the current size.
std::expected<void, std::string> put_command_panel(qel_core::memory::GameMemory& memory,
                                                   const CommandPanel& panel) {
  if (panel.sets.size() > kPanelGlyphSetCount) {
    return std::unexpected("the command panel has " + std::to_string(panel.sets.size()) +
                           " glyph sets, more than 19");
  }
  for (u32 s = 0; s < kPanelPageCount; ++s) {
    for (u32 h = 0; h < 2; ++h) {
      const PanelPage& p = panel.pages[s];
      // An empty slot ends the page: a second slot after an empty first one is not checked, though
      // its bytes are still encoded.
      if (p.lists[h] == kNoPanelList) break;
      if (p.lists[h] > 1 || p.sets[h] >= panel.sets.size()) {
        return std::unexpected("the command panel's page of state " + std::to_string(s) +
                               " names list " + std::to_string(p.lists[h]) + " or set " +
                               std::to_string(p.sets[h]) + ", which it does not have");
      }
    }
  }
  // The pages first, then each set with its end marker.
  Bytes data(kPageBytes * kPanelPageCount, 0);
  // Entries of the set table beyond panel.sets.size() stay 0.
  Bytes pages(4 * kPanelPageCount), sets(4 * kPanelGlyphSetCount, 0);
  for (u32 s = 0; s < kPanelPageCount; ++s) {
    const PanelPage& p = panel.pages[s];
    const u32 at = kPageBytes * s;
    data[at] = p.lists[0];
    data[at + 1] = p.lists[1];
    data[at + 2] = p.sets[0];
    data[at + 3] = p.sets[1];
    put_u32(pages, 4 * s, kPanelData + at);
  }
  for (std::size_t k = 0; k < panel.sets.size(); ++k) {
    // The address is taken before this set's glyphs are appended, so it points at the first of
    // them, or straight at the end marker if the set is empty.
    put_u32(sets, 4 * k, kPanelData + static_cast<u32>(data.size()));
    for (const PanelGlyph& g : panel.sets[k]) {
      const std::size_t at = data.size();
      data.resize(at + kGlyphBytes);
      put_u16(data, at, g.id);
      put_u16(data, at + 2, static_cast<u16>(g.x));
      put_u16(data, at + 4, static_cast<u16>(g.y));
      put_u16(data, at + 6, g.shade);
    }
    // The marker is a whole glyph record, zero but for its id, so the next set starts on a glyph
    // boundary.
    data.resize(data.size() + kGlyphBytes, 0);
    put_u16(data, data.size() - kGlyphBytes, kPanelGlyphEnd);
  }
  if (data.size() > kPanelDataEnd - kPanelData) {
    return std::unexpected("the command panel's records take " + std::to_string(data.size()) +
                           " bytes, more than the " + std::to_string(kPanelDataEnd - kPanelData) +
                           " of their place");
  }
  const bool written = memory.write(kPanelData, data) && memory.write(kPanelPages, pages) &&
                       memory.write(kPanelGlyphSets, sets);
  if (!written) return std::unexpected("the command panel lies outside game memory");
  return {};
}

// Entry 8 * gear + 2 * art + line holds one line, ended by a 0. That terminator is why a line with
// a 0 inside is refused: it would seem to end early. No gears gives a table with no entries.
std::expected<std::vector<u8>, std::string> gear_menu_text(const std::vector<GearArtTexts>& gears) {
  if (gears.size() > kMaxGears) {
    return std::unexpected("the gear menu text has " + std::to_string(gears.size()) +
                           " gears, more than 256");
  }
  std::vector<Bytes> entries;
  for (std::size_t g = 0; g < gears.size(); ++g) {
    for (u32 n = 0; n < 4; ++n) {
      for (const std::string* line : {&gears[g][n].first, &gears[g][n].second}) {
        if (line->find('\0') != std::string::npos) {
          return std::unexpected("gear " + std::to_string(g) + "'s art " + std::to_string(n) +
                                 " has a line with a 0 inside");
        }
        Bytes text(line->begin(), line->end());
        text.push_back(0);
        entries.push_back(text);
      }
    }
  }
  // Starts as the table's head, 4 bytes and a 16-bit offset per entry, and ends as the start of
  // the last entry. With gear_art_texts(0) alone there are 8 entries of 8 bytes: 20 + 7 * 8 = 76.
  std::size_t size = 4 + 2 * entries.size();
  // Every entry's offset must fit 16 bits; the last one starts latest.
  for (std::size_t k = 0; k + 1 < entries.size(); ++k) size += entries[k].size();
  if (!entries.empty() && size >= kU16Reach) {
    return std::unexpected("the gear menu text's last line would start at byte " +
                           std::to_string(size) + ", past its 16-bit offsets");
  }
  return text::resource_table(0, entries);
}

// Makes lines that tell gear, art and line apart: gear 2's art 1 gets "G2 A1 1" and "G2 A1 2".
GearArtTexts gear_art_texts(u8 gear) {
  GearArtTexts out;
  for (u32 n = 0; n < 4; ++n) {
    const std::string name = "G" + std::to_string(gear) + " A" + std::to_string(n);
    out[n] = {name + " 1", name + " 2"};
  }
  return out;
}

}  // namespace qel_testkit::battle
