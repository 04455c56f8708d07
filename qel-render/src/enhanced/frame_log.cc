// The frame logs: the ops that drew each displayed area's current picture, restarted where a
// frame drew the area over completely; the walk also brings the native VRAM copy up to date,
// follows the presentation records and hands the rewind history on.

#include <algorithm>
#include <map>
#include <tuple>
#include <variant>

#include "qel_render/enhanced/redraw.h"
#include "qel_render/enhanced/renderer.h"

namespace qel_render::enhanced {

namespace {

using qel_gpu::trace::Copy;
using qel_gpu::trace::Fill;
using qel_gpu::trace::Primitive;
using qel_gpu::trace::TraceOp;
using qel_gpu::trace::VramRect;
using qel_gpu::trace::Write;

struct Point {
  std::uint32_t x = 0, y = 0;
  bool operator==(const Point&) const = default;
};

bool contains(const VramRect& r, Point p) {
  return r.x <= p.x && p.x < std::uint32_t{r.x} + r.w && r.y <= p.y &&
         p.y < std::uint32_t{r.y} + r.h;
}

bool contains_whole(const VramRect& outer, const VramRect& inner) {
  return area(overlap(outer, inner)) == area(inner);
}

bool covers(std::uint64_t part, std::uint64_t whole) { return part * 10 >= whole * 9; }

Point corner_of(const Primitive& p) { return {p.area[0], p.area[1]}; }

VramRect destination_of(const Copy& c) {
  return {c.destination_x, c.destination_y, c.width, c.height};
}

// A display area that a frame of this trace redrew completely and that no log shows.
struct Candidate {
  VramRect rect;
  std::size_t start = 0;
  std::shared_ptr<const VramSnapshot> snapshot;
  std::optional<Records> records;
};

// Where a log would restart: the frame start from which the rectangle was drawn over.
struct Restart {
  std::optional<std::size_t> start;
  VramRect rect;
};

void begin_picture(FrameLog& log) {
  std::swap(log.ops, log.spare);
  log.ops.clear();
  log.eye.reset();
  log.camera.reset();
  log.placements = std::make_shared<const std::vector<qel_gpu::trace::Placement>>();
  log.recorded = false;
}

}  // namespace

Records TraceRenderer::frame_records() const {
  Records r;
  if (eye) r.eye = eye->first;
  if (camera) r.camera = camera->first;
  r.placements = frame_placements;
  return r;
}

std::vector<std::pair<std::array<std::uint16_t, 2>, std::uint64_t>> TraceRenderer::log_identities()
    const {
  std::vector<std::pair<std::array<std::uint16_t, 2>, std::uint64_t>> list;
  for (const FrameLog& l : logs) list.push_back({{l.rect.x, l.rect.y}, l.identity});
  return list;
}

void TraceRenderer::note_history(std::optional<std::uint64_t> oldest, std::uint64_t at,
                                 bool checkpoint) {
  history_from = oldest;
  const bool rewound = last_noted && at < *last_noted;
  last_noted = at;
  const std::span<const std::uint16_t> vram(native_vram);
  std::erase_if(remembered, [&](Capture& c) {
    auto [first, last] = c.in_use.value_or(std::pair{at, at});
    if (c.in_use && rewound) last = std::min(last, at > 0 ? at - 1 : 0);
    const bool held = checkpoint && c.held_in(vram, scale);
    if (held) first = std::min(first, at), last = at;
    c.in_use.emplace(first, last);
    return (checkpoint && !held && last < first) || !history_from || last < *history_from;
  });
}

namespace {

// One trace's walk: frame starts restart the logs that were drawn over, writes reach the native
// copy and every log, records follow the eye, camera and placements, and each drawing op starts
// a picture or joins the log whose area it falls in.
class LogWalk {
 public:
  LogWalk(TraceRenderer& renderer, std::span<const TraceOp> ops)
      : r(renderer),
        ops(ops),
        native(renderer.native_vram.data(), kVramWords),
        blended(blended_pictures(ops, renderer.native_vram, renderer.displays)) {
    for (std::size_t i = 0; i < ops.size(); i++)
      if (std::holds_alternative<qel_gpu::trace::VBlank>(ops[i])) starts.push_back(i + 1);
    std::tie(size_w, size_h) =
        r.displayed_size.value_or(std::pair<std::uint16_t, std::uint16_t>{256, 192});
    for (const VramRect& d : r.displays)
      if (!r.half_logged(d))
        if (const auto s = covered(d)) candidates.push_back({d, *s, nullptr, std::nullopt});
  }

  void run() {
    for (std::size_t i = 0; i < ops.size(); i++) {
      const TraceOp& op = ops[i];
      if (i == 0 || std::holds_alternative<qel_gpu::trace::VBlank>(ops[i - 1])) begin_frame(i);
      if (const auto* w = std::get_if<Write>(&op)) {
        write(*w, op);
        continue;
      }
      if (note_record(op)) continue;
      const auto* fill = std::get_if<Fill>(&op);
      const auto* copy = std::get_if<Copy>(&op);
      const auto* primitive = std::get_if<Primitive>(&op);
      if (!fill && !copy && !primitive) continue;
      if (const auto target = picture_target(fill, copy); target && start_picture(*target, op))
        continue;
      route(i, op, fill, copy, primitive);
    }
    log_candidates();
  }

 private:
  std::optional<std::size_t> covered(const VramRect& rect) const {
    return covered_from(ops, starts, rect, r.displays, blended);
  }
  std::shared_ptr<const VramSnapshot> snapshot_now() {
    return VramSnapshot::update(r.snapshot, r.dirty_bands, native);
  }
  std::shared_ptr<const VramSnapshot> at_frame_start() {
    if (!frame_snapshot) frame_snapshot = snapshot_now();
    return frame_snapshot;
  }

  // The frame start from which the log's picture was drawn over, by log rectangle, once per
  // walk: the best covered of the display corners that show the log and the log's own corner,
  // unless a later fill or copy covers that rectangle.
  const Restart& restart_of(const FrameLog& l) {
    const auto [at, fresh] = restarts.try_emplace(l.rect.packed());
    if (!fresh) return at->second;
    std::vector<Point> corners;
    for (const VramRect& d : r.displays)
      if (d.w == size_w && d.h == size_h && shown_by(l, d)) corners.push_back({d.x, d.y});
    corners.push_back({l.rect.x, l.rect.y});
    Restart best{std::nullopt, {}};
    bool first = true;
    for (const Point& p : corners) {
      const VramRect rect{static_cast<std::uint16_t>(p.x), static_cast<std::uint16_t>(p.y),
                          std::min(l.rect.w, size_w), std::min(l.rect.h, size_h)};
      const std::optional<std::size_t> s = covered(rect);
      if (first || !best.start || (s && *s >= *best.start)) best = {s, rect};
      first = false;
    }
    if (best.start && written_over_from(*best.start, best.rect)) best.start.reset();
    at->second = best;
    return at->second;
  }

  bool written_over_from(std::size_t from, const VramRect& rect) const {
    for (std::size_t k = from; k < ops.size(); k++) {
      std::optional<VramRect> written;
      if (const auto* f = std::get_if<Fill>(&ops[k])) written = f->rect;
      if (const auto* c = std::get_if<Copy>(&ops[k])) written = destination_of(*c);
      if (written && covers(area(overlap(*written, rect)), area(rect))) return true;
    }
    return false;
  }

  void begin_frame(std::size_t i) {
    frame_snapshot.reset();
    for (FrameLog& l : r.logs) {
      if (l.ops.size() < 65) continue;
      const Restart restart = restart_of(l);
      if (restart.start != i) continue;
      r.identity_counter++;
      if (area(overlap(l.rect, restart.rect)) * 10 < area(l.rect) * 9) l.rect = restart.rect;
      begin_picture(l);
      l.identity = r.identity_counter;
      l.snapshot = at_frame_start();
    }
    for (Candidate& c : candidates)
      if (c.start == i) c.snapshot = at_frame_start();
  }

  void write(const Write& w, const TraceOp& op) {
    const std::size_t width = std::max<std::size_t>(w.rect.w, 1);
    const std::size_t words = w.pixels ? w.pixels->size() : 0;
    for (std::size_t row = 0; (row + 1) * width <= words; row++) {
      const std::size_t start = (w.rect.y + row) * 1024 + w.rect.x, end = start + width;
      if (end > kVramWords) continue;
      std::copy_n(w.pixels->begin() + static_cast<std::ptrdiff_t>(row * width), width,
                  r.native_vram.begin() + static_cast<std::ptrdiff_t>(start));
      for (std::size_t b = start / kBandWords; b <= (end - 1) / kBandWords; b++)
        r.dirty_bands |= std::uint64_t{1} << b;
    }
    if (whole_upload(op)) {
      r.logs.clear();
      return;
    }
    // A log that only writes reach would otherwise grow without bound.
    std::erase_if(r.logs, [](const FrameLog& l) { return l.ops.size() >= TraceRenderer::kLogOps; });
    for (FrameLog& l : r.logs) l.ops.push_back(op);
  }

  // The records between drawing: the end of a frame ages the eye and camera. True when the op
  // was one.
  bool note_record(const TraceOp& op) {
    if (std::holds_alternative<qel_gpu::trace::VBlank>(op)) {
      const auto age = [](auto& record) {
        if (record && record->second < 4)
          record->second++;
        else
          record.reset();
      };
      age(r.eye);
      age(r.camera);
      return true;
    }
    if (const auto* h = std::get_if<qel_gpu::trace::History>(&op)) {
      r.note_history(h->oldest, h->frame, h->checkpoint);
      return true;
    }
    if (const auto* e = std::get_if<qel_gpu::trace::ViewPoint>(&op)) {
      r.eye.emplace(*e, 0);
      return true;
    }
    if (const auto* c = std::get_if<qel_gpu::trace::Camera>(&op)) {
      r.camera.emplace(*c, 0);
      return true;
    }
    if (const auto* p = std::get_if<qel_gpu::trace::Placement>(&op)) {
      if (!r.placing) r.placements.clear(), r.placing = true;
      r.placements.push_back(*p);
      return true;
    }
    return false;
  }

  // The area a fill or copy draws a picture over, when it is large enough to start one: a copy
  // that saves a screen away, or moves within one log, starts none.
  std::optional<VramRect> picture_target(const Fill* fill, const Copy* copy) const {
    std::optional<VramRect> target;
    if (fill) target = fill->rect;
    if (copy) {
      const VramRect from{copy->source_x, copy->source_y, copy->width, copy->height},
          to = destination_of(*copy);
      const bool saved = r.is_screen(from) && !r.is_screen(to);
      const bool moved_within =
          meets(from, to) && std::any_of(r.logs.begin(), r.logs.end(), [&](const FrameLog& l) {
            return contains_whole(l.rect, from) && contains_whole(l.rect, to);
          });
      if (!saved && !moved_within) target = to;
    }
    if (target && (target->w < 128 || target->h < 128)) target.reset();
    return target;
  }

  // Restarts the log the target covers, or starts a fresh one where the target is screen
  // sized or meets no log; false when it does neither.
  bool start_picture(const VramRect& t, const TraceOp& op) {
    const std::uint64_t t_area = area(t);
    const bool wide = std::uint64_t{t.w} * 10 >= std::uint64_t{size_w} * 9;
    const bool tall = std::uint64_t{t.h} * 10 >= std::uint64_t{size_h} * 8;
    const std::uint64_t id = ++r.identity_counter;
    const auto matched = std::find_if(r.logs.begin(), r.logs.end(), [&](const FrameLog& l) {
      return covers(area(overlap(l.rect, t)), std::max(area(l.rect), t_area));
    });
    if (matched != r.logs.end()) {
      begin_picture(*matched);
      matched->ops.push_back(op);
      matched->rect = t;
      matched->identity = id;
      matched->snapshot = snapshot_now();
      return true;
    }
    const bool alone = std::none_of(r.logs.begin(), r.logs.end(),
                                    [&](const FrameLog& l) { return meets(l.rect, t); });
    if (!r.logs.empty() && !(wide && tall) && !alone) return false;
    std::erase_if(r.logs, [&](const FrameLog& l) {
      return area(overlap(l.rect, t)) * 2 >= std::min(t_area, area(l.rect));
    });
    FrameLog fresh;
    fresh.ops.push_back(op);
    fresh.rect = t;
    fresh.identity = id;
    fresh.snapshot = snapshot_now();
    add(std::move(fresh));
    return true;
  }

  // Adds the op to the log it falls in: the one cornered at its position, else the first that
  // holds it. A copy also joins the logs it reads from; a primitive gives the log its records.
  void route(std::size_t i, const TraceOp& op, const Fill* fill, const Copy* copy,
             const Primitive* primitive) {
    Point position;
    if (copy) {
      const Point from{copy->source_x, copy->source_y};
      position = {copy->destination_x, copy->destination_y};
      for (FrameLog& l : r.logs)
        if (contains(l.rect, from) && !contains(l.rect, position)) l.ops.push_back(op);
    } else if (fill) {
      position = {fill->rect.x, fill->rect.y};
    } else {
      if (r.placing) {
        r.frame_placements =
            std::make_shared<const std::vector<qel_gpu::trace::Placement>>(r.placements);
        r.placing = false;
      }
      position = corner_of(*primitive);
      for (Candidate& c : candidates)
        if (!c.records && c.start <= i && contains(c.rect, position)) c.records = r.frame_records();
    }
    auto routed = std::find_if(r.logs.begin(), r.logs.end(), [&](const FrameLog& l) {
      return Point{l.rect.x, l.rect.y} == position;
    });
    if (routed == r.logs.end())
      routed = std::find_if(r.logs.begin(), r.logs.end(),
                            [&](const FrameLog& l) { return contains(l.rect, position); });
    if (routed == r.logs.end()) return;
    if (routed->ops.size() >= TraceRenderer::kLogOps) {
      r.logs.erase(routed);
      return;
    }
    if (primitive && !routed->recorded) {
      const Records now = r.frame_records();
      routed->eye = now.eye;
      routed->camera = now.camera;
      routed->placements = now.placements;
      routed->recorded = true;
    }
    routed->ops.push_back(op);
  }

  // A log for each display area this trace redrew completely and no log shows.
  void log_candidates() {
    for (Candidate& c : candidates) {
      if (!c.snapshot || r.half_logged(c.rect)) continue;
      FrameLog fresh;
      for (std::size_t i = c.start; i < ops.size() && fresh.ops.size() < TraceRenderer::kLogOps;
           i++) {
        const TraceOp& op = ops[i];
        bool belongs = std::holds_alternative<Write>(op);
        if (const auto* p = std::get_if<Primitive>(&op)) belongs = contains(c.rect, corner_of(*p));
        if (const auto* f = std::get_if<Fill>(&op))
          belongs = contains(c.rect, {f->rect.x, f->rect.y});
        if (const auto* k = std::get_if<Copy>(&op))
          belongs = contains(c.rect, {k->destination_x, k->destination_y});
        if (belongs) fresh.ops.push_back(op);
      }
      fresh.rect = c.rect;
      fresh.identity = ++r.identity_counter;
      fresh.snapshot = c.snapshot;
      fresh.recorded = c.records.has_value();
      const Records records = c.records.value_or(Records{});
      fresh.eye = records.eye;
      fresh.camera = records.camera;
      fresh.placements = records.placements;
      add(std::move(fresh));
    }
  }

  void add(FrameLog log) {
    r.logs.push_back(std::move(log));
    if (r.logs.size() > TraceRenderer::kLogs) r.logs.erase(r.logs.begin());
  }

  TraceRenderer& r;
  std::span<const TraceOp> ops;
  std::span<const std::uint16_t, kVramWords> native;
  std::vector<std::size_t> starts{0};
  std::vector<std::size_t> blended;
  std::uint16_t size_w = 256, size_h = 192;
  std::vector<Candidate> candidates;
  std::map<std::uint64_t, Restart> restarts;
  std::shared_ptr<const VramSnapshot> frame_snapshot;
};

}  // namespace

void TraceRenderer::log(std::span<const TraceOp> ops) {
  // A whole upload at the front replaces the native copy and every log when it changes it.
  if (!ops.empty() && whole_upload(ops.front())) {
    const auto* w = std::get_if<Write>(&ops.front());
    if (w->pixels && w->pixels->size() == kVramWords &&
        !std::equal(w->pixels->begin(), w->pixels->end(), native_vram.begin())) {
      std::copy(w->pixels->begin(), w->pixels->end(), native_vram.begin());
      dirty_bands = ~std::uint64_t{0};
      logs.clear();
    }
    ops = ops.subspan(1);
  }
  LogWalk(*this, ops).run();
}

}  // namespace qel_render::enhanced
