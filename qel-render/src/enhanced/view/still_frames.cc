// The still-screen skip: the view's buffers area by area, and the displays that show the
// picture on show.
#include "qel_render/enhanced/view/still_frames.h"

#include <algorithm>

#include "qel_render/enhanced/capture.h"
#include "qel_render/enhanced/view/game_view.h"

namespace qel_render::enhanced::view {
namespace {

namespace trace = qel_gpu::trace;

// Decides for each trace whether the view has to present again or may leave up the picture already
// shown. Buffers keeps the latest drawing of the areas in memory and marks as stale the places
// whose samples were overwritten since. StillFrames::take() hands the trace to it first, then
// builds a key from the display, the settings in force and the serials of the displayed areas, and
// decide() compares that key with those already showing. A present resets what later calls are
// compared with, so traces have to arrive in order.
static_assert(StillFrames::kMostWaiting <= GameView::kMostPending / 2,
              "a present takes in what waits well before the view drops it");

// Empty rectangles are dropped, so a list that stays empty really means that nothing changed.
void add_once(std::vector<trace::VramRect>& rects, const trace::VramRect& r) {
  if (area(r) != 0 && std::ranges::find(rects, r) == rects.end()) rects.push_back(r);
}

}  // namespace

// Drops the held areas that `drawn` meets and marks what the remaining ones sampled from the
// changed places. It does not hold `drawn` itself: take() adds it once the whole frame has
// settled.
void Buffers::draw_anew(const AreaDrawing& drawn) {
  // Where it changes what it draws over: where its records differ from those of the one area
  // it replaces, and where that one's samples changed; everywhere when it replaces others.
  const auto over = [&drawn](const Held& h) { return meets(h.drawing.area, drawn.area); };
  const auto before = std::ranges::find_if(held_, over);
  const bool one = before != held_.end() && before->drawing.area == drawn.area &&
                   std::ranges::count_if(held_, over) == 1;
  std::vector<trace::VramRect> changed;
  if (one) {
    const std::vector<RecordDrawing>& now = drawn.records;
    const std::vector<RecordDrawing>& was = before->drawing.records;
    // Records are paired by index. With A, B, C before and A, X now, the places of X, B and C
    // count as changed; a record inserted in front shifts the rest and merely reports more.
    for (std::size_t k = 0; k < std::max(now.size(), was.size()); k++) {
      if (k < now.size() && k < was.size() && now[k].digest == was[k].digest) continue;
      if (k < now.size()) add_once(changed, now[k].area);
      if (k < was.size()) add_once(changed, was[k].area);
    }
    // Equal digests are not enough here: a record that sampled overwritten memory draws something
    // else this time.
    for (const trace::VramRect& c : before->stale) add_once(changed, c);
  }
  if (!one || changed.size() > kMostChanges) {
    changed.assign(1, drawn.area);
    // A replaced area can reach beyond the new one, so its whole rectangle counts too. This has to
    // run before the erase below.
    for (const Held& h : held_)
      if (over(h)) add_once(changed, h.drawing.area);
  }
  std::erase_if(held_, over);
  if (changed.empty()) return;
  // One rectangle around all the changes turns away most reads before the list is walked.
  trace::VramRect bounds = changed.front();
  for (const trace::VramRect& c : changed) bounds = covering(bounds, c);
  const auto changes = [&](const trace::VramRect& read) {
    return meets(read, bounds) && std::ranges::any_of(changed, [&read](const trace::VramRect& c) {
             return meets(read, c);
           });
  };
  // The mark is where the reading record draws, not where it reads, so that a later draw_anew()
  // can pass the change on to the readers of that place in turn.
  for (Held& h : held_) {
    for (const RecordDrawing& r : h.drawing.records)
      // One kept for the widened view draws nowhere in memory, but somewhere in its area.
      if (std::ranges::any_of(r.reads(), changes))
        add_once(h.stale, area(r.area) != 0 ? r.area : h.drawing.area);
    if (h.stale.size() > kMostChanges) h.stale.assign(1, h.drawing.area);
  }
}

// Within one frame, a record that samples a place before a later record writes it saw the older
// contents, so repeating the same frame may give another picture. Such a reader is marked stale
// although it was just drawn. Example: a record at 5 reading what a record at 9 writes is marked,
// unless a replacing record before 5 covered that part.
void Buffers::read_before(Held& reader, const AreaDrawing& writer,
                          std::span<const RecordDrawing> replacing) {
  const auto reads_in = [](const RecordDrawing& r, const trace::VramRect& rect) {
    return std::ranges::any_of(r.reads(),
                               [&rect](const trace::VramRect& read) { return meets(read, rect); });
  };
  // Whether what `r` reads of the later record's area is written first, whole, by another.
  const auto written_first = [&replacing](const RecordDrawing& r, const RecordDrawing& later) {
    // One single earlier record must cover the shared part; two that cover half each do not count.
    return std::ranges::all_of(r.reads(), [&](const trace::VramRect& read) {
      const trace::VramRect o = overlap(read, later.area);
      return area(o) == 0 || std::ranges::any_of(replacing, [&](const RecordDrawing& e) {
               return e.at < r.at && area(overlap(e.area, o)) == area(o);
             });
    });
  };
  // Bounds the work of one call: each record that reads in the writer's area adds the writer's
  // full record count. Past the limit the whole reader is given up as stale, which costs a redraw
  // but no wrong match.
  std::size_t pairs = 0;
  for (const RecordDrawing& r : reader.drawing.records) {
    if (!reads_in(r, writer.area)) continue;
    pairs += writer.records.size();
    if (pairs > kMostPairs) {
      reader.stale.assign(1, reader.drawing.area);
      return;
    }
    if (std::ranges::any_of(writer.records, [&](const RecordDrawing& w) {
          return w.at > r.at && reads_in(r, w.area) && !written_first(r, w);
        }))
      add_once(reader.stale, area(r.area) != 0 ? r.area : reader.drawing.area);
    if (reader.stale.size() > kMostChanges) {
      reader.stale.assign(1, reader.drawing.area);
      return;
    }
  }
}

bool Buffers::take(const trace::Trace& trace) {
  bool held_all = true;
  const auto holds = [this](const AreaDrawing& a) {
    return std::ranges::any_of(held_,
                               [&a](const Held& h) { return h.stale.empty() && h.drawing == a; });
  };
  for (std::vector<AreaDrawing>& frame : frame_drawings(trace)) {
    // A frame held in full leaves the serials alone, so holding() keeps its value.
    if (std::ranges::all_of(frame, holds)) continue;
    held_all = false;
    // One of the frame's own areas whose samples another changed is drawn anew in its turn.
    std::vector<bool> anew(frame.size());
    // Repeats until a round draws nothing. If B reads A, comes first and only A differs, round one
    // passes B and draws A, which makes B stale, and round two draws B. Each area is drawn at most
    // once, so the loop ends.
    for (bool more = true; more;) {
      more = false;
      for (std::size_t k = 0; k < frame.size(); k++) {
        if (anew[k] || holds(frame[k])) continue;
        anew[k] = more = true;
        draw_anew(frame[k]);
      }
    }
    const std::size_t first = held_.size();
    std::vector<RecordDrawing> replacing;
    for (std::size_t k = 0; k < frame.size(); k++) {
      // Gathered from the areas still held as well, and before the move below empties the frame's
      // entry.
      for (const RecordDrawing& r : frame[k].records)
        if (r.replaces) replacing.push_back(r);
      // The fresh serial is what makes holding() differ for a display over this area.
      if (anew[k]) held_.push_back({std::move(frame[k]), ++serial_, {}});
    }
    // The areas just drawn are both the readers and the writers of their frame.
    for (std::size_t reader = first; reader < held_.size(); reader++)
      for (std::size_t writer = first; writer < held_.size(); writer++)
        read_before(held_[reader], held_[writer].drawing, replacing);
    if (held_.size() > kMostAreas) held_.clear();
  }
  return held_all;
}

// Identifies the very drawings under `rect`: drawing one of them anew changes its serial, even if
// the contents come out equal.
std::uint64_t Buffers::holding(const trace::VramRect& rect) const {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const Held& held : held_)
    if (meets(held.drawing.area, rect)) h = (h ^ held.serial) * 0x100000001b3ull;
  return h;
}

// Unlike holding(), describes contents and positions relative to `rect`, so two buffers at
// different places in memory can compare equal.
std::uint64_t Buffers::placed(const trace::VramRect& rect) const {
  std::vector<std::array<std::uint64_t, 4>> over;
  for (const Held& held : held_) {
    // An area mostly beyond it is another buffer whose edge the display shows: the console's
    // picture stands for that edge.
    const trace::VramRect& a = held.drawing.area;
    // Keeps areas with at least nine tenths inside: of a 320 by 240 area, 216 rows in view are
    // enough and 215 are not.
    if (area(a) == 0 || area(overlap(a, rect)) * 10 < area(a) * 9) continue;
    over.push_back({static_cast<std::uint64_t>(std::int64_t{a.y} - rect.y),
                    static_cast<std::uint64_t>(std::int64_t{a.x} - rect.x), held.drawing.placed,
                    held.stale.size()});
  }
  // In the order of their places, whichever was drawn first.
  std::ranges::sort(over);
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (const auto& entry : over)
    for (const std::uint64_t v : entry) h = (h ^ v) * 0x100000001b3ull;
  return h;
}

Still StillFrames::take(const trace::Trace& trace,
                        const std::optional<qel_gpu::DisplayInfo>& display, std::string_view scene,
                        const ConsolePicture& console, bool moving) {
  if (moving) {
    *this = {};
    return Still::kMoving;
  }
  // Has to precede holding() and placed(), which read the areas as this trace leaves them.
  const bool held = buffers_.take(trace);
  // A trace that brings no depth or zoom leaves the last one in force, and the digest below uses
  // that.
  if (trace.backdrop_depth) backdrop_depth_ = trace.backdrop_depth;
  if (trace.zoom) zoom_ = trace.zoom;
  const Showing now{display, shown_digest(backdrop_depth_, zoom_, display, scene),
                    display ? buffers_.holding(displayed_area(*display)) : 0};
  // What waits for the renderer: a trace held goes without its drawing.
  waiting_ += held ? static_cast<std::size_t>(std::ranges::count_if(
                         trace.ops, [](const trace::TraceOp& op) { return !draws(op); }))
                   : trace.ops.size();
  // This trace already counts in waiting_, while showing_ and console_ still describe the last
  // present, which is what decide() needs.
  const Still reason = decide(now, held, scene, console);
  if (!presents(reason)) {
    // A display found to need no present joins the list, so its next turn matches directly. When
    // the list is full it is judged afresh each time.
    if (std::ranges::find(showing_, now) == showing_.end() && showing_.size() < kMostShowing)
      showing_.push_back(now);
    return reason;
  }
  // The presented display goes to the front, where other_buffer_holds() looks for it.
  showing_.assign(1, now);
  console_ = console();
  presented_placed_ = display ? buffers_.placed(displayed_area(*display)) : 0;
  waiting_ = 0;
  return reason;
}

Still StillFrames::decide(const Showing& now, bool held, std::string_view scene,
                          const ConsolePicture& console) const {
  // Tested first, so that a screen that keeps matching cannot let the waiting operations grow
  // without end.
  if (waiting_ >= kMostWaiting) return held ? Still::kPiledUp : Still::kDrawn;
  // With a display, a match despite new drawing means the drawing met no displayed area, since a
  // new serial there would have changed the key.
  if (std::ranges::find(showing_, now) != showing_.end())
    return held ? Still::kSameDrawing : Still::kDrawnAside;
  // Drawn anew, the other buffer holds what was drawn before, not this.
  if (!held) return Still::kDrawn;
  return other_buffer_holds(now, scene, console) ? Still::kOtherBuffer : Still::kShowsOther;
}

// Recognises a flip between two buffers with the same picture. The presented position is put into
// the current display, so the digests can differ through anything but the place; then the areas,
// and last the console's pixels, must agree.
bool StillFrames::other_buffer_holds(const Showing& now, std::string_view scene,
                                     const ConsolePicture& console) const {
  if (showing_.empty() || !showing_.front().display || !now.display || !console_) return false;
  qel_gpu::DisplayInfo there = *now.display;
  there.x = showing_.front().display->x;
  there.y = showing_.front().display->y;
  if (shown_digest(backdrop_depth_, zoom_, there, scene) != showing_.front().shown ||
      buffers_.placed(displayed_area(*now.display)) != presented_placed_)
    return false;
  // Fetched after the cheaper digests have matched; it also covers areas that placed() leaves out.
  const std::optional<qel_gpu::Rgba8Picture> picture = console();
  return picture && picture->width == console_->width && picture->height == console_->height &&
         picture->pixels == console_->pixels;
}

}  // namespace qel_render::enhanced::view
