// The frame logs: the ops that drew each displayed area's current picture, restarted where a
// frame drew the area over completely; the walk also brings the native VRAM copy up to date,
// follows the presentation records and hands the rewind history on.

#include <algorithm>
#include <map>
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
  return r.x <= p.x && p.x < std::uint32_t{r.x} + r.w && r.y <= p.y && p.y < std::uint32_t{r.y} + r.h;
}

bool contains_whole(const VramRect& outer, const VramRect& inner) {
  return area(overlap(outer, inner)) == area(inner);
}

bool covers(std::uint64_t part, std::uint64_t whole) { return part * 10 >= whole * 9; }

Point corner_of(const Primitive& p) { return {p.area[0], p.area[1]}; }

VramRect destination_of(const Copy& c) { return {c.destination_x, c.destination_y, c.width, c.height}; }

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

std::vector<std::pair<std::array<std::uint16_t, 2>, std::uint64_t>> TraceRenderer::log_identities() const {
  std::vector<std::pair<std::array<std::uint16_t, 2>, std::uint64_t>> list;
  for (const FrameLog& l : logs) list.push_back({{l.rect.x, l.rect.y}, l.identity});
  return list;
}

void TraceRenderer::note_history(std::optional<std::uint64_t> oldest, std::uint64_t at, bool checkpoint) {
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

void TraceRenderer::log(std::span<const TraceOp> ops) {
  const std::span<const std::uint16_t, kVramWords> native(native_vram.data(), kVramWords);
  if (!ops.empty()) {
    const auto* w = std::get_if<Write>(&ops.front());
    if (whole_upload(ops.front())) {
      if (w->pixels && w->pixels->size() == kVramWords && !std::equal(w->pixels->begin(), w->pixels->end(), native_vram.begin())) {
        std::copy(w->pixels->begin(), w->pixels->end(), native_vram.begin());
        dirty_bands = ~std::uint64_t{0};
        logs.clear();
      }
      ops = ops.subspan(1);
    }
  }
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < ops.size(); i++)
    if (std::holds_alternative<qel_gpu::trace::VBlank>(ops[i])) starts.push_back(i + 1);
  const std::vector<std::size_t> blended = blended_pictures(ops, native_vram, displays);
  const auto [size_w, size_h] = displayed_size.value_or(std::pair<std::uint16_t, std::uint16_t>{256, 192});
  const auto covered = [&](const VramRect& r) { return covered_from(ops, starts, r, displays, blended); };

  std::vector<Candidate> candidates;
  for (const VramRect& d : displays)
    if (!half_logged(d))
      if (const auto s = covered(d)) candidates.push_back({d, *s, nullptr, std::nullopt});

  std::map<std::uint64_t, Restart> restarts;  // by log rectangle, once per call
  const auto restart_of = [&](const FrameLog& l) -> const Restart& {
    const auto [at, fresh] = restarts.try_emplace(l.rect.packed());
    if (!fresh) return at->second;
    std::vector<Point> corners;
    for (const VramRect& d : displays)
      if (d.w == size_w && d.h == size_h && shown_by(l, d)) corners.push_back({d.x, d.y});
    corners.push_back({l.rect.x, l.rect.y});
    Restart best{std::nullopt, {}};
    bool first = true;
    for (const Point& p : corners) {
      const VramRect r{static_cast<std::uint16_t>(p.x), static_cast<std::uint16_t>(p.y), std::min(l.rect.w, size_w),
                       std::min(l.rect.h, size_h)};
      const std::optional<std::size_t> s = covered(r);
      if (first || !best.start || (s && *s >= *best.start)) best = {s, r};
      first = false;
    }
    if (best.start) {
      for (std::size_t k = *best.start; k < ops.size(); k++) {
        std::optional<VramRect> written;
        if (const auto* f = std::get_if<Fill>(&ops[k])) written = f->rect;
        if (const auto* c = std::get_if<Copy>(&ops[k])) written = destination_of(*c);
        if (written && covers(area(overlap(*written, best.rect)), area(best.rect))) {
          best.start.reset();
          break;
        }
      }
    }
    at->second = best;
    return at->second;
  };

  std::shared_ptr<const VramSnapshot> frame_snapshot;
  const auto snapshot_now = [&] { return VramSnapshot::update(snapshot, dirty_bands, native); };
  const auto at_frame_start = [&] {
    if (!frame_snapshot) frame_snapshot = snapshot_now();
    return frame_snapshot;
  };

  for (std::size_t i = 0; i < ops.size(); i++) {
    const TraceOp& op = ops[i];
    if (i == 0 || std::holds_alternative<qel_gpu::trace::VBlank>(ops[i - 1])) {
      frame_snapshot.reset();
      for (FrameLog& l : logs) {
        if (l.ops.size() < 65) continue;
        const Restart restart = restart_of(l);
        if (restart.start != i) continue;
        identity_counter++;
        if (area(overlap(l.rect, restart.rect)) * 10 < area(l.rect) * 9) l.rect = restart.rect;
        begin_picture(l);
        l.identity = identity_counter;
        l.snapshot = at_frame_start();
      }
      for (Candidate& c : candidates)
        if (c.start == i) c.snapshot = at_frame_start();
    }

    if (const auto* w = std::get_if<Write>(&op)) {
      const std::size_t width = std::max<std::size_t>(w->rect.w, 1);
      const std::size_t words = w->pixels ? w->pixels->size() : 0;
      for (std::size_t r = 0; (r + 1) * width <= words; r++) {
        const std::size_t start = (w->rect.y + r) * 1024 + w->rect.x, end = start + width;
        if (end > kVramWords) continue;
        std::copy_n(w->pixels->begin() + static_cast<std::ptrdiff_t>(r * width), width, native_vram.begin() + static_cast<std::ptrdiff_t>(start));
        for (std::size_t b = start / kBandWords; b <= (end - 1) / kBandWords; b++) dirty_bands |= std::uint64_t{1} << b;
      }
      if (whole_upload(op)) {
        logs.clear();
      } else {
        // A log that only writes reach would otherwise grow without bound.
        std::erase_if(logs, [](const FrameLog& l) { return l.ops.size() >= kLogOps; });
        for (FrameLog& l : logs) l.ops.push_back(op);
      }
      continue;
    }
    if (std::holds_alternative<qel_gpu::trace::VBlank>(op)) {
      const auto age = [](auto& record) {
        if (record && record->second < 4) record->second++;
        else record.reset();
      };
      age(eye);
      age(camera);
      continue;
    }
    if (const auto* h = std::get_if<qel_gpu::trace::History>(&op)) {
      note_history(h->oldest, h->frame, h->checkpoint);
      continue;
    }
    if (const auto* e = std::get_if<qel_gpu::trace::ViewPoint>(&op)) {
      eye.emplace(*e, 0);
      continue;
    }
    if (const auto* c = std::get_if<qel_gpu::trace::Camera>(&op)) {
      camera.emplace(*c, 0);
      continue;
    }
    if (const auto* p = std::get_if<qel_gpu::trace::Placement>(&op)) {
      if (!placing) placements.clear(), placing = true;
      placements.push_back(*p);
      continue;
    }
    const auto* fill = std::get_if<Fill>(&op);
    const auto* copy = std::get_if<Copy>(&op);
    const auto* primitive = std::get_if<Primitive>(&op);
    if (!fill && !copy && !primitive) continue;

    std::optional<VramRect> target;
    if (fill) target = fill->rect;
    if (copy) {
      const VramRect from{copy->source_x, copy->source_y, copy->width, copy->height}, to = destination_of(*copy);
      const bool saved = is_screen(from) && !is_screen(to);
      const bool moved_within = meets(from, to) && std::any_of(logs.begin(), logs.end(), [&](const FrameLog& l) {
                                  return contains_whole(l.rect, from) && contains_whole(l.rect, to);
                                });
      if (!saved && !moved_within) target = to;
    }
    if (target && (target->w < 128 || target->h < 128)) target.reset();
    if (target) {
      const VramRect t = *target;
      const std::uint64_t t_area = area(t);
      const bool wide = std::uint64_t{t.w} * 10 >= std::uint64_t{size_w} * 9;
      const bool tall = std::uint64_t{t.h} * 10 >= std::uint64_t{size_h} * 8;
      const std::uint64_t id = ++identity_counter;
      const auto matched = std::find_if(logs.begin(), logs.end(), [&](const FrameLog& l) {
        return covers(area(overlap(l.rect, t)), std::max(area(l.rect), t_area));
      });
      if (matched != logs.end()) {
        begin_picture(*matched);
        matched->ops.push_back(op);
        matched->rect = t;
        matched->identity = id;
        matched->snapshot = snapshot_now();
        continue;
      }
      const bool alone = std::none_of(logs.begin(), logs.end(), [&](const FrameLog& l) { return meets(l.rect, t); });
      if (logs.empty() || (wide && tall) || alone) {
        std::erase_if(logs, [&](const FrameLog& l) {
          return area(overlap(l.rect, t)) * 2 >= std::min(t_area, area(l.rect));
        });
        FrameLog fresh;
        fresh.ops.push_back(op);
        fresh.rect = t;
        fresh.identity = id;
        fresh.snapshot = snapshot_now();
        logs.push_back(std::move(fresh));
        if (logs.size() > kLogs) logs.erase(logs.begin());
        continue;
      }
    }

    Point position;
    if (copy) {
      const Point from{copy->source_x, copy->source_y};
      position = {copy->destination_x, copy->destination_y};
      for (FrameLog& l : logs)
        if (contains(l.rect, from) && !contains(l.rect, position)) l.ops.push_back(op);
    } else if (fill) {
      position = {fill->rect.x, fill->rect.y};
    } else {
      if (placing) {
        frame_placements = std::make_shared<const std::vector<qel_gpu::trace::Placement>>(placements);
        placing = false;
      }
      position = corner_of(*primitive);
      for (Candidate& c : candidates)
        if (!c.records && c.start <= i && contains(c.rect, position)) c.records = frame_records();
    }
    auto routed = std::find_if(logs.begin(), logs.end(), [&](const FrameLog& l) {
      return Point{l.rect.x, l.rect.y} == position;
    });
    if (routed == logs.end())
      routed = std::find_if(logs.begin(), logs.end(), [&](const FrameLog& l) { return contains(l.rect, position); });
    if (routed == logs.end()) continue;
    if (routed->ops.size() >= kLogOps) {
      logs.erase(routed);
      continue;
    }
    if (primitive && !routed->recorded) {
      Records now = frame_records();
      routed->eye = now.eye;
      routed->camera = now.camera;
      routed->placements = now.placements;
      routed->recorded = true;
    }
    routed->ops.push_back(op);
  }

  for (Candidate& c : candidates) {
    if (!c.snapshot || half_logged(c.rect)) continue;
    FrameLog fresh;
    for (std::size_t i = c.start; i < ops.size() && fresh.ops.size() < kLogOps; i++) {
      const TraceOp& op = ops[i];
      bool belongs = std::holds_alternative<Write>(op);
      if (const auto* p = std::get_if<Primitive>(&op)) belongs = contains(c.rect, corner_of(*p));
      if (const auto* f = std::get_if<Fill>(&op)) belongs = contains(c.rect, {f->rect.x, f->rect.y});
      if (const auto* k = std::get_if<Copy>(&op)) belongs = contains(c.rect, {k->destination_x, k->destination_y});
      if (belongs) fresh.ops.push_back(op);
    }
    fresh.rect = c.rect;
    fresh.identity = ++identity_counter;
    fresh.snapshot = c.snapshot;
    fresh.recorded = c.records.has_value();
    const Records records = c.records.value_or(Records{});
    fresh.eye = records.eye;
    fresh.camera = records.camera;
    fresh.placements = records.placements;
    logs.push_back(std::move(fresh));
    if (logs.size() > kLogs) logs.erase(logs.begin());
  }
}

}  // namespace qel_render::enhanced
