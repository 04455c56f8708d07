// The host side of the member change widgets suite: the widget suite's world (the real GPU
// device, the heap, a MenuState with its flag, highlight and marker blocks, the synthetic sheet
// and text renderer) with an effect bank, the member change program's marker and name image
// tables, the doubles' log and the pad script, and the label records' offsets.
#pragma once

#include <cstring>
#include <vector>

#include "menu/global_addresses.h"
#include "menu_member_change_entries.h"
#include "mode/global_addresses.h"
#include "system/global_addresses.h"
#include "tests/menu/widgets/menu_widgets_compositing.h"
#include "tests/shared/host/call_log.h"

namespace menu_member_change_test {

using namespace menu_widgets_test;
using call_log::Call;

constexpr u32 kGameNames = game_globals::game_data;
constexpr u32 kRowMarkerX = game_globals::member_change_row_marker_x_table,
              kRowMarkerY = game_globals::member_change_row_marker_y_table;
constexpr u32 kNameImageX = game_globals::member_change_name_image_vram_x_table,
              kNameImageY = game_globals::member_change_name_image_vram_y_table;
constexpr u32 kPadRepeated = game_globals::pad_port0_repeated,
              kPadPressed = game_globals::pad_port0_pressed;
constexpr u32 kPadOverflowed = game_globals::pad_queue_overflowed,
              kPadVblankCount = game_globals::pad_vblank_count;
constexpr u32 kBank = 0x80047000;
constexpr u16 kBankId = 0x2A;

// MenuState bytes the suite reads beyond the widget suite's.
namespace st {
constexpr u32 kViewAngles = 472, kViewOffset = 480, kEffectBank = 740, kInputCode = 805;
constexpr u32 kViewPhase = 809, kSoundOn = 810, kExtraLabels = 3552, kNameEntryBlock = 7712;
constexpr u32 kSelectToggle = 7828, kL2Counter = 7829;
}  // namespace st
// Flag block bytes beyond the widget suite's.
namespace fl {
constexpr u32 kListLabels = 12, kExtraLabels = 26;
}  // namespace fl
// A label record's fields.
namespace lb {
constexpr u32 kVerts = 80, kRect = 112, kPlane = 124, kBuffer = 125, kWidth = 126;
constexpr u32 kProjected = 127;
}  // namespace lb

class MemberChangeTest : public CompositingTest {
 protected:
  void SetUp() override {
    CompositingTest::SetUp();
    std::memset(memory + kLog, 0, 4);
    std::memset(memory + kPadScript, 0, 12 + 4 * kPadCapacity);
    set_half(kBank + 20, kBankId);
    set(state + st::kEffectBank, kBank);
    set_byte(state + st::kSoundOn, 1);
  }

 public:
  std::vector<Call> calls() const { return log().read(memory); }
  std::vector<Call> calls(std::initializer_list<u32> tags) const {
    return log().read(memory, tags);
  }
  Call logged(u32 tag, std::initializer_list<u32> args = {}) const {
    return log().logged(tag, args);
  }
  void clear_log() { set(kLog, 0); }
  // The queued pad states (repeated, pressed), after `absent` answers of no controller.
  struct PadState {
    u16 repeated, pressed;
  };
  void queue(const std::vector<PadState>& states, u32 absent = 0) {
    set(kPadScript, absent);
    set(kPadScript + 4, static_cast<u32>(states.size()));
    set(kPadScript + 8, 0);
    for (u32 k = 0; k < states.size(); ++k) {
      set_half(kPadStates + 4 * k, states[k].repeated);
      set_half(kPadStates + 4 * k + 2, states[k].pressed);
    }
  }
  u32 taken() const { return word(kPadScript + 8); }

  u32 label(u32 layer_offset, u32 k) const { return state + layer_offset + 128 * k; }
  // A quad's screen corner i and texture corner i.
  s32 qx(u32 quad, u32 i) const { return shalf(quad + 8 + 8 * i); }
  s32 qy(u32 quad, u32 i) const { return shalf(quad + 10 + 8 * i); }
  u32 qu(u32 quad, u32 i) const { return byte(quad + 12 + 8 * i); }
  u32 qv(u32 quad, u32 i) const { return byte(quad + 13 + 8 * i); }
  // The renders the text renderer double logged: text, image, width, plane.
  struct Render {
    u32 text, image, width, plane;
    bool operator==(const Render&) const = default;
  };
  std::vector<Render> renders() const {
    std::vector<Render> out;
    for (u32 k = 0; k < std::min(word(kRenders), kRenderCapacity); ++k) {
      const u32 e = kRenders + 4 + 16 * k;
      out.push_back({word(e), word(e + 4), word(e + 8), word(e + 12)});
    }
    return out;
  }
  void clear_renders() { set(kRenders, 0); }

 private:
  static call_log::Log log() { return {kLog, kLogWords, kLogCapacity}; }
};

inline std::ostream& operator<<(std::ostream& o, const MemberChangeTest::Render& r) {
  return o << "{text " << std::hex << r.text << ", image " << r.image << std::dec << ", width "
           << r.width << ", plane " << r.plane << "}";
}

}  // namespace menu_member_change_test
