/*
 * Keeps a history of machine states within a byte budget and a time window, and rebuilds any of
 * them as snapshot bytes. Each state is split into sections of pages; zero pages are left out and
 * pages unchanged since the previous state share its block, so a new state costs mostly what
 * changed. due() advances an internal clock and says when to capture, add_content() and
 * push_sections() store the state and evict the oldest ones, and the lookup methods find states by
 * frame. The byte count must be adjusted at every insertion and removal, because it is never
 * recomputed.
 */
#include "qel_core/session/rewind.h"

#include <algorithm>
#include <cstring>

namespace qel_core::rewind {

namespace {

constexpr std::uint32_t kNanos = 1'000'000'000;

// Tests 64 bytes at a time, then the tail singly: 130 bytes take two blocks and two single bytes.
// memcpy lets p have any alignment. An empty range counts as zero.
bool all_zero(const std::uint8_t* p, std::size_t n) {
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    std::uint64_t w[8];
    std::memcpy(w, p + i, 64);
    if ((w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7]) != 0) return false;
  }
  for (; i < n; i++) {
    if (p[i] != 0) return false;
  }
  return true;
}

}  // namespace

Time Time::plus(Time d) const {
  Time t{seconds + d.seconds, nanos + d.nanos};
  // Both nanos are below one second, so a single carry is enough: 1.7 s plus 0.5 s gives 1 s and
  // 1,200,000,000 ns, then 2 s and 200,000,000 ns.
  if (t.nanos >= kNanos) {
    t.nanos -= kNanos;
    t.seconds += 1;
  }
  return t;
}

Time Time::minus(Time earlier) const {
  // Clamps to zero instead of wrapping when earlier is not in fact earlier.
  if (*this <= earlier) return {};
  Time t{seconds - earlier.seconds, 0};
  if (nanos >= earlier.nanos) {
    t.nanos = nanos - earlier.nanos;
  } else {
    // Borrows a second: 5.2 s minus 3.7 s starts with 2 s, drops to 1 s and gets 200,000,000 +
    // 1,000,000,000 - 700,000,000 = 500,000,000 ns. The seconds cannot underflow, since the test
    // above proved this time is later.
    t.seconds -= 1;
    t.nanos = nanos + kNanos - earlier.nanos;
  }
  return t;
}

Section Section::capture(std::span<const std::uint8_t> bytes, const Section* previous,
                         bool memory) {
  Section out;
  out.len = static_cast<std::uint32_t>(bytes.size());
  out.memory = memory;
  // The budget charges each chunk once: the list holds no spare room.
  out.chunks.reserve((bytes.size() + kPage - 1) / kPage);
  // Chunks are in page order in both sections, so one forward walk pairs them up without a search
  // per page.
  std::size_t next = 0;  // the previous section's next chunk
  for (std::size_t offset = 0, page = 0; offset < bytes.size(); offset += kPage, page++) {
    const std::size_t n = std::min(kPage, bytes.size() - offset);
    const std::uint8_t* p = bytes.data() + offset;
    if (previous) {
      while (next < previous->chunks.size() && previous->chunks[next].page < page) next += 1;
      if (next < previous->chunks.size() && previous->chunks[next].page == page) {
        const Block& old = previous->chunks[next].block;
        // The last page may be short, so sizes must match before the bytes are compared.
        if (old->size() == n && std::memcmp(old->data(), p, n) == 0) {
          out.chunks.push_back({static_cast<std::uint32_t>(page), old});
          continue;
        }
      }
    }
    // A page without a chunk means all zeros; lay_out() relies on this.
    if (all_zero(p, n)) continue;
    out.chunks.push_back({static_cast<std::uint32_t>(page),
                          std::make_shared<const std::vector<std::uint8_t>>(p, p + n)});
  }
  out.chunks.shrink_to_fit();
  return out;
}

void Section::lay_out(std::vector<std::uint8_t>& out) const {
  const std::size_t start = out.size();
  // The zero fill supplies the pages that have no chunk. Appending after start lets several
  // sections follow one another in out.
  out.resize(start + len, 0);
  for (const Chunk& c : chunks) {
    std::memcpy(out.data() + start + std::size_t{c.page} * kPage, c.block->data(), c.block->size());
  }
}

std::vector<std::uint8_t> Checkpoint::content(const std::vector<Section>& sections) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> region;
  snapshot::Writer w(out);
  for (const Section& s : sections) {
    if (!s.memory) {
      s.lay_out(out);
      continue;
    }
    // The writer encodes memory sections from plain bytes, so each is first laid out in region,
    // which is emptied and used again.
    region.clear();
    s.lay_out(region);
    w.memory(region);
  }
  return out;
}

std::optional<std::string> Rewind::configure(std::uint64_t max_bytes,
                                             std::uint32_t interval_seconds,
                                             std::uint32_t history_seconds, Time now) {
  // A refused call returns before anything is changed, so the old settings and history stay in
  // force.
  if (max_bytes > kMaxBudget || interval_seconds < 1 || interval_seconds > history_seconds ||
      history_seconds > kMaxSeconds) {
    return "rewind needs at most " + std::to_string(kMaxBudget) +
           " bytes, and 1 <= interval <= history <= " + std::to_string(kMaxSeconds) + " seconds";
  }
  // A new budget discards the history and lifts an earlier failure. Changing only the interval or
  // the window keeps the states, apart from those that prune() now finds too old.
  if (max_bytes != max_bytes_) {
    clear();
    failure_.reset();
  }
  max_bytes_ = max_bytes;
  interval_seconds_ = interval_seconds;
  history_seconds_ = history_seconds;
  prune();
  rebase(now);
  return std::nullopt;
}

bool Rewind::due(Time now) {
  // The clock moves only by forward steps of now. After a step back it stands still, and
  // last_seen_ still takes the new value so that later progress counts from there.
  if (now > last_seen_) clock_ = clock_.plus(now.minus(last_seen_));
  last_seen_ = now;
  prune();
  if (max_bytes_ == 0 || failure_) return false;
  if (checkpoints_.empty()) return true;
  if (clock_ < last_capture_) return false;
  // Only whole seconds count: with an interval of 2, a gap of 1.9 s is not yet due.
  return clock_.minus(last_capture_).seconds >= interval_seconds_;
}

std::uint64_t Rewind::cost(const Checkpoint& c) const {
  std::uint64_t total = 0;
  for (const Section& s : c.sections) {
    total += kSectionCost + kChunkCost * s.chunks.size();
    for (const Chunk& chunk : s.chunks) {
      // A block is charged only while a single checkpoint holds it. A new state thus pays nothing
      // for blocks it shares, and removing a state leaves shared ones charged to the neighbour
      // that keeps them. This holds only if cost() runs before the checkpoint is removed and no
      // copies of its sections exist. Sizes round up to 8, so 13 bytes count as 16.
      if (chunk.block.use_count() == 1) total += (chunk.block->size() + 7) / 8 * 8 + kBlockOverhead;
    }
  }
  return total;
}

void Rewind::add_content(std::uint64_t frame, std::vector<Section> memory, Time now) {
  const Checkpoint* newest = checkpoints_.empty() ? nullptr : &checkpoints_.back();
  const auto previous = [&](std::size_t k) { return newest ? &newest->sections[k] : nullptr; };
  const std::span<const std::uint8_t> content(scratch_);
  const auto& b = boundaries_;
  std::vector<Section> sections;
  sections.reserve(kSections);
  sections.push_back(Section::capture(content.first(b[0]), previous(0), false));
  for (Section& m : memory) sections.push_back(std::move(m));
  for (std::size_t k = 0; k < b.size(); k++) {
    const std::size_t to = k + 1 < b.size() ? b[k + 1] : content.size();
    // Index 5 + k names the same section in the previous state only if memory brings exactly four
    // sections after the first one. The last piece runs to the end of the content.
    sections.push_back(Section::capture(content.subspan(b[k], to - b[k]), previous(5 + k), false));
  }
  push_sections(frame, std::move(sections), now);
}

void Rewind::push_sections(std::uint64_t frame, std::vector<Section> sections, Time now) {
  Checkpoint c{frame, clock_, std::move(sections)};
  bytes_ += cost(c);
  checkpoints_.push_back(std::move(c));
  if (checkpoints_.size() > capacity_) {
    // capacity_ models the list's slots for the budget: 4 at first, then doubled to 8, 16 and so
    // on.
    const std::size_t grown = std::max<std::size_t>(4, capacity_ * 2);
    bytes_ += kSlotCost * (grown - capacity_);
    capacity_ = grown;
  }
  while (bytes_ > max_bytes_) {
    // Spare slots are given up before any state is. Once a state is removed, its slot becomes
    // spare and is credited on the next pass.
    if (capacity_ > checkpoints_.size()) {
      bytes_ -= kSlotCost * (capacity_ - checkpoints_.size());
      capacity_ = checkpoints_.size();
      continue;
    }
    if (checkpoints_.size() == 1) {
      // Read before clear() sets bytes_ to zero. The failure makes due() answer false until
      // configure() changes the budget.
      const std::uint64_t needed = bytes_;
      clear();
      failure_ = "one state needs " + std::to_string(needed) + " bytes; rewind budget is " +
                 std::to_string(max_bytes_);
      return;
    }
    remove_oldest();
  }
  last_seen_ = now;
  last_capture_ = clock_;
}

void Rewind::remove_oldest() {
  bytes_ -= cost(checkpoints_.front());
  checkpoints_.pop_front();
}

void Rewind::remove_newest() {
  bytes_ -= cost(checkpoints_.back());
  checkpoints_.pop_back();
}

std::optional<std::size_t> Rewind::before(std::uint64_t frame) const {
  // Scans from the newest, so the first hit is the latest state strictly before frame. With frames
  // 10, 20 and 30, asking for 30 gives index 1.
  for (std::size_t k = checkpoints_.size(); k-- > 0;) {
    if (checkpoints_[k].frame < frame) return k;
  }
  return std::nullopt;
}

std::optional<Restorable> Rewind::peek_before(std::uint64_t frame) const {
  const auto k = before(frame);
  if (!k) return std::nullopt;
  return Restorable{checkpoints_[*k].frame, Checkpoint::content(checkpoints_[*k].sections)};
}

bool Rewind::drop_before(std::uint64_t frame) {
  const auto k = before(frame);
  if (!k) return false;
  while (checkpoints_.size() > *k + 1) remove_newest();
  // The clock must be taken from the found state before that state is removed too. With frames 10,
  // 20 and 30, dropping before 30 sets the clock to the time of 20 and leaves only 10.
  clock_ = checkpoints_.back().time;
  last_capture_ = clock_;
  remove_newest();
  return true;
}

std::optional<Restorable> Rewind::pop_before(std::uint64_t frame) {
  // The bytes are rebuilt first, because drop_before() removes the state they come from.
  auto found = peek_before(frame);
  if (found) drop_before(frame);
  return found;
}

std::optional<Restorable> Rewind::previous(std::uint64_t frame, std::uint64_t steps) const {
  std::size_t candidates = checkpoints_.size();
  // A newest state at the current frame is not a step back. With frames 10, 20 and 30, one step
  // from 30 gives 20, but one step from 35 gives 30.
  if (candidates > 0 && checkpoints_.back().frame == frame) candidates -= 1;
  if (steps == 0 || steps > candidates) return std::nullopt;
  const Checkpoint& c = checkpoints_[candidates - steps];
  return Restorable{c.frame, Checkpoint::content(c.sections)};
}

void Rewind::truncate(std::uint64_t frame) {
  while (!checkpoints_.empty() && checkpoints_.back().frame > frame) remove_newest();
  // Time resumes from the newest state left, so the next capture is a full interval away. With
  // none left the clock stays, and due() asks for a state at once.
  if (!checkpoints_.empty()) {
    clock_ = checkpoints_.back().time;
    last_capture_ = clock_;
  }
}

void Rewind::prune() {
  // minus() stops at zero, so nothing expires before the clock has run a full window.
  const Time cutoff = clock_.minus(Time{history_seconds_, 0});
  while (!checkpoints_.empty() && checkpoints_.front().time < cutoff) remove_oldest();
}

// Leaves failure_, last_seen_ and the configured limits alone; a caller that wants the failure
// lifted must reset it.
void Rewind::clear() {
  checkpoints_ = {};
  capacity_ = 0;
  bytes_ = 0;
  clock_ = {};
  last_capture_ = {};
  scratch_ = {};
  boundaries_ = {};
}

double Rewind::available_seconds() const {
  if (checkpoints_.empty()) return 0;
  return clock_.minus(checkpoints_.front().time).as_seconds();
}

json::Value Rewind::status() const {
  const bool any = !checkpoints_.empty();
  // No history: the integer 0, which every JSON tool writes back unchanged.
  return {{"available_seconds", any ? json::Value(available_seconds()) : json::Value(0)},
          {"bytes", bytes_},
          {"error", failure_ ? json::Value(*failure_) : json::Value()},
          {"history_seconds", history_seconds_},
          {"interval_seconds", interval_seconds_},
          {"max_bytes", max_bytes_},
          {"newest_frame", any ? json::Value(checkpoints_.back().frame) : json::Value()},
          {"oldest_frame", any ? json::Value(checkpoints_.front().frame) : json::Value()},
          {"states", checkpoints_.size()}};
}

}  // namespace qel_core::rewind
