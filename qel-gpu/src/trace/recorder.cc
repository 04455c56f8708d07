// The recorder's own bookkeeping: restarts, projection lookups, the reveal settings, dialogue
// ranges, sprite alternatives and reading video memory into the trace.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "qel_gpu/pixels.h"
#include "qel_gpu/trace.h"

namespace qel_gpu::trace {
namespace {

// Holds the recorder's state between commands and the copying of video memory into operations.
// read_rect supplies pixels to the sprite alternatives here and to the writes made when drawn
// areas are flushed. vblank closes a frame: it advances the frame count, prunes old revealed faces
// and restarts an overlong trace. point_index ties a vertex word to a projection number, either by
// slot or by the RAM address it came from.
constexpr std::uint32_t kAlternativeSpan = 65'535;

}  // namespace

SharedPixels read_rect(raster::Pixels& pixels, const VramRect& rect) {
  pixels.unchanged_since.reset();
  auto out = std::make_shared<std::vector<std::uint16_t>>(std::size_t{rect.w} * rect.h);
  const bool whole = rect.w == raster::kVramWidth && rect.h == raster::kVramHeight;
  if (whole) {
    const auto vram = pixels.deref();
    std::copy(vram.begin(), vram.end(), out->begin());
    return out;
  }
  pixels.prepare_region(rect, false);
  const std::span<const std::uint16_t, raster::kVramPixels> vram = pixels.live();
  // Only a rectangle crossing the right edge needs the per-pixel path: x 1020 with width 8 reads
  // columns 1020 to 1023, then 0 to 3. Rows wrap at 512 in both paths.
  const bool inside = rect.x + rect.w <= raster::kVramWidth;
  for (std::uint32_t row = 0; row < rect.h; ++row) {
    const std::uint16_t* from =
        vram.data() + std::size_t{(rect.y + row) & 511u} * raster::kVramWidth;
    std::uint16_t* to = out->data() + std::size_t{row} * rect.w;
    if (inside) {
      std::copy_n(from + rect.x, rect.w, to);
      continue;
    }
    for (std::uint32_t column = 0; column < rect.w; ++column) {
      to[column] = from[(rect.x + column) & 1023u];
    }
  }
  return out;
}

void keep_alternative(Alternatives& list, std::uint32_t first, std::uint32_t end,
                      SpriteFacing facing) {
  // Pictures are dropped here and read by alternative when a primitive first asks for them.
  facing.pictures.clear();
  list.push_back({first, end, std::make_shared<SpriteFacing>(std::move(facing))});
  std::erase_if(list, [end](const KeptAlternative& k) { return end - k.first > kAlternativeSpan; });
}

SharedFacing alternative(Alternatives& list, std::uint32_t n, raster::Pixels& pixels) {
  const auto found = std::find_if(list.rbegin(), list.rend(), [n](const KeptAlternative& k) {
    // One unsigned comparison tests both ends, even when numbers wrap: for 10 to 14, n = 13 gives
    // 3 < 4, while n = 9 becomes huge and fails. The search runs backwards, so the newest range
    // wins.
    return n - k.first < k.end - k.first;
  });
  if (found == list.rend()) {
    return nullptr;
  }
  std::shared_ptr<SpriteFacing>& facing = found->facing;
  // Pictures are read once and reused by later calls.
  if (facing->pictures.empty() && !facing->textures.empty()) {
    // Primitives may already share the record: they keep the copy they have.
    if (facing.use_count() > 1) {
      facing = std::make_shared<SpriteFacing>(*facing);
    }
    for (const auto& [rect, texels] : facing->textures) {
      facing->pictures.emplace_back(rect, read_rect(pixels, rect));
    }
  }
  return facing;
}

bool has_drawing(std::span<const TraceOp> ops) {
  return std::any_of(ops.begin(), ops.end(), [](const TraceOp& op) {
    return std::holds_alternative<Primitive>(op) || std::holds_alternative<Fill>(op) ||
           std::holds_alternative<Copy>(op) || std::holds_alternative<Write>(op);
  });
}

void Recorder::restart() {
  ops.clear();
  fresh = true;
  identity.reset();
}

void Recorder::vblank() {
  // Only frames that brought projections or revealed faces are counted, so the age of a face does
  // not grow while none arrive. The count must advance before prune_revealed uses it.
  if (std::exchange(scene_data, false)) {
    frame_count += 1;
  }
  prune_revealed();
  const std::size_t before = ops.size();
  ops.emplace_back(VBlank{});
  if (before >= kKeptOps) {
    restart();
  }
}

std::optional<std::uint32_t> Recorder::point_index(std::uint32_t word, std::size_t word_index,
                                                   std::size_t slot) const {
  if (link_mode == LinkMode::kSlot) {
    return slot < slots.size() ? slots[slot] : std::nullopt;
  }
  // A word that came from no RAM address links to nothing.
  if (word_index >= word_addresses.size() || word_addresses[word_index] == 0) {
    return std::nullopt;
  }
  const std::uint32_t address = word_addresses[word_index] & 0xFFFFFF;
  const std::size_t page = address >> 10;
  if (page >= pages.size() || !pages[page]) {
    return std::nullopt;
  }
  // Address 0x1234 is page 4, word 141. The number is stored plus one so that 0 can mean empty,
  // and the stored word must equal the drawn one, or the entry belongs to another value.
  const PageEntry& entry = (*pages[page])[(address >> 2) & 255];
  if (entry.number == 0 || entry.word != word) {
    return std::nullopt;
  }
  return entry.number - 1;
}

void Recorder::set_reveals(const std::optional<Reveals>& reveals) {
  requested = reveals;
  // Settings with neither reach nor margin leave effective empty, while requested still keeps them
  // for use_reveals.
  const bool reaches = reveals && (reveals->reach != 0 || reveals->margin != 0);
  effective = reaches ? reveals : std::nullopt;
}

void Recorder::use_reveals() {
  if (in_use && in_use->zoom != 0) {
    // The smallest nonzero zoom is kept, taken from the settings already in use. A new request
    // takes effect below, so its own zoom counts from the next call.
    zoom = std::min(in_use->zoom, zoom.value_or(in_use->zoom));
  }
  in_use = requested;
}

void Recorder::keep_dialogue(std::uint32_t first, std::uint32_t end) {
  // Once trace_source has met a range, the next one kept starts a new list. Otherwise a full list
  // loses its oldest range.
  if (std::exchange(dialogue_met, false)) {
    dialogues.clear();
  }
  if (dialogues.size() == kDialogueRanges) {
    dialogues.erase(dialogues.begin());
  }
  dialogues.emplace_back(first & 0xFFFFFC, end & 0xFFFFFC);
}

}  // namespace qel_gpu::trace
