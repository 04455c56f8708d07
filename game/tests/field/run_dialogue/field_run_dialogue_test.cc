// The field's dialogue end to end: the kit map of its own (five actors and a message table, the
// portrait files in directory 4) booted through the real runtime, GPU, CD and sound devices.
// Its scripts show a message with the speaker's portrait, whose two files are read and
// uploaded over four calls; a choice answered with down and confirm, whose line a wait hands to
// script variable 20; four windows at once, a fifth message that makes the oldest close, and two
// windows on top. Every frame the chain at the dialogue's ordering-table entry has no loop, its
// packets are exactly the span reported as kind 6, the GPU device draws exactly those packets as
// the dialogue's and its loop detection never fires.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <variant>

#include "dialogue/global_addresses.h"
#include "field/global_addresses.h"
#include "qel_core/runtime/presentation.h"
#include "qel_testkit/field/map_bundle.h"
#include "qel_testkit/field/script_assembler.h"
#include "tests/field/run/field_run_host.h"

namespace field_run {
namespace {

namespace kit = qel_testkit::field;
using O = kit::Operand;
using u16 = std::uint16_t;
using s16 = std::int16_t;
using u8 = std::uint8_t;

constexpr u32 kActors = 5;
constexpr u32 kSpeaker = 0;                 // the actor with a portrait
constexpr u32 kFifthSpeaker = 4;            // the one whose message finds no window free
constexpr u8 kCharacter = 3;                // the speaker's portrait character
constexpr u32 kPortraitFile[2] = {80, 81};  // 70 + the portrait file table's bytes
constexpr u32 kChosenLine = 2;              // the choice's first line 1, and down once

// Script variables the scene's scripts and the host share.
constexpr u32 kChoiceVariable = 10;  // script variable 20 by its byte offset
constexpr u32 kChoiceDone = 110;     // the speaker's choice is over
constexpr u32 kStartFour = 111;      // the host lets four windows open
constexpr u32 kStartFifth = 112;
constexpr u32 kStartOnTop = 113;

// The dialogue's overlay data and globals.
constexpr u32 kWindows = game_globals::field_dialogue_windows;
constexpr u32 kWindowBytes = 1176;
constexpr u32 kTextureWindows = game_globals::field_dialogue_texture_windows;
constexpr u32 kTextVramPlaces = game_globals::field_dialogue_text_vram_places;
constexpr u32 kPortraitFiles = game_globals::field_dialogue_portrait_files;
constexpr u32 kPortraitPlaces = game_globals::field_dialogue_portrait_places;
constexpr u32 kPortraitUvOrigins = game_globals::field_dialogue_portrait_uv_origins;
constexpr u32 kPortraitSlots = game_globals::field_dialogue_portrait_slots;
// DialogueWindow offsets, and its text Window's.
constexpr u32 kMessage = 168, kRect = 172, kBorder = 172 + 320, kChoiceStatus = 892;
constexpr u32 kChoiceIndex = 898, kPromptSprite = 992, kTimer = 1032, kBusy = 1038;
constexpr u32 kOnTop = 1042, kOwner = 1046, kIcon = 1092, kPortraitShown = 1172;
constexpr u32 kTextFlags = 24 + 16, kTextCursor = 24 + 28;
constexpr u16 kActive = 0x0004;
constexpr u32 kSprtBytes = 20, kPolyFt4Bytes = 40;
// The draw block and buffer being drawn, and the dialogue's ordering-table entry in the block.
constexpr u32 kCurrentDrawBlock = game_globals::field_current_draw_block;
constexpr u32 kDrawBufferIndex = game_globals::field_draw_buffer_index;
constexpr u32 kDialogueEntry = 32980;
constexpr u32 kActorCharacter = 128;
constexpr u32 kFontTwoByteThreshold = game_globals::text_font_two_byte_threshold;
constexpr u32 kEndOfChain = 0xFFFFFF;
constexpr u32 kChainLimit = 4096;
// Pad bits as the pad reports them.
constexpr u16 kDown = 0x0040, kCircle = 0x2000;

Bytes le16(std::initializer_list<int> values) {
  Bytes b;
  for (const int v : values) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
  }
  return b;
}

// Portrait image i (slot s's side k is image 2s + k): 64 x 64 eight-bit pixels in the portrait
// page at x 704, two images a row, with its palette on line 224 + i.
struct Place {
  int x, y, clut_y, u, v;
};
Place portrait_place(u32 i) {
  return {static_cast<int>(704 + 32 * (i % 2)), static_cast<int>(256 + 64 * (i / 2)),
          static_cast<int>(224 + i), static_cast<int>(64 * (i % 2)),
          static_cast<int>(64 * (i / 2))};
}

kit::TimImage portrait_image(u32 file) {
  kit::TimImage t;
  t.mode = 1;
  t.width = 32;  // words: 64 eight-bit pixels
  t.height = 64;
  for (u32 i = 0; i < 32u * 64u; ++i) t.pixels.push_back(static_cast<u16>(file * 977 + 31 * i));
  kit::TimImage::Palette p;
  p.width = 256;
  p.height = 1;
  for (u32 i = 0; i < 256; ++i) p.colors.push_back(static_cast<u16>(file * 131 + 7 * i));
  t.palette = std::move(p);
  return t;
}

// The overlay's dialogue tables: texture windows of 8 x 8, the windows' text images at x 768,
// the portrait character's two files, the portrait places and their texture origins.
std::vector<std::pair<u32, Bytes>> dialogue_tables() {
  std::vector<std::pair<u32, Bytes>> data;
  Bytes windows;
  for (int k = 0; k < 19; ++k) {
    const Bytes r = le16({8 * k, 0, 8, 8});
    windows.insert(windows.end(), r.begin(), r.end());
  }
  data.emplace_back(kTextureWindows, windows);
  data.emplace_back(kTextVramPlaces, le16({768, 256, 768, 320, 768, 384, 768, 448}));
  data.emplace_back(kPortraitFiles + 2 * kCharacter,
                    Bytes{static_cast<std::uint8_t>(kPortraitFile[0] - 70),
                          static_cast<std::uint8_t>(kPortraitFile[1] - 70)});
  Bytes places, origins;
  for (u32 i = 0; i < 8; ++i) {
    const Place p = portrait_place(i);
    const Bytes one = le16({p.x, p.y, 0, p.clut_y});
    places.insert(places.end(), one.begin(), one.end());
    const Bytes uv = le16({p.u, p.v});
    origins.insert(origins.end(), uv.begin(), uv.end());
  }
  data.emplace_back(kPortraitPlaces, places);
  data.emplace_back(kPortraitUvOrigins, origins);
  return data;
}

// The scene's scripts. The speaker says good day and asks for a choice, then waits for the host
// to let the four open; the fifth speaker waits for its own turn; the speaker and actor 1 then
// open windows on top.
std::expected<Bytes, std::string> scene_scripts(const kit::FieldOverlay& o) {
  kit::ScriptAssembler a(o);
  int labels = 0;
  const auto wait_for = [&](u32 v) {
    const std::string again = "wait" + std::to_string(labels++);
    a.label(again).op("field_event_yield");
    a.op("field_event_branch_if_false",
         {O::variable(v), O::half(1), O::byte(0x40), O::label(again)});
  };
  const auto say = [&](int message) {
    a.op("field_event_message", {O::half(message), O::byte(0)});
    a.op("field_event_wait_dialogue");
  };
  const auto on_top = [&](int message) {
    wait_for(kStartOnTop);
    a.op(
        "field_event_set_window_layout_operands",
        {O::immediate(0), O::immediate(0), O::immediate(0), O::immediate(0), O::immediate(0x0800)});
    say(message);
  };
  const auto idle = [&](u32 i) {
    const std::string l = "idle" + std::to_string(i);
    a.label(l).op("field_event_wait_countdown", {O::immediate(30)});
    a.op("field_event_jump", {O::label(l)});
  };
  for (u32 i = 0; i < kActors; ++i) {
    a.label("setup" + std::to_string(i)).op("field_event_return");
    a.label("main" + std::to_string(i));
    if (i == kSpeaker) {
      a.op("field_event_wait_countdown", {O::immediate(40)});  // past the fade-in
      say(0);
      a.op("field_event_message", {O::half(1), O::byte(0)});
      a.op("field_event_start_choice", {O::byte(0x12)});
      a.op("field_event_wait_dialogue");
      a.op("field_event_set_variable",
           {O::variable(kChoiceDone), O::selected_immediate(1), O::flag_byte()});
    }
    if (i < 4) {
      wait_for(kStartFour);
      say(static_cast<int>(2 + i));
    } else {
      wait_for(kStartFifth);
      say(6);
    }
    if (i < 2) on_top(static_cast<int>(7 + i));
    idle(i);
  }
  return setup_and_main_package(a, kActors);
}

OwnScene dialogue_scene() {
  OwnScene s;
  s.map = QEL_FIELD_RUN_DIALOGUE_MAP;
  s.describe = [](kit::MapDescription& d,
                  const kit::FieldOverlay& o) -> std::expected<void, std::string> {
    auto events = scene_scripts(o);
    if (!events) return std::unexpected(events.error());
    d.contents.event_package = std::move(*events);
    return {};
  };
  s.overlay_data = dialogue_tables();
  for (const u32 f : kPortraitFile)
    s.field_files.emplace_back(f, kit::tim_bytes(portrait_image(f)));
  return s;
}

u32 window(u32 k) { return kWindows + kWindowBytes * k; }

class FieldRunDialogue : public ::testing::Test {
 protected:
  FieldRunDialogue() : run(dialogue_scene()) {}

  void SetUp() override {
    auto started = run.start();
    ASSERT_TRUE(started) << started.error();
    ASSERT_TRUE(memory().write(run.actor(kSpeaker) + kActorCharacter, Bytes{kCharacter}));
    // The first lead byte of two-byte characters, as the game's font would give it: the
    // messages' letters are one byte each.
    ASSERT_TRUE(memory().write_u32(kFontTwoByteThreshold, 254));
    run.runtime().services().presentation.enabled = true;
    run.gpu().set_trace(true);
    frame();  // the frame before any window: what the entry holds beneath the dialogue's packets
    ASSERT_EQ(base_.size(), 1u);
    ASSERT_EQ(chain_.size(), 1 + base_.begin()->second.size()) << "only the texture windows' reset";
  }

  qel_core::memory::GameMemory& memory() { return run.runtime().memory(); }
  u16 half(u32 a) { return memory().read_u16(a).value_or(0); }
  s16 shalf(u32 a) { return static_cast<s16>(half(a)); }
  std::uint8_t byte(u32 a) {
    std::uint8_t b = 0;
    (void)memory().read(a, {&b, 1});
    return b;
  }
  void set_variable(u32 v, u16 value) {
    ASSERT_TRUE(memory().write_u16(kEventVariables + 2 * v, value));
  }
  bool open(u32 k) { return shalf(window(k) + kBusy) == 0; }
  u32 draw_buffer() { return run.word(kDrawBufferIndex); }
  u32 open_count() {
    u32 n = 0;
    for (u32 k = 0; k < 4; ++k) n += open(k) ? 1 : 0;
    return n;
  }
  // The window actor i owns, or 4.
  u32 window_of(u32 i) {
    for (u32 k = 0; k < 4; ++k) {
      if (open(k) && half(window(k) + kOwner) == i) return k;
    }
    return 4;
  }
  bool linked(u32 packet) {
    return std::find(span_.begin(), span_.end(), packet & kEndOfChain) != span_.end();
  }

  // One field frame with its checks; the buttons held through it. The host frame in which a
  // frame is logged goes on into the next frame up to its wait for the vertical blank, past its
  // dialogue work: the checks see that frame's windows, chain and span.
  void frame(u16 buttons = 0) {
    run.runtime().services().pads.ports[0].buttons = buttons;
    const u32 goal = run.frame_count() + 1;
    for (int host = 0; run.frame_count() < goal; ++host) {
      ASSERT_LT(host, 8) << "the field's frames stopped";
      auto ran = run.run_host_frame();  // fails when the GPU device finds a looping list
      ASSERT_TRUE(ran) << ran.error();
    }
    run.runtime().services().pads.ports[0].buttons = 0;
    check_entry();
  }

  // The chain at the entry of the block drawn ends, every packet met once; the span reported
  // this frame runs from its head to the packet before what the entry held beneath it; the
  // GPU device drew the span's primitives, and only those, as the dialogue's. The device may
  // still be drawing a frame's list when the frame is logged, so the primitives traced since
  // the last frame come from this frame's span or the one before.
  void check_entry() {
    const u32 entry = run.word(kCurrentDrawBlock) + kDialogueEntry;
    chain_.clear();
    std::set<u32> met;
    for (u32 p = run.word(entry) & kEndOfChain; p != kEndOfChain;
         p = run.word(0x80000000 | p) & kEndOfChain) {
      ASSERT_LT(chain_.size(), kChainLimit) << "the entry's chain loops";
      ASSERT_TRUE(met.insert(p).second) << "packet " << p << " linked twice";
      chain_.push_back(p);
    }
    auto& store = run.runtime().services().presentation;
    std::vector<qel_core::presentation::Record> spans;
    for (auto& r : store.current) {
      if (r.kind == qel_core::presentation::kWindowSpan) spans.push_back(r);
    }
    store.current.clear();
    ASSERT_EQ(spans.size(), 1u) << "one span a frame";
    const u32 first = spans[0].word(0) & kEndOfChain, last = spans[0].word(1) & kEndOfChain;
    ASSERT_FALSE(chain_.empty());
    EXPECT_EQ(chain_.front(), first);
    const auto end = std::find(chain_.begin(), chain_.end(), last);
    ASSERT_NE(end, chain_.end()) << "the span's last packet is in the chain";
    span_.assign(chain_.begin(), end + 1);
    const std::vector<u32> beneath(end + 1, chain_.end());
    // Each draw block's entry holds its own packets beneath the dialogue's (the compass's, say).
    const auto& base = base_.try_emplace(entry, beneath).first->second;
    EXPECT_EQ(beneath, base) << "what the entry held beneath the dialogue";
    std::set<u32> in_span(span_.begin(), span_.end());
    in_span.insert(previous_span_.begin(), previous_span_.end());
    u32 drawn = 0;
    for (const auto& op : run.gpu().take_trace(false).ops) {
      const auto* p = std::get_if<qel_gpu::trace::Primitive>(&op);
      if (p == nullptr) continue;
      const u32 packet = (p->order >> 8) & kEndOfChain;
      const bool from_span = in_span.count(packet) != 0;
      EXPECT_EQ(p->dialogue, from_span) << "primitive from packet " << packet;
      drawn += from_span ? 1 : 0;
    }
    if (previous_open_) {
      EXPECT_GT(drawn, 0u) << "the open windows are drawn";
    }
    previous_open_ = open_count() != 0;
    previous_span_ = span_;
  }

  // Frames until `done`, at most `limit`.
  void until(const std::function<bool()>& done, u32 limit, const char* what) {
    for (u32 f = 0; !done(); ++f) {
      ASSERT_LT(f, limit) << what;
      frame();
      if (HasFatalFailure()) return;
    }
  }
  // A button pressed for one frame, then released for one.
  void press(u16 buttons) {
    frame(buttons);
    if (HasFatalFailure()) return;
    frame();
  }

  FieldRun run;
  std::vector<u32> chain_, span_, previous_span_;
  bool previous_open_ = false;
  std::map<u32, std::vector<u32>> base_;  // by the draw block's entry
};

TEST_F(FieldRunDialogue, AScriptedSceneRunsOnTheRealDevices) {
  // The portrait: its two files read, uploaded, the read buffers freed, then the window, one
  // step a call of the message command.
  std::vector<s16> slot_states;
  u32 slot = 3;
  until(
      [&] {
        for (u32 s = 0; s < 3; ++s) {
          if (shalf(kPortraitSlots + 6 * s) == kCharacter) slot = s;
        }
        if (slot < 3) slot_states.push_back(shalf(kPortraitSlots + 6 * slot + 2));
        return open(0) || open(1) || open(2) || open(3);
      },
      80, "the speaker's window never opened");
  if (HasFatalFailure()) return;
  ASSERT_LT(slot, 3u);
  ASSERT_GE(slot_states.size(), 4u);
  EXPECT_EQ(slot_states.front(), 1) << "reading";
  const std::size_t n = slot_states.size();
  EXPECT_EQ((std::vector<s16>(slot_states.end() - 3, slot_states.end())),
            (std::vector<s16>{2, 0, 0}))
      << "uploaded, then freed, then opened";
  EXPECT_EQ(std::count(slot_states.begin(), slot_states.end(), 1), static_cast<long>(n - 3));
  EXPECT_EQ(half(kPortraitSlots + 6 * slot + 4), 1) << "two files";
  // Both images and their palettes where the places put them.
  const auto vram = run.gpu().vram();
  for (u32 side = 0; side < 2; ++side) {
    const Place p = portrait_place(2 * slot + side);
    const kit::TimImage t = portrait_image(kPortraitFile[side]);
    for (u32 y = 0; y < 64; y += 21) {
      for (u32 x = 0; x < 32; x += 5) {
        EXPECT_EQ(vram[1024 * (p.y + y) + p.x + x], t.pixels[32 * y + x]) << side;
      }
    }
    for (u32 i = 0; i < 256; i += 17) EXPECT_EQ(vram[1024 * p.clut_y + i], t.palette->colors[i]);
  }

  // The window grows while it opens, the portrait shown from the slot's image of its side.
  const u32 k = window_of(kSpeaker);
  ASSERT_LT(k, 4u);
  EXPECT_EQ(byte(window(k) + kPortraitShown), 1);
  std::vector<s16> widths;
  u32 buffer = 0;
  const auto top_edge = [&] {
    buffer = draw_buffer();
    return shalf(window(k) + kBorder + kSprtBytes * (10 * buffer + 5) + 16);
  };
  while (shalf(window(k) + kTimer) != 0) {
    frame();
    if (HasFatalFailure()) return;
    widths.push_back(top_edge());
  }
  const s16 full = static_cast<s16>(shalf(window(k) + kRect + 4) - 16);
  ASSERT_GE(widths.size(), 2u);
  EXPECT_TRUE(std::is_sorted(widths.begin(), widths.end())) << "it grows";
  EXPECT_LT(widths.front(), full);
  EXPECT_EQ(widths.back(), full);
  EXPECT_TRUE(linked(window(k) + kIcon + kPolyFt4Bytes * buffer)) << "the portrait is drawn";

  // It reveals its text a few characters a frame, then prompts; confirm ends the message and the
  // window goes the frame after.
  const u32 message = run.word(window(k) + kMessage);
  std::vector<u32> cursor;
  until(
      [&] {
        cursor.push_back(run.word(window(k) + kTextCursor) - message);
        return linked(window(k) + kPromptSprite + kSprtBytes * draw_buffer());
      },
      40, "no prompt");
  if (HasFatalFailure()) return;
  EXPECT_TRUE(std::is_sorted(cursor.begin(), cursor.end()));
  EXPECT_GE(std::count_if(cursor.begin(), cursor.end(), [](u32 c) { return c > 0 && c < 9; }), 2)
      << "revealed over frames";
  EXPECT_EQ(run.word(window(k) + kTextCursor) - message, 9u) << "at the message's end";
  frame(kCircle);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(open(k));
  EXPECT_EQ(half(window(k) + kTextFlags) & kActive, 0) << "the message has ended";
  frame();
  if (HasFatalFailure()) return;
  EXPECT_FALSE(open(k)) << "closed the frame after";

  // The choice: down, then confirm; the wait hands the chosen line to variable 20.
  u32 c = 4;
  until(
      [&] {
        c = window_of(kSpeaker);
        return c < 4 && shalf(window(c) + kChoiceStatus) == 0;
      },
      60, "no choice");
  if (HasFatalFailure()) return;
  press(kDown);
  if (HasFatalFailure()) return;
  EXPECT_EQ(shalf(window(c) + kChoiceIndex), 1);
  press(kCircle);
  if (HasFatalFailure()) return;
  until([&] { return run.variable(kChoiceDone) == 1; }, 10, "the wait never ended");
  if (HasFatalFailure()) return;
  EXPECT_EQ(run.variable(kChoiceVariable), static_cast<s16>(kChosenLine));

  // Four windows at once, one opening a frame.
  set_variable(kStartFour, 1);
  std::vector<u32> counts;
  until(
      [&] {
        counts.push_back(open_count());
        return counts.back() == 4;
      },
      12, "four windows never opened");
  if (HasFatalFailure()) return;
  for (std::size_t f = 1; f < counts.size(); ++f) {
    EXPECT_LE(counts[f], counts[f - 1] + 1) << "one message a script pass reaches a window";
  }
  const u32 oldest = window_of(kSpeaker);
  // A fifth message asks the oldest to close, and takes its window.
  set_variable(kStartFifth, 1);
  until([&] { return window_of(kFifthSpeaker) < 4; }, 12, "the fifth never opened");
  if (HasFatalFailure()) return;
  EXPECT_EQ(window_of(kFifthSpeaker), oldest);
  EXPECT_EQ(window_of(kSpeaker), 4u);
  for (u32 f = 0; f < 24; ++f) {
    frame();  // all revealing
    if (HasFatalFailure()) return;
  }
  for (u32 left = 0; left < 10 && open_count() != 0; ++left) {
    press(kCircle);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(open_count(), 0u);

  // Two windows on top, each linked once a frame.
  set_variable(kStartOnTop, 1);
  until([&] { return open_count() == 2; }, 12, "the windows on top never opened");
  if (HasFatalFailure()) return;
  for (const u32 i : {0u, 1u}) {
    ASSERT_LT(window_of(i), 4u);
    EXPECT_EQ(shalf(window(window_of(i)) + kOnTop), 1);
  }
  for (u32 f = 0; f < 24; ++f) {
    frame();
    if (HasFatalFailure()) return;
  }
  for (u32 left = 0; left < 4 && open_count() != 0; ++left) {
    press(kCircle);
    if (HasFatalFailure()) return;
  }
  EXPECT_EQ(open_count(), 0u);
}

}  // namespace
}  // namespace field_run
