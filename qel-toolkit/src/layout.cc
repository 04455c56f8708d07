// The one-axis box layout solver, and what an element asks for along each axis.
#include "qel_toolkit/layout.h"

#include <algorithm>
#include <cmath>

namespace qel_toolkit {
namespace {

// An amount this small counts as used up, and an item this near its limit as having reached it, so
// that float rounding cannot keep the rounds in share going.
constexpr float kEpsilon = 1e-4f;

// A maximum below the minimum gives way to the minimum. This also keeps the bounds handed to
// std::clamp in order, which it requires.
float bounded_max(const LayoutInfo& item) { return std::max(item.max, item.min); }

// Hands `amount` to the items that can still move towards their limit, in proportion to their
// weights, until it is used or no item can move. Returns what is left.
template <class Limit, class Weight>
float share(std::span<Segment> sizes, std::span<const LayoutInfo> items, float amount, Limit limit,
            Weight weight) {
  // A round either uses the whole amount or brings at least one item to its limit, so one round
  // more than there are items is enough. With 100 to share at equal weights and room for 20 and
  // 200, the first round gives 20 and 50, the second the last 30 to the second item.
  for (std::size_t round = 0; round <= items.size() && std::fabs(amount) > kEpsilon; ++round) {
    float total_weight = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (std::fabs(limit(i) - sizes[i].size) > kEpsilon) total_weight += weight(i);
    }
    if (total_weight <= 0) break;
    float used = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      float room = limit(i) - sizes[i].size;
      if (std::fabs(room) <= kEpsilon || weight(i) <= 0) continue;
      float step = amount * weight(i) / total_weight;
      // Amount and room have the same sign, positive when growing and negative when shrinking, so
      // comparing magnitudes caps the step in both directions.
      if (std::fabs(step) > std::fabs(room)) step = room;
      sizes[i].size += step;
      used += step;
    }
    amount -= used;
  }
  return amount;
}

}  // namespace

std::vector<Segment> solve_axis(std::span<const LayoutInfo> items, float start, float length,
                                float spacing, Alignment alignment) {
  std::vector<Segment> result(items.size());
  solve_axis(items, start, length, spacing, alignment, result);
  return result;
}

// Works in three steps: each item gets its preferred size within its bounds, the difference to the
// room is shared out, and what is still spare becomes an offset or wider gaps. It writes into the
// caller's span and allocates nothing.
void solve_axis(std::span<const LayoutInfo> all_items, float start, float length, float spacing,
                Alignment alignment, std::span<Segment> result) {
  // With a result shorter than the items, only the items that fit are solved; entries of a longer
  // result past the items stay untouched.
  const std::span<const LayoutInfo> items =
      all_items.first(std::min(all_items.size(), result.size()));
  if (items.empty()) return;
  float gaps = spacing * static_cast<float>(items.size() - 1);
  float inner = length - gaps;

  // The sizes are solved in place; the positions follow from them at the end.
  const std::span<Segment> sizes = result.first(items.size());
  float total = 0;
  for (std::size_t i = 0; i < items.size(); ++i) {
    sizes[i].size = std::clamp(items[i].preferred, items[i].min, bounded_max(items[i]));
    total += sizes[i].size;
  }

  auto stretch = [&](std::size_t i) { return std::max(items[i].stretch, 0.0f); };
  auto even = [](std::size_t) { return 1.0f; };
  float spare = inner - total;
  if (spare > 0) {
    auto grow_to = [&](std::size_t i) { return bounded_max(items[i]); };
    spare = share(sizes, items, spare, grow_to, stretch);
    // Stretched where no item has a stretch of its own, the items share the spare alike.
    if (alignment == Alignment::Stretch &&
        std::none_of(items.begin(), items.end(),
                     [](const LayoutInfo& item) { return item.stretch > 0; }))
      spare = share(sizes, items, spare, grow_to, even);
  } else if (spare < 0) {
    // Items with a stretch give way first, the others only for what is then still lacking. Two
    // items of 100 in a room of 120, the first with stretch 1 and minimum 40, the second with
    // stretch 0 and minimum 20, end at 40 and 80.
    auto shrink_to = [&](std::size_t i) { return items[i].min; };
    spare = share(sizes, items, spare, shrink_to, stretch);
    spare = share(sizes, items, spare, shrink_to, even);
    spare = 0;
  }
  // Items that cannot shrink enough run past the end; a negative spare here would move them before
  // the start instead.
  spare = std::max(spare, 0.0f);

  float offset = 0, extra_gap = 0;
  float count = static_cast<float>(items.size());
  // With 30 to spare and three items, SpaceBetween widens both gaps by 15; SpaceAround widens them
  // by 10 and leaves 5 at either end.
  switch (alignment) {
    case Alignment::Stretch:
    case Alignment::Start:
      break;
    case Alignment::Center:
      offset = spare / 2;
      break;
    case Alignment::End:
      offset = spare;
      break;
    case Alignment::SpaceBetween:
      // A lone item has no gap to widen, and count - 1 would divide by zero, so it is centred.
      if (items.size() > 1)
        extra_gap = spare / (count - 1);
      else
        offset = spare / 2;
      break;
    case Alignment::SpaceAround:
      extra_gap = spare / count;
      offset = extra_gap / 2;
      break;
  }
  float position = start + offset;
  for (std::size_t i = 0; i < items.size(); ++i) {
    result[i].position = position;
    position += result[i].size + spacing + extra_gap;
  }
}

// Sums what the items ask for, using the same bounds as solve_axis, so that a box given its
// preferred length fits its items at theirs. An empty box keeps only its padding and may grow
// without bound.
LayoutInfo along(std::span<const LayoutInfo> items, float spacing, float padding) {
  LayoutInfo box{padding, padding, padding, items.empty() ? 1.0f : 0.0f};
  if (!items.empty()) {
    float gaps = spacing * static_cast<float>(items.size() - 1);
    box.min += gaps;
    box.preferred += gaps;
    box.max += gaps;
  } else {
    box.max = kUnbounded;
  }
  for (const LayoutInfo& item : items) {
    box.min += item.min;
    box.preferred += std::clamp(item.preferred, item.min, bounded_max(item));
    box.max += bounded_max(item);
    box.stretch = std::max(box.stretch, item.stretch);
  }
  return box;
}

LayoutInfo across(std::span<const LayoutInfo> items, float padding) {
  if (items.empty()) return {padding, padding, kUnbounded, 1};
  // Minimum and preferred start low to find the largest, maximum and stretch start high to find
  // the smallest: the box can grow only as far as its least willing item.
  LayoutInfo box{0, 0, kUnbounded, kUnbounded};
  for (const LayoutInfo& item : items) {
    box.min = std::max(box.min, item.min);
    box.preferred =
        std::max(box.preferred, std::clamp(item.preferred, item.min, bounded_max(item)));
    box.max = std::min(box.max, bounded_max(item));
    box.stretch = std::min(box.stretch, item.stretch);
  }
  // One item's minimum may exceed another's maximum, and the minimum wins: items of 10 to 50 and
  // 80 to 100 give a box of exactly 80.
  box.max = std::max(box.max, box.min);
  box.preferred = std::clamp(box.preferred, box.min, box.max);
  box.min += padding;
  box.preferred += padding;
  box.max += padding;
  return box;
}

// The item takes the whole length as far as its bounds allow. Capped at 60 in a length of 100 it
// sits at 0 for Start, 40 for End and 20 for the other alignments. One whose minimum is larger
// than the length begins at the start and overhangs the end.
Segment place_across(const LayoutInfo& item, float start, float length, Alignment alignment) {
  float size = std::clamp(length, item.min, bounded_max(item));
  float spare = std::max(length - size, 0.0f);
  float offset = alignment == Alignment::Start ? 0
                 : alignment == Alignment::End ? spare
                                               : spare / 2;
  return {start + offset, size};
}

}  // namespace qel_toolkit
