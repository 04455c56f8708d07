// Rewind history: checkpoints in shared 4 KiB pages, the all-zero ones left out.
#include "qel_core/session/rewind.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace qel_core::rewind {

namespace {

// Keeps a budgeted history of captured states that can be stepped back through. Each state arrives
// as sections of bytes cut into pages, and a page equal to the one in the newest checkpoint shares
// its block instead of being copied. push_sections stores the sections as a checkpoint, charges
// them to bytes_ and evicts the oldest until the total fits max_bytes_. Times come from clock_, an
// internal clock that due advances and that moves back when newer history is dropped. due should
// run before a capture, since the checkpoint is stamped with clock_ as it stands.
constexpr std::uint32_t kNanos = 1'000'000'000;

// ORs eight words at a time and leaves at the first block with a set bit; memcpy keeps the load
// valid at any alignment. The byte loop covers a tail shorter than 64.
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
  // One carry is enough while both operands keep nanos below kNanos: 1 s 700,000,000 plus 2 s
  // 600,000,000 gives 3 s 1,300,000,000, then 4 s 300,000,000.
  if (t.nanos >= kNanos) {
    t.nanos -= kNanos;
    t.seconds += 1;
  }
  return t;
}

Time Time::minus(Time earlier) const {
  // Saturates at zero, which also guarantees that the borrow below has a second to take.
  if (*this <= earlier) return {};
  Time t{seconds - earlier.seconds, 0};
  if (nanos >= earlier.nanos) {
    t.nanos = nanos - earlier.nanos;
  } else {
    t.seconds -= 1;
    // kNanos is added before the subtraction so the unsigned value never dips below zero: 5 s
    // 200,000,000 minus 3 s 700,000,000 is 1 s 500,000,000.
    t.nanos = nanos + kNanos - earlier.nanos;
  }
  return t;
}

// The count and the bytes share one allocation, with the bytes starting right after the head. The
// creator is the first holder.
Block::Block(std::span<const std::uint8_t> bytes) {
  void* room = ::operator new(sizeof(Head) + bytes.size());
  head_ = new (room) Head{1, static_cast<std::uint32_t>(bytes.size())};
  if (!bytes.empty()) std::memcpy(head_ + 1, bytes.data(), bytes.size());
}

Block::~Block() {
  if (head_ && --head_->holders == 0) ::operator delete(head_);
}

Section Section::capture(std::span<const std::uint8_t> bytes, std::span<const Chunk> previous,
                         bool memory) {
  Section out;
  out.len = static_cast<std::uint32_t>(bytes.size());
  out.memory = memory;
  out.chunks.reserve((bytes.size() + kPage - 1) / kPage);
  // Both sides run in ascending page order, so this index only moves forward and the whole match
  // is one linear merge.
  std::size_t next = 0;  // the previous section's next chunk
  for (std::size_t offset = 0, page = 0; offset < bytes.size(); offset += kPage, page++) {
    // The last page may be short: 10,000 bytes give pages of 4096, 4096 and 1808.
    const std::size_t n = std::min(kPage, bytes.size() - offset);
    const std::uint8_t* p = bytes.data() + offset;
    while (next < previous.size() && previous[next].page < page) next += 1;
    if (next < previous.size() && previous[next].page == page) {
      const Block& old = previous[next].block;
      // The size test comes first because a short last page may have grown or shrunk since the
      // previous capture, and memcmp must not read past the old block.
      if (old.size() == n && std::memcmp(old.data(), p, n) == 0) {
        out.chunks.push_back({static_cast<std::uint32_t>(page), old});
        continue;
      }
    }
    // A skipped page leaves a gap in the page numbers, which lay_out reads back as zeros.
    if (all_zero(p, n)) continue;
    out.chunks.push_back({static_cast<std::uint32_t>(page), Block({p, n})});
  }
  return out;
}

void Pages::lay_out(std::vector<std::uint8_t>& out) const {
  const std::size_t start = out.size();
  // Appends len zero bytes after whatever out already holds; pages without a chunk are then
  // already right.
  out.resize(start + len, 0);
  for (const Chunk& c : chunks) {
    const std::size_t at = std::size_t{c.page} * kPage;
    // Keeps len - at below from wrapping around.
    if (at >= len) continue;
    std::memcpy(out.data() + start + at, c.block.data(), std::min(c.block.size(), len - at));
  }
}

// The record's head, then a shape for each section, then every section's chunks in order.
struct Checkpoint::Record {
  struct Shape {
    // Ends are running totals over all sections. With ends 3, 3 and 7, section 1 is empty and
    // section 2 owns chunks 3 to 6.
    std::uint32_t end;  // one past the section's last chunk
    std::uint32_t len : 31;
    std::uint32_t memory : 1;
  };
  std::uint32_t sections;
  std::uint32_t chunks;

  Shape* shapes() { return reinterpret_cast<Shape*>(this + 1); }
  Chunk* chunk_array() { return reinterpret_cast<Chunk*>(shapes() + sections); }
};

static_assert(sizeof(Chunk) + 8 <= Rewind::kChunkCost, "a chunk's room and its share of rounding");
static_assert(sizeof(Checkpoint) + 8 <= Rewind::kSlotCost,
              "a slot's room and its share of rounding");

// Sizes one allocation for head, shapes and chunks, then builds them in place. The blocks are
// moved out of the caller's sections, so their holder counts do not change.
Checkpoint::Checkpoint(std::uint64_t frame, Time time, std::span<Section> sections)
    : frame(frame), time(time) {
  std::size_t chunks = 0;
  for (const Section& s : sections) chunks += s.chunks.size();
  const std::size_t size =
      sizeof(Record) + sections.size() * sizeof(Record::Shape) + chunks * sizeof(Chunk);
  record_ = new (::operator new(size))
      Record{static_cast<std::uint32_t>(sections.size()), static_cast<std::uint32_t>(chunks)};
  Record::Shape* shape = record_->shapes();
  Chunk* chunk = record_->chunk_array();
  std::uint32_t end = 0;
  for (Section& s : sections) {
    end += static_cast<std::uint32_t>(s.chunks.size());
    new (shape++) Record::Shape{end, s.len, s.memory};
    for (Chunk& c : s.chunks) new (chunk++) Chunk{c.page, std::move(c.block)};
  }
}

Checkpoint& Checkpoint::operator=(Checkpoint&& other) noexcept {
  if (this != &other) {
    release();
    frame = other.frame;
    time = other.time;
    record_ = std::exchange(other.record_, nullptr);
  }
  return *this;
}

// Chunks were built by placement new, so they are destroyed by hand before the raw memory goes.
// record_ ends up null, which makes a second call do nothing.
void Checkpoint::release() {
  if (!record_) return;
  Chunk* chunks = record_->chunk_array();
  for (std::uint32_t k = 0; k < record_->chunks; k++) chunks[k].~Chunk();
  ::operator delete(std::exchange(record_, nullptr));
}

std::size_t Checkpoint::sections() const { return record_ ? record_->sections : 0; }

// Needs a live record and k below sections(). The spans point into the record and end with it.
Pages Checkpoint::section(std::size_t k) const {
  const Record::Shape* shapes = record_->shapes();
  const std::uint32_t begin = k == 0 ? 0 : shapes[k - 1].end;
  return {std::span<const Chunk>(record_->chunk_array() + begin, shapes[k].end - begin),
          shapes[k].len, shapes[k].memory != 0};
}

// Memory sections go through the run-length coding of Writer::memory, the others are appended as
// raw bytes. region is reused to spare an allocation per section.
std::vector<std::uint8_t> Checkpoint::content() const {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> region;
  snapshot::Writer w(out);
  for (std::size_t k = 0; k < sections(); k++) {
    const Pages s = section(k);
    if (!s.memory) {
      s.lay_out(out);
      continue;
    }
    region.clear();
    s.lay_out(region);
    w.memory(region);
  }
  return out;
}

std::optional<std::string> Rewind::configure(std::uint64_t max_bytes,
                                             std::uint32_t interval_seconds,
                                             std::uint32_t history_seconds, Time now) {
  if (max_bytes > kMaxBudget || interval_seconds < 1 || interval_seconds > history_seconds ||
      history_seconds > kMaxSeconds) {
    return "rewind needs at most " + std::to_string(kMaxBudget) +
           " bytes, and 1 <= interval <= history <= " + std::to_string(kMaxSeconds) + " seconds";
  }
  // A new budget drops the whole history and lifts an earlier failure; changing only the interval
  // or the history length keeps both.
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
  // Only forward steps of the caller's time count, so a step backwards adds nothing to clock_.
  if (now > last_seen_) clock_ = clock_.plus(now.minus(last_seen_));
  last_seen_ = now;
  prune();
  if (max_bytes_ == 0 || failure_) return false;
  if (checkpoints_.empty()) return true;
  if (clock_ < last_capture_) return false;
  // Only whole seconds count: 1.9 s after the last capture, an interval of 2 is not yet due.
  return clock_.minus(last_capture_).seconds >= interval_seconds_;
}

// Charges a block only to its sole holder. A block shared by two checkpoints was charged when the
// first was added, and is credited when the last one goes, so bytes_ holds it once. This works
// only if cost runs after adding and before releasing.
std::uint64_t Rewind::cost(const Checkpoint& c) const {
  std::uint64_t total = 0;
  for (std::size_t k = 0; k < c.sections(); k++) {
    const Pages s = c.section(k);
    total += kSectionCost + kChunkCost * s.chunks.size();
    for (const Chunk& chunk : s.chunks) {
      if (chunk.block.use_count() == 1) total += (chunk.block.size() + 7) / 8 * 8 + kBlockOverhead;
    }
  }
  return total;
}

void Rewind::add_content(std::uint64_t frame, std::vector<Section> memory, Time now) {
  // The spans taken from newest must be used up before push_sections, which may move or release
  // checkpoints.
  const Checkpoint* newest = checkpoints_.empty() ? nullptr : &checkpoints_.back();
  const auto previous = [&](std::size_t k) {
    return newest && k < newest->sections() ? newest->section(k).chunks : std::span<const Chunk>();
  };
  const std::span<const std::uint8_t> content(scratch_);
  const auto& b = boundaries_;
  std::vector<Section> sections;
  sections.reserve(kSections);
  sections.push_back(Section::capture(content.first(b[0]), previous(0), false));
  for (Section& m : memory) sections.push_back(std::move(m));
  for (std::size_t k = 0; k < b.size(); k++) {
    const std::size_t to = k + 1 < b.size() ? b[k + 1] : content.size();
    // Section 0 is the content before the first boundary and the memory sections follow it. The
    // offset 5 pairs each later piece with its predecessor only when memory holds exactly four
    // sections.
    sections.push_back(Section::capture(content.subspan(b[k], to - b[k]), previous(5 + k), false));
  }
  push_sections(frame, std::move(sections), now);
}

void Rewind::push_sections(std::uint64_t frame, std::vector<Section> sections, Time now) {
  Checkpoint c(frame, clock_, sections);
  sections = {};
  bytes_ += cost(c);
  if (checkpoints_.size() == capacity_) {
    const std::size_t grown = std::max<std::size_t>(4, capacity_ * 2);
    reslot(grown);
    bytes_ += kSlotCost * (grown - capacity_);
    capacity_ = grown;
  }
  checkpoints_.push_back(std::move(c));
  // The oldest are credited one by one but leave the queue together.
  std::size_t gone = 0;
  // Spare slots are given up first, then the oldest checkpoint. Each release leaves a slot that
  // the next pass credits.
  while (bytes_ > max_bytes_) {
    const std::size_t length = checkpoints_.size() - gone;
    if (capacity_ > length) {
      bytes_ -= kSlotCost * (capacity_ - length);
      capacity_ = length;
      continue;
    }
    if (length == 1) {
      // Read before clear, which zeroes bytes_. The failure then keeps due false until configure
      // gets a different budget.
      const std::uint64_t needed = bytes_;
      clear();
      failure_ = "one state needs " + std::to_string(needed) + " bytes; rewind budget is " +
                 std::to_string(max_bytes_);
      return;
    }
    bytes_ -= cost(checkpoints_[gone]);
    checkpoints_[gone].release();
    gone += 1;
  }
  checkpoints_.erase(checkpoints_.begin(),
                     checkpoints_.begin() + static_cast<std::ptrdiff_t>(gone));
  // Brings the real allocation in line with the slots that were charged.
  if (checkpoints_.capacity() != capacity_) reslot(capacity_);
  // Time since the last due call is not added to clock_, so it does not count towards the next
  // interval.
  last_seen_ = now;
  last_capture_ = clock_;
}

void Rewind::reslot(std::size_t slots) {
  std::vector<Checkpoint> moved;
  moved.reserve(slots);
  for (Checkpoint& c : checkpoints_) moved.push_back(std::move(c));
  checkpoints_ = std::move(moved);
}

void Rewind::remove_oldest(std::size_t n) {
  for (std::size_t k = 0; k < n; k++) {
    // Cost and release must alternate: releasing one checkpoint can make the next the sole holder
    // of a block.
    bytes_ -= cost(checkpoints_[k]);
    checkpoints_[k].release();
  }
  checkpoints_.erase(checkpoints_.begin(), checkpoints_.begin() + static_cast<std::ptrdiff_t>(n));
}

void Rewind::remove_newest() {
  bytes_ -= cost(checkpoints_.back());
  checkpoints_.pop_back();
}

std::optional<std::size_t> Rewind::before(std::uint64_t frame) const {
  for (std::size_t k = checkpoints_.size(); k-- > 0;) {
    if (checkpoints_[k].frame < frame) return k;
  }
  return std::nullopt;
}

std::optional<Restorable> Rewind::peek_before(std::uint64_t frame) const {
  const auto k = before(frame);
  if (!k) return std::nullopt;
  return Restorable{checkpoints_[*k].frame, checkpoints_[*k].content()};
}

bool Rewind::drop_before(std::uint64_t frame) {
  const auto k = before(frame);
  if (!k) return false;
  while (checkpoints_.size() > *k + 1) remove_newest();
  // The clock is read before the matching checkpoint goes too. With frames 100, 200 and 300, a
  // call for 250 leaves 100 and sets the clock to the time of 200.
  clock_ = checkpoints_.back().time;
  last_capture_ = clock_;
  remove_newest();
  return true;
}

std::optional<Restorable> Rewind::pop_before(std::uint64_t frame) {
  // The content is copied out first, because dropping releases its blocks.
  auto found = peek_before(frame);
  if (found) drop_before(frame);
  return found;
}

std::optional<Restorable> Rewind::previous(std::uint64_t frame, std::uint64_t steps) const {
  std::size_t candidates = checkpoints_.size();
  // A checkpoint at the current frame is no step back. With frames 10, 20 and 30, one step from 30
  // gives 20, but one step from 35 gives 30.
  if (candidates > 0 && checkpoints_.back().frame == frame) candidates -= 1;
  if (steps == 0 || steps > candidates) return std::nullopt;
  const Checkpoint& c = checkpoints_[candidates - steps];
  return Restorable{c.frame, c.content()};
}

void Rewind::truncate(std::uint64_t frame) {
  while (!checkpoints_.empty() && checkpoints_.back().frame > frame) remove_newest();
  if (!checkpoints_.empty()) {
    clock_ = checkpoints_.back().time;
    last_capture_ = clock_;
  }
}

void Rewind::prune() {
  // While clock_ is younger than the history length the cutoff is zero and nothing is dropped. A
  // checkpoint exactly at the cutoff stays.
  const Time cutoff = clock_.minus(Time{history_seconds_, 0});
  std::size_t old = 0;
  while (old < checkpoints_.size() && checkpoints_[old].time < cutoff) old += 1;
  remove_oldest(old);
}

// Leaves failure_ and last_seen_ alone; push_sections relies on the first to report after
// clearing.
void Rewind::clear() {
  checkpoints_ = std::vector<Checkpoint>();
  capacity_ = 0;
  bytes_ = 0;
  clock_ = {};
  last_capture_ = {};
  // Assigning `{}` would keep their storage.
  scratch_ = std::vector<std::uint8_t>();
  boundaries_ = snapshot::Boundaries();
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
