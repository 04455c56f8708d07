/*
 * Checks the way from a settings key code to an SDL scancode and back. A code is first turned into
 * SDL's name for the key, and resolve_scancode looks that name up; scancode and key_code answer
 * from a map limited to the codes of keyboard_codes(). The last test combines the keyboard state,
 * the latch and the captured shortcuts into the four held arrows.
 */
#include "qel_host/keys.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "qel_settings/keyboard.h"

namespace qel_host {
namespace {

struct NameCase {
  std::string_view code;
  std::string_view name;
  SDL_Scancode scancode;
};

// SDL's key names are a table of its own, so the scancodes here need no SDL_Init.
TEST(Keys, CodesResolveThroughSdlKeyNames) {
  // "KeyR" loses its prefix and "Numpad4" becomes "Keypad 4", while others are renamed whole, as
  // "Enter" to "Return". The last three rows give names SDL does not know, which resolve to its
  // unknown scancode, 0.
  const NameCase cases[] = {
      {"KeyR", "R", SDL_SCANCODE_R},
      {"Digit7", "7", SDL_SCANCODE_7},
      {"Enter", "Return", SDL_SCANCODE_RETURN},
      {"NumpadEnter", "Keypad Enter", SDL_SCANCODE_KP_ENTER},
      {"NumpadDecimal", "Keypad .", SDL_SCANCODE_KP_PERIOD},
      {"Numpad4", "Keypad 4", SDL_SCANCODE_KP_4},
      {"NumpadAdd", "Keypad +", SDL_SCANCODE_KP_PLUS},
      {"MetaRight", "Right GUI", SDL_SCANCODE_RGUI},
      {"NumLock", "Numlock", SDL_SCANCODE_NUMLOCKCLEAR},
      {"Space", "Space", SDL_SCANCODE_SPACE},
      {"Tab", "Tab", SDL_SCANCODE_TAB},
      {"Home", "Home", SDL_SCANCODE_HOME},
      {"Quote", "'", SDL_SCANCODE_APOSTROPHE},
      {"Backslash", "\\", SDL_SCANCODE_BACKSLASH},
      {"Backquote", "`", SDL_SCANCODE_GRAVE},
      {"ArrowLeft", "Left", SDL_SCANCODE_LEFT},
      {"PageUp", "PageUp", SDL_SCANCODE_PAGEUP},
      {"F2", "F2", SDL_SCANCODE_F2},
      {"Numpad", "Keypad ", SDL_SCANCODE_UNKNOWN},
      {"NumpadEqual", "Keypad Equal", SDL_SCANCODE_UNKNOWN},
      {"Key", "", SDL_SCANCODE_UNKNOWN},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(sdl_key_name(c.code), c.name);
    EXPECT_EQ(resolve_scancode(c.code), static_cast<Scancode>(c.scancode));
  }
}

TEST(Keys, ANameHoldingANulResolvesToNothing) {
  // Length 5 keeps the NUL in the view. SDL's lookup takes a C string, which would end at the NUL
  // and find "R".
  EXPECT_EQ(resolve_scancode(std::string_view("KeyR\0", 5)), 0u);
}

TEST(Keys, TheMapHoldsTheCodeListOnly) {
  // SDL has a scancode for F1, but the code is outside the list, so the map answers 0 one way and
  // no code the other.
  EXPECT_EQ(scancode("F1"), 0u);
  EXPECT_EQ(key_code(SDL_SCANCODE_F1), std::nullopt);
  EXPECT_EQ(scancode("KeyR"), static_cast<Scancode>(SDL_SCANCODE_R));
  EXPECT_EQ(scancode("Escape"), 0u);
  // Every code of the list SDL knows, both ways.
  for (const std::string& code : qel_settings::controls::keyboard_codes()) {
    SCOPED_TRACE(code);
    EXPECT_NE(scancode(code), 0u);
    EXPECT_EQ(key_code(scancode(code)), code);
  }
}

TEST(Keys, EnterAndTheKeypadsEnterAreDifferentKeys) {
  EXPECT_EQ(key_code(scancode("Enter")), "Enter");
  EXPECT_EQ(key_code(scancode("NumpadEnter")), "NumpadEnter");
  EXPECT_EQ(key_code(scancode("KeyR")), "KeyR");
}

TEST(Keys, ConcurrentFirstUsesSeeOneMap) {
  std::vector<std::thread> threads;
  std::vector<Scancode> seen(8);
  // Each thread writes its own element of a vector sized beforehand, so the results need no lock,
  // and the joins come before the reads.
  for (std::size_t i = 0; i < seen.size(); i++)
    threads.emplace_back([&seen, i] { seen[i] = scancode("ArrowUp"); });
  for (std::thread& thread : threads) thread.join();
  for (const Scancode code : seen) EXPECT_EQ(code, static_cast<Scancode>(SDL_SCANCODE_UP));
}

TEST(Keys, HeldArrowsReadTheStateAndTheLatchUnlessAShortcutCaptures) {
  using qel_settings::controls::AppAction;
  using qel_settings::controls::AppInput;
  auto bindings = qel_settings::controls::defaults();
  bindings[AppAction::Reset] = {{"ArrowLeft"}, {}};
  std::vector<std::uint8_t> state(SDL_NUM_SCANCODES, 0);
  state[SDL_SCANCODE_LEFT] = 1;
  state[SDL_SCANCODE_UP] = 1;
  ScancodeLatch latch;
  // Down and up again between two updates: only the latch remembers it.
  latch.set(SDL_SCANCODE_DOWN);
  AppInput input;
  // Index 0 is Left, index 1 is Right, and the last two are Up and Down: one held in the state,
  // the other remembered by the latch.
  EXPECT_EQ(held_arrows(state, latch, input, bindings),
            (std::array<bool, 4>{true, false, true, true}));
  // The binding alone captured nothing above. Once the press is recorded in input, the Reset
  // shortcut takes ArrowLeft, and Left drops out although its state is still 1.
  input.key("ArrowLeft", true);
  EXPECT_EQ(held_arrows(state, latch, input, bindings),
            (std::array<bool, 4>{false, false, true, true}));
  // A state array shorter than the scancodes reads as up.
  const std::vector<std::uint8_t> short_state(10, 1);
  // The ten entries are all 1, so an arrow wrongly looked up among them would show as held.
  EXPECT_EQ(held_arrows(short_state, ScancodeLatch(), AppInput(), bindings),
            (std::array<bool, 4>{}));
}

}  // namespace
}  // namespace qel_host
