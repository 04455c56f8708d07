// The game program's three rings as the recorder keeps them: the table of recent projections,
// the page table of RAM words that hold projected coordinates, and the revealed faces waiting
// for their place in the drawing order.
#include <algorithm>
#include <cstring>

#include "lib/fields.h"
#include "qel_gpu/gpu.h"

namespace qel_gpu::trace {
namespace {

// Reads fixed-size entries from three rings and turns them into tables the drawing commands
// consult. ingest must take projections first, since link and reveal accept a number only if its
// projection is present and has the same screen word. Links fill a page table indexed by RAM
// address; revealed faces wait in chains under a position. trace_source takes the chain when the
// command list reaches that position and draws its faces there. prune_revealed drops faces whose
// position never came.
constexpr std::size_t kProjectionEntry = 40;
constexpr std::size_t kLinkEntry = 16;
constexpr std::size_t kRevealEntry = 64;
constexpr std::size_t kFaceWords = 12;
constexpr std::uint32_t kAddressBits = 0xFFFFFF;
constexpr std::uint32_t kPositionMask = 0xFFFFFC;
constexpr std::uint32_t kPlacementSpan = 4'095;

// Copying the bytes avoids an unaligned read through a cast pointer.
std::uint32_t word_at(const std::uint8_t* bytes, std::size_t at) {
  std::uint32_t w;
  std::memcpy(&w, bytes + at, 4);
  return w;
}

std::uint16_t half_at(const std::uint8_t* bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// Every whole entry of both runs, in ring order.
template <class Each>
void each_entry(const RingRuns& runs, std::size_t size, Each each) {
  // Each run is cut into entries separately, so an entry must not straddle the two; leftover bytes
  // at the end of a run are passed over.
  for (const std::span<const std::uint8_t> run : {runs.first, runs.second}) {
    for (std::size_t at = 0; at + size <= run.size(); at += size) {
      each(run.subspan(at, size));
    }
  }
}

Projection projection_of(const std::uint8_t* e) {
  Projection p;
  p.sxy = word_at(e, 0);
  p.sz = half_at(e, 4);
  p.kind = e[6];
  p.x = static_cast<std::int32_t>(word_at(e, 8));
  p.y = static_cast<std::int32_t>(word_at(e, 12));
  p.offset = word_at(e, 16);
  p.h = half_at(e, 20);
  p.owner = word_at(e, 24);
  for (std::size_t i = 0; i < 3; ++i) {
    p.view[i] = static_cast<std::int32_t>(word_at(e, 28 + 4 * i));
  }
  return p;
}

std::size_t position_bit(std::uint32_t position) {
  // Several positions can share a bit, so a set bit means only that a face may wait there, and a
  // clear one that none does. The mask needs kPositionBits to be a power of two.
  return (position >> 2) & (Recorder::kPositionBits - 1);
}

}  // namespace

void Recorder::ingest(std::uint32_t first, const RingRuns& projection_entries,
                      const RingRuns& links, const RingRuns& reveals) {
  if (projections.empty()) {
    projections.resize(kProjections);
    sources.assign(kProjections, 0);
  }
  pages.resize(kPages);
  // A jump in the numbering means the stored projections no longer lead up to the new ones, so the
  // window starts again from nothing.
  if (first != next_projection) {
    next_projection = first;
    window = 0;
  }
  std::uint64_t read = 0;
  each_entry(projection_entries, kProjectionEntry, [&](std::span<const std::uint8_t> e) {
    scene_data = true;
    const Projection p = projection_of(e.data());
    // The low 16 bits of the number pick its place in the table: 70000 goes to 4464, replacing
    // what was there.
    const std::uint32_t at = next_projection & 0xFFFF;
    sources[at] = act_on(p, next_projection, word_at(e.data(), 8), word_at(e.data(), 12));
    projections[at] = p;
    next_projection += 1;
    read += 1;
  });
  // The window is how many of the latest projections count as present, and never exceeds the
  // table.
  window = static_cast<std::uint32_t>(std::min<std::uint64_t>(window + read, kProjections));
  each_entry(links, kLinkEntry, [this](std::span<const std::uint8_t> e) { link(e); });
  each_entry(reveals, kRevealEntry, [this](std::span<const std::uint8_t> e) { reveal(e); });
  prune_maps();
}

void Recorder::link(std::span<const std::uint8_t> entry) {
  const std::uint32_t address = word_at(entry.data(), 0) & kAddressBits;
  const std::size_t page = address >> 10;
  if (page >= kPages) {
    return;
  }
  const std::uint32_t word = word_at(entry.data(), 4);
  const std::uint32_t number_plus_one = word_at(entry.data(), 12);
  // The projection must still be in the window and have the very word that was stored; a reused
  // number alone is not enough.
  const bool links = number_plus_one != 0 && valid(number_plus_one - 1) &&
                     projections[(number_plus_one - 1) & 0xFFFF].sxy == word;
  std::unique_ptr<Page>& words = pages[page];
  if (links && !words) {
    words = std::make_unique<Page>();
  }
  // An entry that does not link clears the word, so an overwritten coordinate loses its old
  // projection. Pages are created only for real links.
  if (words) {
    (*words)[(address >> 2) & 255] = links ? PageEntry{word, number_plus_one} : PageEntry{};
  }
}

void Recorder::reveal(std::span<const std::uint8_t> entry) {
  scene_data = true;
  const std::uint8_t* e = entry.data();
  const std::uint32_t counts = word_at(e, 4);
  const std::uint32_t word_count = counts & 0xFF, vertex_count = (counts >> 8) & 0xFF;
  // These limits keep the later reads inside the entry: 16 bytes of header and 12 words make its
  // 64.
  if (word_count < 1 || word_count > kFaceWords || vertex_count > 4) {
    return;
  }
  std::array<std::uint32_t, kFaceWords> words;
  for (std::size_t i = 0; i < kFaceWords; ++i) {
    words[i] = word_at(e, 16 + 4 * i);
  }
  const std::uint32_t op = words[0] >> 24;
  // The polygon's own vertex count sets its length; the entry's serves only for the slots, so
  // that faces given in screen space (no projected vertex) are kept.
  const fields::PolygonWords layout = fields::polygon_words(words[0]);
  if (op < 0x20 || op > 0x3F || word_count != layout.length) {
    return;
  }
  const std::uint32_t count = word_at(e, 8), before = word_at(e, 12);
  Revealed face;
  // With before at 0 the vertices are the latest ones: count 100 and three vertices give 97, 98,
  // 99. Otherwise each byte is a distance back: 0x020509 gives 91, 95, 98. A slot is filled only
  // if that projection's screen word equals the face's own.
  for (std::uint32_t i = 0; i < vertex_count && i < layout.count; ++i) {
    const std::uint32_t number =
        before == 0 ? count - vertex_count + i : count - ((before >> (8 * i)) & 0xFF);
    if (valid(number) && projections[number & 0xFFFF].sxy == words[layout.xy[i]]) {
      face.slots[i] = number;
    }
  }
  const std::uint32_t position = word_at(e, 0) & kPositionMask;
  positions.set(position_bit(position));
  const auto newest = deferred.find(position);
  // The new face points to the previous newest, and deferred then points to it, so a chain runs
  // from newest to oldest.
  face.next = newest == deferred.end() ? kNoFace : newest->second;
  face.words = FaceWords::from(std::span<const std::uint32_t>(words.data(), word_count));
  face.frame = frame_count;
  std::uint32_t slot;
  if (free_faces.empty()) {
    slot = static_cast<std::uint32_t>(faces.size());
    faces.push_back(face);
  } else {
    slot = free_faces.back();
    free_faces.pop_back();
    faces[slot] = face;
  }
  deferred[position] = slot;
}

void Recorder::prune_maps() {
  if (anchors.size() > kKeptAnchors) {
    // Only anchors outside the window go, so the map may stay above its limit.
    std::erase_if(anchors, [this](const auto& a) { return !valid(a.second); });
  }
  if (placements.size() > kKeptPlacements) {
    std::erase_if(placements,
                  [this](const auto& p) { return placement_counter - p.second > kPlacementSpan; });
    // The cache answers as the map does.
    last_placement.reset();
  }
}

std::uint32_t Recorder::take_position(std::uint32_t position) {
  // The bit set answers most misses without a map lookup. On a hit the map entry is removed but
  // the faces are not freed: that is left to the caller.
  if (deferred.empty() || !positions.test(position_bit(position))) {
    return kNoFace;
  }
  const auto found = deferred.find(position & kPositionMask);
  if (found == deferred.end()) {
    return kNoFace;
  }
  const std::uint32_t newest = found->second;
  deferred.erase(found);
  return newest;
}

void Recorder::free_chain(std::uint32_t face) {
  // Freeing only lists the index, so the face's next can still be read afterwards.
  for (; face != kNoFace; face = faces[face].next) {
    free_faces.push_back(face);
  }
}

void Recorder::prune_revealed() {
  // Shared bits cannot be cleared one by one, so the set is rebuilt from the positions that
  // survive.
  positions.reset();
  // At frame 10, faces of frame 8 stay and those of frame 7 go.
  const auto old = [this](std::uint32_t face) { return frame_count - faces[face].frame > 2; };
  for (auto it = deferred.begin(); it != deferred.end();) {
    if (old(it->second)) {
      free_chain(it->second);
      it = deferred.erase(it);
      continue;
    }
    for (std::uint32_t face = it->second; faces[face].next != kNoFace;) {
      const std::uint32_t next = faces[face].next;
      // Chains run newest first, so behind the first old face all are old and the rest can be cut
      // off at once.
      if (old(next)) {
        free_chain(next);
        faces[face].next = kNoFace;
        break;
      }
      face = next;
    }
    positions.set(position_bit(it->first));
    ++it;
  }
}

}  // namespace qel_gpu::trace

namespace qel_gpu {

void Gpu::trace_projection_iter(std::uint32_t first, const trace::RingRuns& projections,
                                const trace::RingRuns& links, const trace::RingRuns& faces) {
  if (trace) {
    // Settings change before the entries are read, so one batch is handled under a single set.
    trace->use_reveals();
    trace->ingest(first, projections, links, faces);
  }
}

void Gpu::trace_source(std::uint32_t address) {
  if (!trace) {
    return;
  }
  trace::Recorder& r = *trace;
  if (address != 0) {
    const auto range = std::find_if(r.dialogues.begin(), r.dialogues.end(),
                                    [address](const auto& d) { return d.first == address; });
    if (range != r.dialogues.end()) {
      // dialogue holds the end of the range entered. It is cleared when address 0 arrives while
      // the last source was that end, which is why source is updated only afterwards.
      r.dialogue = range->second;
      *range = r.dialogues.back();
      r.dialogues.pop_back();
      r.dialogue_met = true;
    }
  } else if (r.dialogue == r.source) {
    r.dialogue.reset();
  }
  r.source = address;
  r.sequence = 0;
  // The position's faces, newest first; their slots are free again, but nothing reuses them
  // before the next ingest.
  for (std::uint32_t at = r.take_position(address); at != trace::kNoFace;) {
    const trace::Revealed face = r.faces[at];
    r.free_faces.push_back(at);
    // Slot mode makes point_index use the projections recorded with the face, as its words have no
    // RAM addresses of their own. Address mode must be restored for the ordinary commands that
    // follow.
    r.link_mode = trace::LinkMode::kSlot;
    r.slots = face.slots;
    trace_before_command(face.words.view());
    trace_polygon(face.words.view(), true);
    r.link_mode = trace::LinkMode::kAddress;
    at = face.next;
  }
}

}  // namespace qel_gpu
