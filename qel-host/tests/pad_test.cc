/*
 * Checks how all open gamepads are folded into one standard pad: buttons are combined, triggers
 * become buttons above a threshold, and the most deflected stick is taken. The fixture starts SDL
 * without video and attaches virtual joysticks, which are then opened as real pads would be. Tests
 * set raw joystick values, update SDL, and read the result through standard_pad or stick.
 */
#include "qel_host/pad.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <vector>

namespace qel_host {
namespace {

// Gamepads as SDL2's virtual joysticks, opened through the layer as any pad is.
class Pads : public ::testing::Test {
 protected:
  void SetUp() override {
    auto sdl = sdl::Sdl::init_without_video();
    ASSERT_TRUE(sdl) << sdl.error();
    sdl_.emplace(std::move(*sdl));
  }

  // Pads are closed before their devices go. Detaching runs from the highest index down, because
  // removing a device shifts the indexes after it.
  void TearDown() override {
    pads_.clear();
    for (int index = SDL_NumJoysticks() - 1; index >= 0; index--) SDL_JoystickDetachVirtual(index);
  }

  // Attaches a virtual gamepad with every standard button and axis and opens it.
  void attach() {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    // Button numbers start at 0 and DPAD_RIGHT is 14, so this makes 15 buttons.
    desc.nbuttons = SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1;
    desc.name = "qel test pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    auto pad = sdl::Gamepad::open(index);
    ASSERT_TRUE(pad) << pad.error();
    pads_.push_back(std::move(*pad));
  }

  // Looked up by instance id, which stays with the device, while its index can change as others
  // come and go.
  SDL_Joystick* joystick(std::size_t pad) { return SDL_JoystickFromInstanceID(pads_[pad].id()); }

  void press(std::size_t pad, SDL_GameControllerButton button) {
    SDL_JoystickSetVirtualButton(joystick(pad), button, SDL_PRESSED);
    // A virtual value is only seen by readers after an update.
    SDL_JoystickUpdate();
  }

  void move(std::size_t pad, SDL_GameControllerAxis axis, Sint16 value) {
    SDL_JoystickSetVirtualAxis(joystick(pad), axis, value);
    SDL_JoystickUpdate();
  }

  // SDL2 maps a trigger's full joystick range onto 0..32767, so the joystick value that reads
  // as the wanted trigger value is searched near its estimate, and confirmed.
  void pull(std::size_t pad, SDL_GameControllerAxis trigger, Sint16 wanted) {
    // For 16000 the estimate is -32768 + 32000 = -768, and -772 to -764 are tried, since rounding
    // in the mapping can shift the match.
    const int estimate = -32768 + wanted * 2;
    for (int raw = estimate - 4; raw <= estimate + 4; raw++) {
      move(pad, trigger, static_cast<Sint16>(raw));
      if (pads_[pad].axis(static_cast<sdl::GamepadAxis>(trigger)) == wanted) return;
    }
    FAIL() << "no joystick value reads as " << wanted;
  }

  std::optional<sdl::Sdl> sdl_;
  std::vector<sdl::Gamepad> pads_;
};

constexpr std::size_t kSouth = 0, kL1 = 4, kLT = 6, kRT = 7, kStart = 9, kRight = 15;

TEST_F(Pads, NoPadsGiveAnIdlePad) {
  const StandardPad pad = standard_pad({});
  EXPECT_EQ(pad.buttons, (std::array<bool, 16>{}));
  EXPECT_EQ(pad.left, Stick{});
  EXPECT_EQ(pad.right, Stick{});
}

TEST_F(Pads, ATriggerIsDownAboveSixteenThousand) {
  attach();
  pull(0, SDL_CONTROLLER_AXIS_TRIGGERLEFT, 16000);
  // 16000 itself still counts as released; 16001 is the first value that is down.
  pull(0, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 16001);
  const StandardPad pad = standard_pad(pads_);
  EXPECT_FALSE(pad.buttons[kLT]);
  EXPECT_TRUE(pad.buttons[kRT]);
}

TEST_F(Pads, ButtonsOfEveryPadAreFolded) {
  attach();
  attach();
  press(0, SDL_CONTROLLER_BUTTON_A);
  press(1, SDL_CONTROLLER_BUTTON_START);
  press(1, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
  press(1, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
  std::array<bool, 16> expected{};
  expected[kSouth] = expected[kStart] = expected[kRight] = expected[kL1] = true;
  EXPECT_EQ(standard_pad(pads_).buttons, expected);
}

TEST_F(Pads, TheMostDeflectedStickWinsAndTheFirstOnATie) {
  attach();
  attach();
  // Both sticks are deflected by 16384 / 32768 = 0.5, on different axes, so the result shows which
  // pad won the tie.
  move(0, SDL_CONTROLLER_AXIS_LEFTX, 16384);
  move(1, SDL_CONTROLLER_AXIS_LEFTY, 16384);
  EXPECT_EQ(stick(pads_), (Stick{0.5f, 0.0f}));
  // Full deflection, -1.0, beats the first pad's 0.5: order only decides ties.
  move(1, SDL_CONTROLLER_AXIS_RIGHTX, -32768);
  move(0, SDL_CONTROLLER_AXIS_RIGHTY, 16384);
  const StandardPad pad = standard_pad(pads_);
  EXPECT_EQ(pad.left, (Stick{0.5f, 0.0f}));
  EXPECT_EQ(pad.right, (Stick{-1.0f, 0.0f}));
}

}  // namespace
}  // namespace qel_host
