// A 640 x 560 tree like a panel page: a clipped rounded frame holding two columns of twenty
// rows, each with a highlight, a line icon, a caption, a value and a rounded pill with a shadow.
// Redrawn after a change, at scale 1 and 2; an idle update; and a redraw whose 40 captions are
// all new text (shaping included).

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "qel_toolkit/window.h"

namespace {

using namespace qel_toolkit;

// Builds one fixed element tree and times Window::update on it under three loads. Page owns the
// window, a shared hover property that the row backgrounds are bound to, and handles to the
// captions, so a benchmark can change the tree without walking it. Each benchmark updates once
// before its loop, which keeps the first layout and drawing out of the timing. Inside the loop it
// changes the property, the captions or nothing, then updates again.
struct Page {
  Window window;
  Property<bool> hovered{false};
  std::vector<ElementPtr> captions;
  std::int64_t now = 1'000'000;

  explicit Page(float scale) {
    // The window takes its size in device pixels, so scale 2 gives 1280 x 1120 while the layout
    // stays 640 x 560 logical pixels.
    window.resize(static_cast<std::uint32_t>(640 * scale), static_cast<std::uint32_t>(560 * scale),
                  scale);
    auto frame = make_rectangle();
    frame->rectangle().background.set(Color::argb(0xF715171C));
    frame->rectangle().border_width.set(1);
    frame->rectangle().border_color.set(Color::argb(0x17FFFFFF));
    frame->rectangle().border_radius.set(14);
    frame->rectangle().clip.set(true);
    auto columns = make_horizontal_box();
    columns->box().padding.set(Padding::all(16));
    columns->box().spacing.set(16);
    for (int c = 0; c < 2; ++c) {
      auto column = make_vertical_box();
      column->box().spacing.set(2);
      column->box().alignment.set(Alignment::Start);
      // Indices run from 0 to 39 across both columns, the second starting at 20, so captions[i]
      // belongs to row i.
      for (int r = 0; r < 20; ++r) column->add(row(c * 20 + r));
      columns->add(column);
    }
    frame->add(columns);
    window.root().add(frame);
  }

  ElementPtr row(int index) {
    auto highlight = make_rectangle();
    highlight->height.set(24);
    highlight->rectangle().border_radius.set(8);
    // A copied Property is a handle to the same value, so the binding sees later sets of `hovered`
    // without capturing the page.
    auto state = hovered;
    highlight->rectangle().background.bind([state, index] {
      // `state.get()` stands first so that every row's binding reads the property; behind the
      // index test, only multiples of 3 would. The colour itself changes in 14 of the 40 rows (0,
      // 3, up to 39).
      return Brush{state.get() && index % 3 == 0 ? Color::argb(0x0FFFFFFF) : Color{}};
    });
    auto line = make_horizontal_box();
    line->box().padding.set({8, 0, 8, 0});
    line->box().spacing.set(8);
    // The arc stops at 11.99 because an SVG arc whose ends coincide draws nothing. The last stroke
    // is only 0.1 long: the round caps set below turn it into a dot.
    auto icon = make_path("M12 3.5 A8.5 8.5 0 1 1 11.99 3.5 Z M12 7.8 L12 12.6 M12 16 L12 16.1");
    icon->width.set(16);
    icon->height.set(16);
    icon->path().view_box.set({0, 0, 24, 24});
    icon->path().stroke.set(Color::argb(0xA8FFFFFF));
    icon->path().stroke_width.set(1.7f);
    icon->path().line_cap.set(LineCap::Round);
    auto caption = make_text("Setting number " + std::to_string(index) + " with a caption");
    caption->text().color.set(Color::argb(0xEBFFFFFF));
    caption->text().vertical_alignment.set(VerticalAlignment::Center);
    caption->text().overflow.set(Overflow::Elide);
    captions.push_back(caption);
    auto value = make_text(std::to_string(index * 5) + " %");
    value->text().font_size.set(12.5f);
    value->text().color.set(Color::argb(0xFF60CDFF));
    value->text().vertical_alignment.set(VerticalAlignment::Center);
    value->horizontal_stretch.set(0);
    auto pill = make_rectangle();
    pill->width.set(32);
    pill->height.set(16);
    auto shadow = make_shadow();
    shadow->shadow().color.set(Color::argb(0x59000000));
    shadow->shadow().offset_y.set(1);
    shadow->shadow().blur.set(4);
    shadow->shadow().radius.set(8);
    auto knob = make_rectangle();
    knob->rectangle().background.set(Color::argb(0xFF60CDFF));
    knob->rectangle().border_radius.set(8);
    pill->add(shadow);
    pill->add(knob);
    line->add(icon);
    line->add(caption);
    line->add(value);
    line->add(pill);
    highlight->add(line);
    return highlight;
  }

  void update() {
    // Time moves on with every call, so even an idle update gets a new timestamp; the first one
    // passes 1,000,016.
    now += 16;
    auto drawn = window.update(now);
    benchmark::DoNotOptimize(drawn);
  }
};

void BM_PageRedraw(benchmark::State& state) {
  Page page(static_cast<float>(state.range(0)));
  page.update();
  for (auto _ : state) {
    page.hovered.set(!page.hovered.peek());
    page.update();
  }
  // A total, not a rate, and it includes the update before the loop: 100 iterations that each draw
  // report 101.
  state.counters["frames"] = static_cast<double>(page.window.frames_drawn());
}
// The argument is the scale that BM_PageRedraw reads through range(0).
BENCHMARK(BM_PageRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PageIdleUpdate(benchmark::State& state) {
  Page page(1);
  page.update();
  // Nothing but the time changes between these updates, so this measures what a frame costs when
  // no property was set.
  for (auto _ : state) page.update();
}
BENCHMARK(BM_PageIdleUpdate)->Unit(benchmark::kMicrosecond);

void BM_PageRedrawWithNewText(benchmark::State& state) {
  Page page(1);
  page.update();
  int round = 0;
  for (auto _ : state) {
    // Counting up first makes every string differ from the round before, so no caption keeps its
    // text. Building the 40 strings is part of the measured time.
    ++round;
    for (std::size_t i = 0; i < page.captions.size(); ++i) {
      page.captions[i]->text().text.set("Caption " + std::to_string(i) + " in round " +
                                        std::to_string(round));
    }
    page.update();
  }
}
BENCHMARK(BM_PageRedrawWithNewText)->Unit(benchmark::kMillisecond);

}  // namespace
