// The settings panel's root: a new panel to its first drawn frame, a switch between two
// sections of stand-in cards with the frame drawn after it, a switch to the Audio section with
// its binaural rows, one to the Graphics section with all its cards under Custom and one to the
// Debug section with its seven cards, drawn, and every section's switch with the host's real
// cards, at 640 x 560 scale 1 (wide) and 440 x 560 scale 2 (narrow); the real cards' switches
// also at the other scale.
// A 60 Hz frame is 16.7 ms; each should fit well inside one.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qel_toolkit/accessibility.h"
#include "qel_toolkit/window.h"
#include "qel_ui/cards/about_cards.h"
#include "qel_ui/cards/achievements_cards.h"
#include "qel_ui/cards/debug_cards.h"
#include "qel_ui/cards/gameplay_cards.h"
#include "qel_ui/cards/graphics/effects_card.h"
#include "qel_ui/cards/graphics/filtering_card.h"
#include "qel_ui/cards/graphics/limits_card.h"
#include "qel_ui/cards/graphics/look_card.h"
#include "qel_ui/cards/graphics/motion_card.h"
#include "qel_ui/cards/graphics/picture_card.h"
#include "qel_ui/cards/headset_card.h"
#include "qel_ui/cards/panel_cards.h"
#include "qel_ui/cards/sound_card.h"
#include "qel_ui/cards/time_cards.h"
#include "qel_ui/chrome/header_buttons.h"
#include "qel_ui/chrome/navigation.h"
#include "qel_ui/chrome/quit_dialog.h"
#include "qel_ui/panel/settings_panel.h"
#include "stand_in_cards.h"

namespace {

using namespace qel_toolkit;
using namespace qel_ui::panel;

struct Host {
  explicit Host(bool wide) : Host(wide, wide ? 1 : 2) {}
  Host(bool wide, float scale) : wide(wide) {
    float width = wide ? 640 : 440;
    window.resize(static_cast<std::uint32_t>(width * scale),
                  static_cast<std::uint32_t>(560 * scale), scale);
  }
  std::shared_ptr<SettingsPanel> open(PanelSlots slots = qel_ui::bench::stand_in_cards()) {
    auto panel = SettingsPanel::create(window, std::move(slots));
    panel->set_wide_layout(wide);
    panel->show();
    draw();
    return panel;
  }
  void draw() {
    now += 16;
    auto drawn = window.update(now);
    benchmark::DoNotOptimize(drawn);
  }
  bool wide;
  Window window;
  // The thread's clock never goes back, and earlier benchmarks have moved it on.
  std::int64_t now = Clock::current().peek() + 1000;
};

void BM_NewPanelToItsFirstFrame(benchmark::State& state) {
  Host host(state.range(0) == 1);
  for (auto _ : state) {
    auto panel = host.open();
    benchmark::DoNotOptimize(panel.get());
    state.PauseTiming();
    panel.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_NewPanelToItsFirstFrame)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

// Graphics (with the enhanced renderer: six cards) and Debug (seven cards) in turn.
void BM_SectionSwitchRedrawn(benchmark::State& state) {
  Host host(state.range(0) == 1);
  auto panel = host.open();
  bool graphics = false;
  for (auto _ : state) {
    graphics = !graphics;
    panel->set_selected_section(graphics ? kGraphicsSection : kDebugSection);
    host.draw();
  }
}
BENCHMARK(BM_SectionSwitchRedrawn)->Arg(1)->Arg(0)->ArgName("wide")->Unit(benchmark::kMillisecond);

// From About (stand-in cards) to Audio, whose Sound card is made afresh with its five binaural
// items, and the frame drawn; the way back is not timed.
void BM_SwitchToTheAudioSectionWithItsBinauralRows(benchmark::State& state) {
  Host host(state.range(0) == 1);
  PanelSlots slots = qel_ui::bench::stand_in_cards();
  slots.cards[static_cast<std::size_t>(Card::Sound)] = qel_ui::cards::make_sound_card;
  auto panel = host.open(std::move(slots));
  panel->set_audio_output(qel_ui::cards::kBinauralMode);
  for (auto _ : state) {
    state.PauseTiming();
    panel->set_selected_section(kAboutSection);
    host.draw();
    state.ResumeTiming();
    panel->set_selected_section(kAudioSection);
    host.draw();
  }
}
BENCHMARK(BM_SwitchToTheAudioSectionWithItsBinauralRows)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

// From Audio to Gameplay with Japanese offered and auto-advance on (every row of its four cards
// made afresh), and the frame drawn; the way back is not timed.
void BM_SwitchToTheGameplaySection(benchmark::State& state) {
  Host host(state.range(0) == 1);
  PanelSlots slots = qel_ui::bench::stand_in_cards();
  qel_ui::cards::add_gameplay_cards(slots);
  auto panel = host.open(std::move(slots));
  panel->set_languages(std::make_shared<ListModel<std::string>>(std::vector<std::string>{
      "English", "English (Quillmark)", "Fran\u00E7ais", "\u65E5\u672C\u8A9E"}));
  panel->set_japanese_offered(true);
  panel->set_auto_advance(true);
  for (auto _ : state) {
    state.PauseTiming();
    panel->set_selected_section(kAudioSection);
    host.draw();
    state.ResumeTiming();
    panel->set_selected_section(kGameplaySection);
    host.draw();
  }
}
BENCHMARK(BM_SwitchToTheGameplaySection)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

// From Audio to About, whose five cards are made afresh (their wrapped texts, the version row
// and the toolkit's badge), and the frame drawn; the way back is not timed.
void BM_SwitchToTheAboutSection(benchmark::State& state) {
  Host host(state.range(0) == 1);
  PanelSlots slots = qel_ui::bench::stand_in_cards();
  qel_ui::cards::add_about_cards(slots);
  auto panel = host.open(std::move(slots));
  panel->set_version("1.23");
  for (auto _ : state) {
    state.PauseTiming();
    panel->set_selected_section(kAudioSection);
    host.draw();
    state.ResumeTiming();
    panel->set_selected_section(kAboutSection);
    host.draw();
  }
}
BENCHMARK(BM_SwitchToTheAboutSection)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

// From About (stand-in cards) to Graphics with the Ostravel renderer under the Custom profile,
// whose six cards (Picture, Look, Effects with its nine sliders, Original limits, Motion and
// framing, Texture Filtering) are made afresh with all their rows, and the frame drawn; the way
// back is not timed.
void BM_SwitchToTheGraphicsSectionWithItsCards(benchmark::State& state) {
  Host host(state.range(0) == 1);
  PanelSlots slots = qel_ui::bench::stand_in_cards();
  using namespace qel_ui::cards;
  const std::pair<Card, SlotFactory> graphics[] = {
      {Card::Picture, make_picture_card},         {Card::Look, make_look_card},
      {Card::Effects, make_effects_card},         {Card::OriginalLimits, make_original_limits_card},
      {Card::MotionAndFraming, make_motion_card}, {Card::TextureFiltering, make_filtering_card}};
  for (const auto& [card, make] : graphics) slots.cards[static_cast<std::size_t>(card)] = make;
  auto panel = host.open(std::move(slots));
  panel->set_gfx_renderer(1);
  panel->set_gfx_profile(3);
  for (auto _ : state) {
    state.PauseTiming();
    panel->set_selected_section(kAboutSection);
    host.draw();
    state.ResumeTiming();
    panel->set_selected_section(kGraphicsSection);
    host.draw();
  }
}
BENCHMARK(BM_SwitchToTheGraphicsSectionWithItsCards)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

// From About (stand-in cards) to Debug, whose seven cards are made afresh (the status line, six
// number fields, eight drop-downs, seven buttons), and the frame drawn; the way back is not
// timed.
void BM_SwitchToTheDebugSection(benchmark::State& state) {
  Host host(state.range(0) == 1);
  PanelSlots slots = qel_ui::bench::stand_in_cards();
  qel_ui::cards::add_debug_cards(slots);
  auto panel = host.open(std::move(slots));
  for (auto _ : state) {
    state.PauseTiming();
    panel->set_selected_section(kAboutSection);
    host.draw();
    state.ResumeTiming();
    panel->set_selected_section(kDebugSection);
    host.draw();
  }
}
BENCHMARK(BM_SwitchToTheDebugSection)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

// The section navigation focused: ten Down presses from Audio, each redrawn (the highlight,
// the column's reveal or the strip's settle, the section's cards); the animations run on.
void BM_NavigationDownPressesRedrawn(benchmark::State& state) {
  Host host(state.range(0) == 1);
  PanelSlots slots = qel_ui::bench::stand_in_cards();
  qel_ui::chrome::add_navigation(slots);
  auto panel = host.open(std::move(slots));
  host.draw();
  Element* nav = nullptr;
  std::function<void(Element&)> find = [&](Element& e) {
    if (e.id == "nav") nav = &e;
    for (const auto& child : e.children()) find(*child);
  };
  find(host.window.root());
  if (!nav || !host.window.set_focus(*nav)) {
    state.SkipWithError("no navigation to focus");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    panel->set_selected_section(kAudioSection);
    host.draw();
    state.ResumeTiming();
    for (int i = 0; i < 10; ++i) {
      host.window.dispatch(KeyEvent::named(Key::Down));
      host.draw();
    }
  }
}
BENCHMARK(BM_NavigationDownPressesRedrawn)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

// The quit dialog opened, `untimed` frames of its fade drawn, then `timed` frames drawn and
// timed.
void time_quit_fade(benchmark::State& state, int untimed, int timed) {
  Host host(state.range(0) == 1);
  PanelSlots slots = qel_ui::bench::stand_in_cards();
  qel_ui::chrome::add_quit_dialog(slots);
  auto panel = host.open(std::move(slots));
  for (auto _ : state) {
    state.PauseTiming();
    panel->set_quit_confirming(false);
    host.draw();
    panel->set_quit_confirming(true);
    for (int k = 0; k < untimed; ++k) host.draw();
    state.ResumeTiming();
    for (int k = 0; k < timed; ++k) host.draw();
  }
}

// The quit dialog's fade: opened and the nine frames that take it through its 120 ms fade,
// each drawn; one iteration is the whole fade, so a frame is a ninth of it. Each should stay
// under a quarter of a 60 Hz frame (4.2 ms).
void BM_QuitDialogFadeFrames(benchmark::State& state) { time_quit_fade(state, 0, 9); }
BENCHMARK(BM_QuitDialogFadeFrames)->Arg(1)->Arg(0)->ArgName("wide")->Unit(benchmark::kMillisecond);

// One frame of the fade alone, the frames before it drawn untimed, so that the heaviest shows.
void BM_QuitDialogFadeFrameAlone(benchmark::State& state) {
  time_quit_fade(state, static_cast<int>(state.range(1)), 1);
}
BENCHMARK(BM_QuitDialogFadeFrameAlone)
    ->ArgsProduct({{1, 0}, {0, 1, 2, 4, 8}})
    ->ArgNames({"wide", "frame"})
    ->Unit(benchmark::kMillisecond);

// The Time section's rate slider dragged by the pointer across its six stops: pressed on the
// first (not timed), moved to each of the other five and released on the last, the host's
// answer (the new rate in force) applied and the frame drawn after each; a sixth of an
// iteration is one step, and each should stay under a quarter of a 60 Hz frame (4.2 ms).
void BM_RateSliderDragAcrossTheStops(benchmark::State& state) {
  Host host(state.range(0) == 1);
  PanelSlots slots = qel_ui::bench::stand_in_cards();
  qel_ui::cards::add_time_cards(slots);
  auto panel = host.open(std::move(slots));
  panel->set_fast_forward_rates(std::make_shared<ListModel<std::string>>(std::vector<std::string>{
      "1\u00D7", "5\u00D7", "10\u00D7", "15\u00D7", "20\u00D7", "Uncapped"}));
  panel->on_fast_forward_rate_edited([&panel](int index) {
    panel->set_fast_forward_rate(index);
    panel->set_fast_forward_position(static_cast<float>(index));
  });
  panel->set_selected_section(kTimeSection);
  host.draw();
  host.draw();
  Rect slider{};
  for (const auto& node : accessibility_tree(host.window)) {
    if (node.role == Role::Slider && node.label == "Fast-forward rate")
      slider = node.element->window_geometry();
  }
  if (slider.width <= 20) {
    state.SkipWithError("no rate slider in view");
    return;
  }
  const float y = slider.y + slider.height / 2;
  const auto at_stop = [&](int i) { return slider.x + 10 + (slider.width - 20) * float(i) / 5; };
  const auto pointer = [&](PointerEventKind kind, float x) {
    host.window.dispatch(PointerEvent{kind, {x, y}, PointerButton::Left, false, {}});
  };
  for (auto _ : state) {
    state.PauseTiming();
    panel->set_fast_forward_rate(0);
    panel->set_fast_forward_position(0);
    pointer(PointerEventKind::Pressed, at_stop(0));
    host.draw();
    state.ResumeTiming();
    for (int i = 1; i < 6; ++i) {
      pointer(PointerEventKind::Moved, at_stop(i));
      host.draw();
    }
    pointer(PointerEventKind::Released, at_stop(5));
    host.draw();
  }
  if (panel->get_fast_forward_rate() != 5)
    state.SkipWithError("the drag did not reach the last stop");
}
BENCHMARK(BM_RateSliderDragAcrossTheStops)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMillisecond);

// The Headset card's view picked by its segment, Screen to Diorama and back, under the Original
// renderer (the Picture card above it), the frame drawn after each pick; half an iteration is
// one switch, and each should stay under a quarter of a 60 Hz frame (4.2 ms).
void BM_HeadsetViewSwitch(benchmark::State& state) {
  Host host(state.range(0) == 1);
  PanelSlots slots = qel_ui::bench::stand_in_cards();
  slots.cards[static_cast<std::size_t>(Card::Picture)] = qel_ui::cards::make_picture_card;
  slots.cards[static_cast<std::size_t>(Card::Headset)] = qel_ui::cards::make_headset_card;
  auto panel = host.open(std::move(slots));
  panel->set_gfx_renderer(0);
  panel->set_selected_section(kGraphicsSection);
  host.draw();
  // The segment is found untimed: the tree walk is the benchmark's, not the switch's.
  const auto pick = [&](const char* option) {
    state.PauseTiming();
    Element* segment = nullptr;
    for (const auto& node : accessibility_tree(host.window)) {
      if (node.role == Role::RadioButton && node.label == option) segment = node.element;
    }
    state.ResumeTiming();
    if (segment) invoke(*segment, Action::Default);
    return segment != nullptr;
  };
  for (auto _ : state) {
    if (!pick("Diorama")) {
      state.SkipWithError("no Diorama segment");
      return;
    }
    host.draw();
    pick("Screen");
    host.draw();
  }
  if (panel->get_gfx_xr_view() != 0) state.SkipWithError("the view did not come back");
}
BENCHMARK(BM_HeadsetViewSwitch)->Arg(1)->Arg(0)->ArgName("wide")->Unit(benchmark::kMillisecond);

// A character typed into the account card's user name field to the next drawn frame, and its
// Backspace likewise; half an iteration is one key, and each should stay under a quarter of a
// 60 Hz frame (4.2 ms).
void BM_AccountFieldKeyToFrame(benchmark::State& state) {
  Host host(state.range(0) == 1);
  PanelSlots slots = qel_ui::bench::stand_in_cards();
  qel_ui::cards::add_achievements_cards(slots);
  auto panel = host.open(std::move(slots));
  panel->set_ra_offered(true);
  panel->set_selected_section(kAchievementsSection);
  host.draw();
  Element* field = nullptr;
  for (const auto& node : accessibility_tree(host.window))
    if (node.role == Role::TextInput && node.label == "Achievements user name")
      field = node.element;
  if (!field || !host.window.set_focus(*field)) {
    state.SkipWithError("no user name field");
    return;
  }
  host.draw();
  for (auto _ : state) {
    host.window.dispatch(KeyEvent::typed("a", KeyEventKind::Pressed));
    host.draw();
    host.window.dispatch(KeyEvent::named(Key::Backspace));
    host.draw();
  }
  if (!panel->root_state().ra_user_entry.peek().empty()) state.SkipWithError("a key was lost");
}
BENCHMARK(BM_AccountFieldKeyToFrame)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("wide")
    ->Unit(benchmark::kMicrosecond);

// A panel with the host's real cards and chrome, each conditional card and row shown (Ostravel
// under Custom, binaural sound, the mouse camera's and the touch controls' rows, the disc
// import, the achievements account), 19 game controls and 12 app shortcuts.
std::shared_ptr<SettingsPanel> open_with_the_real_cards(Host& host) {
  PanelSlots slots = qel_ui::cards::panel_cards();
  qel_ui::chrome::add_navigation(slots);
  qel_ui::chrome::add_header_buttons(slots);
  auto panel = host.open(std::move(slots));
  panel->set_gfx_renderer(1);
  panel->set_gfx_profile(3);
  panel->set_audio_output(qel_ui::cards::kBinauralMode);
  panel->set_mouse_camera(true);
  panel->set_assist_touch(true);
  panel->set_can_import_disc(true);
  panel->set_ra_offered(true);
  panel->set_version("1.23");
  const auto rows = [](int count, const char* action) {
    std::vector<BindingRow> out;
    for (int i = 0; i < count; ++i) {
      std::vector<std::string> inputs = {"Left Shift", "North"};
      if (i % 2 == 1) inputs.push_back("Left stick up");
      out.push_back({std::string(action) + " " + std::to_string(i + 1),
                     std::make_shared<ListModel<std::string>>(std::move(inputs))});
    }
    return std::make_shared<ListModel<BindingRow>>(std::move(out));
  };
  panel->set_game_bindings(rows(19, "Attack"));
  panel->set_bindings(rows(12, "Shortcut"));
  return panel;
}

// Every section's switch with the real cards: from the section before it (not timed) to the
// section, and the frame drawn. The aim is a quarter of a 60 Hz frame (4.17 ms).
void BM_SectionSwitchWithTheRealCards(benchmark::State& state) {
  Host host(state.range(1) == 1, static_cast<float>(state.range(2)));
  auto panel = open_with_the_real_cards(host);
  const int section = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    panel->set_selected_section((section + kSectionCount - 1) % kSectionCount);
    host.draw();
    state.ResumeTiming();
    panel->set_selected_section(section);
    host.draw();
  }
}
BENCHMARK(BM_SectionSwitchWithTheRealCards)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 0}, {2, 1}})
    ->ArgNames({"section", "wide", "scale"})
    ->Unit(benchmark::kMillisecond);

// The same switch timed in its two parts, each a counter in ms per switch: `reactions`, the
// advance that takes the old section's cards down and builds the new ones, and `frame`, the
// frame drawn after it (the layout and the painting), with the times the frame laid the tree
// out. Where the switch's time goes.
void BM_SectionSwitchWithTheRealCardsInParts(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
  };
  Host host(state.range(1) == 1, static_cast<float>(state.range(2)));
  auto panel = open_with_the_real_cards(host);
  const int section = static_cast<int>(state.range(0));
  double reactions = 0, frame = 0, passes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    panel->set_selected_section((section + kSectionCount - 1) % kSectionCount);
    host.draw();
    state.ResumeTiming();
    const auto start = Clock::now();
    panel->set_selected_section(section);
    host.now += 16;
    host.window.advance(host.now);
    const auto swapped = Clock::now();
    const std::uint64_t laid_out = host.window.layout_passes();
    // The update's own advance finds nothing left to run at the same time.
    auto drawn = host.window.update(host.now);
    passes += static_cast<double>(host.window.layout_passes() - laid_out);
    benchmark::DoNotOptimize(drawn);
    reactions += ms(swapped - start);
    frame += ms(Clock::now() - swapped);
  }
  if (panel->get_selected_section() != section) state.SkipWithError("the section did not change");
  state.counters["reactions"] = benchmark::Counter(reactions, benchmark::Counter::kAvgIterations);
  state.counters["frame"] = benchmark::Counter(frame, benchmark::Counter::kAvgIterations);
  state.counters["layout_passes"] = benchmark::Counter(passes, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SectionSwitchWithTheRealCardsInParts)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, {1, 0}, {2, 1}})
    ->ArgNames({"section", "wide", "scale"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
