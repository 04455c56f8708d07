// The listing of a card's saves, with what would make the game refuse or misread them.
#include <algorithm>
#include <cstdio>
#include <map>

#include "qel_core/card/card_file.h"

namespace qel_core::devices::card_file {

namespace {

using card::get_u16;
using card::get_u32;
using card::kBlockSize;
using card::kDirectoryFrames;
using Bytes = std::span<const std::uint8_t>;

// Twelve characters each, compared with the first twelve of a save's name; what follows tells one
// file of the game from another.
constexpr std::string_view kThisGame = "BASLUS-27301";
constexpr std::string_view kJapaneseRelease = "BISLPS-27611";
constexpr std::uint32_t kGameFiles = 15;
// The saves this system writes: the title frame, then a frame naming the layout, with the disc
// and the file number at its bytes 20 and 21; the console's checks do not apply to them.
constexpr std::string_view kOwnLayout{"QELSAVE\0", 8};
constexpr std::size_t kOwnFrame = 256;

// `data` must reach past the frame at byte 256; `list` passes a whole block. The mark's closing
// NUL is compared too.
bool own_layout(Bytes data) {
  return std::ranges::equal(
      data.subspan(kOwnFrame, kOwnLayout.size()), kOwnLayout,
      [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

// Checksums, sums, flags and states: 0x and at least two digits.
std::string hex2(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02x", value);
  return text;
}

std::string hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

std::string num(std::uint64_t value) { return std::to_string(value); }

bool in_use(std::uint32_t state) { return state >= 0x51 && state <= 0x53; }

// The same wrong checksum weighs differently by frame: on a file's block it is a problem, on a
// free block or the header only a note.
void check_directory(Bytes image, Listing& listing) {
  const auto header = card::frame(image, 0);
  if (header[127] != card::checksum(header)) {
    listing.notes.push_back("the header frame's checksum is " + hex2(header[127]) +
                            ", its bytes give " + hex2(card::checksum(header)));
  }
  for (std::uint32_t d = 1; d <= kDirectoryFrames; ++d) {
    const auto f = card::frame(image, d);
    const std::uint32_t state = card::state(image, d);
    const std::string sums =
        " has the checksum " + hex2(f[127]) + ", its bytes give " + hex2(card::checksum(f));
    const bool sound = f[127] == card::checksum(f);
    if (in_use(state)) {
      if (!sound)
        listing.problems.push_back("directory frame " + num(d) + " (a file's block)" + sums);
    } else if (state >= 0xA0 && state <= 0xA3) {
      if (!sound) listing.notes.push_back("directory frame " + num(d) + " (a free block)" + sums);
    } else {
      listing.notes.push_back("directory frame " + num(d) + " has the state " + hex(state) +
                              ", neither in use nor free: its block is not used");
    }
  }
  listing.free_blocks = card::free_blocks(image);
}

// Walks a save's chain, reporting the damage that ends it.
std::vector<std::uint32_t> walk(Bytes image, std::uint32_t first, const std::string& name,
                                std::vector<std::string>& problems) {
  // `card::walk` decides where the chain ends; this function puts that end into words. The blocks
  // accepted before the damage are still returned, so the rest of the listing can work with them.
  card::Walk w = card::walk(image, first);
  // The last block accepted, the one whose link or mark ended the walk.
  const std::uint32_t q = w.blocks.back();
  const std::string to = " links to block " + num(w.link + 1u);
  switch (w.end) {
    case card::WalkEnd::end:
      // The one fault `card::walk` does not report: the links end properly but the states do not.
      // A file of one block is exempt, since its only frame is marked 0x51 as the first.
      if (w.blocks.size() >= 2 && card::state(image, q) != card::kLastBlock) {
        problems.push_back(name + " ends at block " + num(q) +
                           ", which is not marked as its last block");
      }
      break;
    case card::WalkEnd::past_card:
      problems.push_back(name + "'s block " + num(q) + to + ", past the card");
      break;
    case card::WalkEnd::loop:
      problems.push_back(name + "'s blocks loop back to block " + num(w.link + 1u));
      break;
    case card::WalkEnd::not_following:
      // The next frame's state can be read here because this end is given only after the link was
      // found to be on the card.
      problems.push_back(name + "'s block " + num(q) + to + ", which is not a following block (" +
                         hex2(card::state(image, w.link + 1u)) + ")");
      break;
    case card::WalkEnd::linked_on:
      problems.push_back(name + "'s last block " + num(q) + " links on to block " +
                         num(w.link + 1u));
      break;
  }
  // A member of a local is not moved by a plain return, so the move saves copying the list.
  return std::move(w.blocks);
}

// Compares the first block's title frame with the directory. The faults go to the entry and not to
// the listing, which is where `found` looks for them.
void check_title(Bytes data, std::size_t chain_length, Entry& entry) {
  if (data[0] != 'S' || data[1] != 'C') {
    entry.problems.push_back("its first block has no title frame (it does not begin \"SC\")");
    // Without "SC" the other fields mean nothing, so they are not judged and the title stays
    // empty.
    return;
  }
  if (data[2] < 0x11 || data[2] > 0x13) {
    entry.problems.push_back("its icon flag is " + hex2(data[2]) +
                             " (0x11-0x13 show an icon of one to three frames)");
  }
  // `chain_length` counts the blocks the walk accepted, so a chain cut by damage can show up here
  // as well.
  if (data[3] != chain_length) {
    entry.problems.push_back("its title frame gives " + num(data[3]) + " block(s), its directory " +
                             num(chain_length));
  }
  auto title = decode_title(data.subspan(4, 64));
  // What was decoded is kept even when decoding stopped part of the way.
  entry.title = std::move(title.text);
  if (title.stopped_at) {
    entry.problems.push_back("its title is not Shift-JIS from byte " + num(*title.stopped_at));
  }
}

// `name` is the raw name from the card, not its UTF-8 form, and `data` must be a whole block, as
// bytes up to 8191 are read. "BASLUS-273010" is cut to "BASLUS-27301" and so is this game's.
Kind game_kind(std::string_view name, Bytes data, std::vector<std::string>& problems) {
  const std::string_view code = name.substr(0, 12);
  if (name.size() < 12 || (code != kThisGame && code != kJapaneseRelease)) return {Game::other};
  // Known by name alone: its data is not checked, and it gets no file number or disc.
  if (code == kJapaneseRelease) return {Game::japanese_tessalune};
  Kind kind{Game::tessalune};
  if (own_layout(data)) {
    // Both bytes count from 0 and are shown from 1, which leaves 0 in `file` to mean that there is
    // none.
    kind.file = data[kOwnFrame + 21] + 1u;
    kind.disc = data[kOwnFrame + 20] + 1u;
    return kind;
  }
  const std::uint32_t file = data[291];
  // A digit out of range is reported but still kept: 15 gives the problem and file 16.
  if (file >= kGameFiles) {
    problems.push_back("its file digit is " + num(file) + ", past the game's " + num(kGameFiles) +
                       " files (0-14)");
  }
  std::uint32_t sum = 0;
  // The sum takes in bytes 256 to 8190 and stops short of the checksum at 8191. Only its low byte
  // counts: a sum of 0x1234 needs 0x34 there. At most it is 7935 * 255, far from overflowing.
  for (std::size_t i = 256; i <= 8190; ++i) sum += data[i];
  if ((sum & 0xFF) != data[8191]) {
    problems.push_back("its checksum byte is " + hex2(data[8191]) + " and its data sum to " +
                       hex2(sum & 0xFF) + ": the game's load refuses it");
  }
  const std::uint32_t disc = get_u16(data, 4824);
  // 0 and 1 stand for discs 1 and 2. With any other value `kind.disc` stays empty and the problem
  // names the disc instead.
  if (disc >= 2) {
    problems.push_back("its disc (vars[82]) is " + num(disc) +
                       ": after a load the game asks for a disc " + num(disc + 1) +
                       " that does not exist");
  } else {
    kind.disc = disc + 1;
  }
  kind.file = file + 1;
  return kind;
}

}  // namespace

// Expects a whole image, since each save's data block is read. One that does not begin "MC" gives
// an empty listing with `formatted` false.
Listing list(Bytes image) {
  Listing listing;
  if (!card::is_formatted(image)) return listing;
  listing.formatted = true;
  check_directory(image, listing);

  // Each block with the name of the first save that reached it.
  std::map<std::uint32_t, std::string> claims;
  for (std::uint32_t d = 1; d <= kDirectoryFrames; ++d) {
    if (card::state(image, d) != card::kFirstBlock) continue;
    const std::string raw = card::entry_name(image, d);
    Entry entry;
    entry.name = name_text(raw);
    const auto blocks = walk(image, d, entry.name, listing.problems);
    for (std::uint32_t b : blocks) {
      // `try_emplace` keeps the earlier claim, so a third save on the same block is again reported
      // against the first. One save cannot clash with itself, as its walk holds no block twice.
      if (auto [at, fresh] = claims.try_emplace(b, entry.name); !fresh) {
        listing.problems.push_back(entry.name + " and " + at->second + " both claim block " +
                                   num(b));
      }
    }
    const std::uint32_t size = get_u32(card::frame(image, d), 4);
    // The size is held against the blocks the walk accepted: a directory size of 24576 with only
    // two blocks reached is reported against 16384.
    if (size != blocks.size() * kBlockSize) {
      entry.problems.push_back("its directory gives " + num(size) + " bytes, its blocks hold " +
                               num(blocks.size() * kBlockSize));
    }
    const auto data = image.subspan(d * kBlockSize, kBlockSize);
    check_title(data, blocks.size(), entry);
    entry.kind = game_kind(raw, data, entry.problems);
    entry.first_block = d;
    entry.blocks = static_cast<std::uint32_t>(blocks.size());
    listing.saves.push_back(std::move(entry));
  }
  // This has to wait until all the saves are walked, or blocks of later saves would look
  // unclaimed. First blocks need no check, as each is claimed by its own save.
  for (std::uint32_t d = 1; d <= kDirectoryFrames; ++d) {
    const std::uint32_t state = card::state(image, d);
    if ((state == card::kMiddleBlock || state == card::kLastBlock) && !claims.contains(d)) {
      listing.notes.push_back("block " + num(d) + " is marked as a file's (" + hex2(state) +
                              ") but no file's chain reaches it");
    }
  }
  return listing;
}

std::string Listing::found(FileKind kind) const {
  // Relies on the order of FileKind: the kinds before `single_save` bring a whole card, those from
  // it on are one save that `detect` puts on a blank card.
  const bool fresh = kind >= FileKind::single_save;
  const std::size_t count = saves.size();
  std::string summary = std::string(display_name(kind)) + (fresh ? " on a fresh card" : "") + ", " +
                        (count == 0   ? std::string("no saves")
                         : count == 1 ? std::string("1 save")
                                      : num(count) + " saves");
  // Pointers into `saves`, valid because nothing here changes that vector.
  std::vector<const Entry*> troubled;
  for (const auto& save : saves) {
    // Other games' saves do not count here, nor does damage kept in the listing's own `problems`.
    if (save.kind.game == Game::tessalune && !save.problems.empty()) troubled.push_back(&save);
  }
  if (!troubled.empty()) {
    // Only the first problem of the first such save is spelled out; with three troubled saves the
    // summary ends in "(and 2 more of this game's saves with problems)".
    summary += "; " + troubled.front()->name + ": " + troubled.front()->problems.front();
  }
  if (troubled.size() > 1) {
    summary += " (and " + num(troubled.size() - 1) + " more of this game's saves with problems)";
  }
  return summary;
}

}  // namespace qel_core::devices::card_file
