// The bridge's window on lavapipe: the texture's size and its picture, the layout by logical
// width, resizing, when it draws, the events it delivers, the view's property record, the
// host's requests, status and pad through the door, the request for a disc and the clipboard.

#include "qel_ui/bridge/panel_bridge.h"

#include <chrono>
#include <deque>
#include <limits>

#include "bridge_fixture.h"
#include "qel_host/view.h"
#include "qel_render_testkit/lavapipe.h"
#include "qel_toolkit/clipboard.h"
#include "qel_ui/bridge/binding_lists.h"

namespace qel_ui::bridge {
namespace {

using namespace std::chrono_literals;
using qel_host::view::KeyKind;
using qel_host::view::PanelKey;
using qel_host::view::PanelPointerEvent;

// Tests drive the bridge on a clock they move themselves. `time_` is read by the bridge through a
// callback, so time passes for it only when a test adds to it, and the settings service is shared
// by the bridges made in one test.
class PanelBridgeTest : public qel_render_testkit::LavapipeTest {
 protected:
  // A failed creation is recorded here and gives back null, so callers assert on the pointer
  // before using it. The clock callback captures the fixture, which outlives the bridges held in a
  // test's body.
  std::unique_ptr<PanelBridge> make(std::uint32_t width, std::uint32_t height, float scale,
                                    panel::PanelSlots slots = {}) {
    auto made = PanelBridge::create(
        gpu(), service, width, height, scale, [this] { return time_; }, std::move(slots));
    EXPECT_TRUE(made) << made.error();
    return made ? std::move(*made) : nullptr;
  }
  // Copies the texture back from the GPU as RGBA, four bytes a pixel. A failed read is recorded
  // and gives an empty vector, so a comparison after it fails as well.
  std::vector<std::uint8_t> read_back(const PanelBridge& bridge) {
    auto pixels = qel_render::gpu::read_rgba8(device(), queue(), bridge.panel_texture().texture);
    EXPECT_TRUE(pixels) << pixels.error();
    return pixels.value_or(std::vector<std::uint8_t>{});
  }
  // Moves the clock first and then updates, so animations see the step. The result tells whether
  // something was drawn; an error is recorded as a failure and returned as false.
  bool update(PanelBridge& bridge, std::chrono::milliseconds step = 16ms) {
    time_ += step;
    auto drawn = bridge.update();
    EXPECT_TRUE(drawn) << drawn.error();
    return drawn.value_or(false);
  }
  // The size of the texture itself, which can differ from bridge.size(): a zero side becomes one
  // pixel, and a refused resize leaves the old texture.
  static qel_gfx::Extent extent(const PanelBridge& bridge) {
    return bridge.panel_texture().texture.size();
  }

  // Kept in memory and made anew for each test, so settings changed in one do not reach the next.
  std::shared_ptr<SettingsService> service = memory_service();
  qel_host::Instant time_{5s};
};

// The panel harness's way to draw the same state: a window at the size, the panel made into it,
// bound to the same settings, shown and drawn after an advance (where the layout's reactions
// run), as the harness opens a panel.
class HarnessDrawing {
 public:
  HarnessDrawing(const SettingsCell& cell, std::uint32_t width, std::uint32_t height, float scale) {
    window_.resize(width, height, scale);
    panel_ = panel::SettingsPanel::create(window_, panel::probe_cards());
    // The bridge picks the layout from the same quotient: 640 / 1 is wide, 880 / 2 = 440 is
    // narrow. A different choice here would make the pictures differ for the wrong reason.
    panel_->set_wide_layout(static_cast<float>(width) / scale >= panel::kWideLayoutMinWidth);
    // The bridge sets the version and the backup list when it is created, so they are set here too
    // for the pixels to match.
    panel_->set_version(kVersion);
    set_backup_actions(*panel_);
    bridge::bind(*panel_, cell);
    panel_->show();
  }
  // The panel was made into the window, so it is let go first.
  ~HarnessDrawing() { panel_.reset(); }
  // Steps the toolkit's clock by 16 ms, the same step as the fixture's update. The result refers
  // to the window's own frame and is not a copy, so compare it before drawing again.
  const std::vector<std::uint8_t>& draw() {
    auto drawn = window_.update(qel_toolkit::Clock::current().peek() + 16);
    EXPECT_TRUE(drawn) << drawn.error().message;
    return window_.frame().rgba;
  }
  panel::SettingsPanel& panel() { return *panel_; }

 private:
  qel_toolkit::Window window_;
  std::shared_ptr<panel::SettingsPanel> panel_;
};

TEST_F(PanelBridgeTest, TheTextureHoldsTheHarnesssDrawingByteForByte) {
  // One case for each layout: 640 logical pixels across is wide, and 880 at scale 2 is 440, which
  // is narrow.
  const struct {
    std::uint32_t width, height;
    float scale;
  } cases[] = {{640, 560, 1}, {880, 1120, 2}};
  for (const auto& c : cases) {
    auto bridge = make(c.width, c.height, c.scale, panel::probe_cards());
    ASSERT_TRUE(bridge);
    // Both panels read the same service, so a difference in the bytes comes from the drawing and
    // not from the settings.
    HarnessDrawing harness(SettingsCell(service), c.width, c.height, c.scale);
    ASSERT_TRUE(update(*bridge));
    EXPECT_EQ(extent(*bridge).width, c.width);
    EXPECT_EQ(extent(*bridge).height, c.height);
    EXPECT_EQ(read_back(*bridge), harness.draw()) << c.width << " x " << c.height;
    // A section switch redraws only what changed; the texture still holds the whole picture.
    bridge->panel().set_selected_section(panel::kTimeSection);
    harness.panel().set_selected_section(panel::kTimeSection);
    ASSERT_TRUE(update(*bridge));
    EXPECT_EQ(read_back(*bridge), harness.draw()) << c.width << " x " << c.height;
  }
}

TEST_F(PanelBridgeTest, AZeroSideMakesATextureOfOnePixelThere) {
  auto bridge = make(0, 300, 1);
  ASSERT_TRUE(bridge);
  EXPECT_EQ(extent(*bridge).width, 1u);
  EXPECT_EQ(extent(*bridge).height, 300u);
  // The bridge reports the size it was asked for, 0 by 300, and the window is 0 wide. Only the
  // texture is raised to one pixel, since a texture cannot have an empty side.
  EXPECT_EQ(bridge->size(), (std::pair<std::uint32_t, std::uint32_t>{0, 300}));
  EXPECT_EQ(bridge->window().width().peek(), 0.0f);
  EXPECT_EQ(bridge->texture()->width, 1u);
  EXPECT_TRUE(update(*bridge));
  // One column of 300 pixels at four bytes each, 1200 bytes.
  EXPECT_EQ(read_back(*bridge).size(), 300u * 4);
}

TEST_F(PanelBridgeTest, AtLeast560LogicalPixelsAcrossIsTheWideLayout) {
  // The width is divided by the scale and not rounded: 5600 / 10 = 560 is wide, while 5599 / 10 =
  // 559.9 is narrow although it would round to 560.
  const struct {
    std::uint32_t width;
    float scale;
    bool wide;
  } cases[] = {{560, 1, true},   {559, 1, false},   {1120, 2, true},
               {5600, 10, true}, {5599, 10, false}, {880, 2, false}};
  auto bridge = make(640, 560, 1);
  ASSERT_TRUE(bridge);
  EXPECT_TRUE(bridge->panel().get_wide_layout());
  for (const auto& c : cases) {
    // Creation and resizing are checked against the same table because both have to choose the
    // layout. The one resized bridge also goes back and forth between the two.
    EXPECT_EQ(make(c.width, 100, c.scale)->panel().get_wide_layout(), c.wide) << c.width;
    bridge->resize(c.width, 100, c.scale);
    EXPECT_EQ(bridge->panel().get_wide_layout(), c.wide) << c.width << " on resize";
  }
}

TEST_F(PanelBridgeTest, AScaleChangeAloneKeepsTheTexture) {
  auto bridge = make(1120, 1120, 2);
  ASSERT_TRUE(bridge);
  EXPECT_TRUE(update(*bridge));
  // Nothing is left to draw after this, so the drawing after the resize below can only come from
  // the resize.
  EXPECT_FALSE(update(*bridge));
  const qel_gfx::TextureView view = bridge->panel_texture().view;
  // The pixel size is unchanged, so the texture stays. The logical width falls from 1120 / 2 = 560
  // to 1120 / 2.5 = 448, which crosses into the narrow layout.
  bridge->resize(1120, 1120, 2.5f);
  EXPECT_EQ(bridge->panel_texture().view, view);
  EXPECT_FALSE(bridge->panel().get_wide_layout()) << "448 logical pixels";
  EXPECT_EQ(bridge->window().width().peek(), 448.0f);
  EXPECT_EQ(bridge->scale_factor(), 2.5f);
  EXPECT_EQ(bridge->properties().scale_factor, 2.5f);
  EXPECT_TRUE(update(*bridge)) << "the resize asks for a redraw";
  // One different side is enough for a new texture. A host that kept the old view must fetch it
  // again after such a resize.
  bridge->resize(1000, 1120, 2.5f);
  EXPECT_FALSE(bridge->panel_texture().view == view);
  EXPECT_EQ(extent(*bridge).width, 1000u);
  EXPECT_EQ(bridge->size(), (std::pair<std::uint32_t, std::uint32_t>{1000, 1120}));
}

TEST_F(PanelBridgeTest, ItDrawsWhenSomethingChangedAndOnceMoreAfterAnAnimation) {
  // A card whose opacity moves over 100 ms.
  auto card = std::make_shared<qel_toolkit::ElementPtr>();
  // The card is built when the panel calls the slot's function, so the shared holder is filled
  // during creation and gives the test the element to animate afterwards.
  panel::PanelSlots slots = panel::probe_cards();
  slots.cards[0] = [card](panel::SettingsPanel&) {
    *card = panel::make_probe("Sound");
    (*card)->opacity.animate({100, qel_toolkit::Easing::linear()});
    return *card;
  };
  auto bridge = make(640, 560, 1, slots);
  ASSERT_TRUE(bridge);
  EXPECT_TRUE(update(*bridge)) << "the flag set at creation";
  EXPECT_FALSE(update(*bridge));
  EXPECT_FALSE(update(*bridge));
  (*card)->opacity.set(0.2f);
  std::vector<bool> running;
  while (update(*bridge, 16ms)) running.push_back(bridge->window().animations_running());
  ASSERT_GE(running.size(), 6u) << "100 ms in 16 ms steps";
  // The end state needs a drawing of its own. Stopping as soon as no animation runs would leave
  // the card just short of its final opacity.
  EXPECT_FALSE(running.back()) << "the last drawing came after the animation had ended";
  running.pop_back();
  for (bool still : running) EXPECT_TRUE(still);
  EXPECT_FALSE(update(*bridge));
}

TEST_F(PanelBridgeTest, AnotherWindowMadeFirstLeavesThePanelItsOwn) {
  // A window of its own, already drawn, stands beside the two bridges. Each texture must still
  // hold the frame of its own window and not of whichever was made or drawn last.
  qel_toolkit::Window overlay;
  overlay.resize(304, 110, 1);
  ASSERT_TRUE(overlay.update(qel_toolkit::Clock::current().peek() + 1));
  auto first = make(440, 560, 1);
  auto second = make(640, 560, 1, panel::probe_cards());
  ASSERT_TRUE(first && second);
  ASSERT_TRUE(update(*first));
  ASSERT_TRUE(update(*second));
  EXPECT_EQ(read_back(*first), first->window().frame().rgba);
  EXPECT_EQ(read_back(*second), second->window().frame().rgba);
  // 440 x 560 and 640 x 560 give 985,600 and 1,433,600 bytes, so the two equal comparisons above
  // cannot both have read one texture.
  EXPECT_NE(read_back(*first).size(), read_back(*second).size());
}

TEST_F(PanelBridgeTest, KeysShowThePadFocusAndAPointerPressHidesIt) {
  auto bridge = make(640, 560, 1, panel::probe_cards());
  ASSERT_TRUE(bridge);
  // The copied property still follows the panel's value, so it can be read after each event
  // without fetching it again.
  qel_toolkit::Property<bool> shown = bridge->panel().pad_focus().shown;
  bridge->key({KeyKind::Press, PanelKey::Tab});
  EXPECT_TRUE(shown.peek());
  bridge->pointer({PanelPointerEvent::Kind::Pressed, 300, 300});
  EXPECT_FALSE(shown.peek());
  bridge->key({KeyKind::Release, PanelKey::Tab});
  EXPECT_FALSE(shown.peek()) << "a release changes nothing";
  // A repeat counts as a press here, while a pointer that only moves leaves the focus visible.
  bridge->key({KeyKind::PressRepeated, PanelKey::ArrowDown});
  EXPECT_TRUE(shown.peek());
  bridge->pointer({PanelPointerEvent::Kind::Moved, 310, 310});
  EXPECT_TRUE(shown.peek());
}

TEST_F(PanelBridgeTest, ShiftHeldMakesTabGoBack) {
  auto bridge = make(640, 560, 1, panel::probe_cards());
  ASSERT_TRUE(bridge);
  bridge->panel().set_selected_section(panel::kDebugSection);  // seven cards to Tab through
  ASSERT_TRUE(update(*bridge));
  // A full press and release, with no word about Shift in the event. The bridge has to remember
  // Shift from its own press until its release.
  const auto tab = [&] {
    bridge->key({KeyKind::Press, PanelKey::Tab});
    bridge->key({KeyKind::Release, PanelKey::Tab});
    return bridge->window().focused();
  };
  qel_toolkit::Element* first = tab();
  qel_toolkit::Element* second = tab();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, first);
  bridge->key({KeyKind::Press, PanelKey::RightShift});
  // With Shift held, Tab goes from the second card back to the first. After Shift's release the
  // same key goes forward again, so the remembered state was cleared.
  EXPECT_EQ(tab(), first);
  bridge->key({KeyKind::Release, PanelKey::RightShift});
  EXPECT_EQ(tab(), second);
}

TEST_F(PanelBridgeTest, TheCloseButtonAsksTheHostUnlessThePointerIsCancelled) {
  auto bridge = make(640, 560, 1);
  ASSERT_TRUE(bridge);
  // Drawn once before the button's geometry is read, because the layout has to have run for the
  // rectangle to be right.
  ASSERT_TRUE(update(*bridge));
  int closed = 0;
  bridge->on_close([&] { closed++; });
  const qel_toolkit::Rect box = bridge->panel().elements().close_touch->window_geometry();
  const float x = box.x + box.width / 2, y = box.y + box.height / 2;
  bridge->pointer({PanelPointerEvent::Kind::Pressed, x, y});
  bridge->pointer({PanelPointerEvent::Kind::Released, x, y});
  EXPECT_EQ(closed, 1);
  // A click at the panel's left edge shows that the count rises for the button and not for a click
  // elsewhere.
  bridge->pointer({PanelPointerEvent::Kind::Pressed, 2, 300});
  bridge->pointer({PanelPointerEvent::Kind::Released, 2, 300});
  EXPECT_EQ(closed, 1);
  bridge->pointer({PanelPointerEvent::Kind::Pressed, x, y});
  // Between press and release the pointer is cancelled, so the release over the button completes
  // no click and the count stays at 1.
  bridge->cancel_pointer();
  bridge->pointer({PanelPointerEvent::Kind::Released, x, y});
  EXPECT_EQ(closed, 1) << "the press ended outside the panel";
  // The pad's capture starts over: the next poll only records what is held.
  bridge->panel().listen(kGameList, 7);
  std::array<bool, 16> pad{};
  const std::array<float, 4> sticks{};
  bridge->gamepad(pad, sticks, 0);
  bridge->gamepad(pad, sticks, 0);
  pad[2] = true;
  bridge->gamepad(pad, sticks, 0);
  // West is down and collected at this point. Without the cancel, the release below would bind it
  // to Jump and end the capture.
  bridge->cancel_pointer();
  pad[2] = false;
  bridge->gamepad(pad, sticks, 0);
  bridge->gamepad(pad, sticks, 0);
  EXPECT_TRUE(bridge->listening()) << "West's press went with the cancelled capture";
}

TEST_F(PanelBridgeTest, TheViewsRecordReachesThePanelAndThePanelsValuesComeBack) {
  auto bridge = make(640, 560, 1);
  ASSERT_TRUE(bridge);
  // The record is shared with the view, and values cross it in both directions: render() takes the
  // view's fields into the panel, and a later call into the bridge brings the panel's own changes
  // back.
  qel_host::view::PanelProperties& props = bridge->properties();
  panel::SettingsPanel& panel = bridge->panel();
  EXPECT_EQ(props.scale_factor, 1.0f);
  props.error = "Game stopped";
  props.disc_import_offered = true;
  props.fullscreen_offered = true;
  props.debug_status = "Ready.";
  props.time_status = "Rewind holds 3 s.";
  ASSERT_TRUE(bridge->render());
  EXPECT_EQ(panel.get_error(), "Game stopped");
  EXPECT_TRUE(panel.get_can_import_disc());
  EXPECT_TRUE(panel.get_can_fullscreen());
  EXPECT_EQ(panel.get_debug_status(), "Ready.");
  EXPECT_EQ(panel.get_time_status(), "Rewind holds 3 s.");
  // The panel's own changes come back at the next call.
  panel.listen(kGameList, 3);
  // 300 is outside 0-100, so the edit is refused and the panel shows an error that the view's
  // record does not hold yet.
  panel.invoke_master_volume_edited(300);
  // The movement itself does nothing of interest. It is a call into the bridge, and that is when
  // the record is brought up to date.
  bridge->pointer({PanelPointerEvent::Kind::Moved, 1, 1});
  EXPECT_EQ(props.listen_list, 2u);
  EXPECT_TRUE(bridge->listening());
  EXPECT_EQ(props.error, "Not applied: volume must be 0-100");
  // The view's next write wins over what the panel showed.
  props.error.clear();
  // The record was emptied after it had received the error. The render must take this as a new
  // write and not restore the text from the panel.
  ASSERT_TRUE(bridge->render());
  EXPECT_EQ(panel.get_error(), "");
  bridge->set_error("Sign-in failed");
  EXPECT_EQ(props.error, "Sign-in failed");
}

TEST_F(PanelBridgeTest, TheKeyCaptureRunsThroughTheDoor) {
  auto bridge = make(640, 560, 1);
  ASSERT_TRUE(bridge);
  // No row is listening, so the key is not taken and stays free for other use.
  EXPECT_FALSE(bridge->listen_key("KeyG", true));
  bridge->panel().listen(kShortcutList, 22);
  EXPECT_TRUE(bridge->listen_key("KeyG", true));
  // The press is collected but the row still listens; the release stores the chord and ends it, as
  // the list going to 0 shows.
  EXPECT_TRUE(bridge->properties().listen_list != 0);
  EXPECT_TRUE(bridge->listen_key("KeyG", false));
  EXPECT_EQ(bridge->properties().listen_list, 0u);
  EXPECT_EQ(service->settings().app_bindings.at(AppAction::ToggleFps).keyboard,
            std::vector<std::string>{"KeyG"});
  // And the pad's through the poll; the first poll only records what is held.
  bridge->panel().listen(kGameList, 7);
  std::array<bool, 16> pad{};
  const std::array<float, 4> sticks{};
  bridge->gamepad(pad, sticks, 0);
  bridge->gamepad(pad, sticks, 0);
  pad[2] = true;  // West
  bridge->gamepad(pad, sticks, 0);
  // The release completes the capture, and West is added after the North that Jump already had.
  pad[2] = false;
  bridge->gamepad(pad, sticks, 0);
  EXPECT_EQ(bridge->properties().listen_list, 0u);
  EXPECT_EQ(service->settings().game_bindings.play.at(GameAction::Jump).gamepad,
            (std::vector<std::string>{"North", "West"}));
}

TEST_F(PanelBridgeTest, TheLanguagesAreRefreshedWhenJapaneseIsOffered) {
  // Japanese is stored before the bridge exists and while it is not offered, so the panel shows
  // entry 0 instead of an entry its list lacks.
  const auto applied =
      service->apply(SettingChange{SettingChange::Language{qel_core::locale::Language::Japanese}});
  ASSERT_TRUE(applied);
  auto bridge = make(640, 560, 1);
  ASSERT_TRUE(bridge);
  EXPECT_EQ(bridge->panel().get_language(), 0);
  bridge->properties().japanese_offered = true;
  // The list is rebuilt and the selection worked out again from the stored settings, so the
  // Japanese chosen earlier now appears as index 6, the last of seven.
  bridge->refresh_languages(service->settings());
  EXPECT_EQ(bridge->panel().get_languages()->size(), 7u);
  EXPECT_EQ(bridge->panel().get_language(), 6);
}

TEST_F(PanelBridgeTest, TheVersionAndTheBackupListAreSetAtCreation) {
  auto bridge = make(640, 560, 1);
  ASSERT_TRUE(bridge);
  // These are read with no update and no call from the host in between, so creation alone has to
  // fill them.
  EXPECT_EQ(bridge->panel().get_version(), "1.23");
  EXPECT_EQ(bridge->panel().get_backup_actions()->size(), 10u);
  EXPECT_EQ(bridge->panel().get_fast_forward_rates()->size(), 6u);
  EXPECT_EQ(bridge->panel().get_master_volume(), 80.0f);
  EXPECT_TRUE(bridge->panel().elements().frame->visible.peek()) << "shown";
}

TEST_F(PanelBridgeTest, ATextureTheDeviceRefusesIsNoGpuForThePanel) {
  // A width of 100000 is more than the device accepts. Creation hands the failure back as an error
  // and no bridge is made.
  auto made = PanelBridge::create(gpu(), service, 100000, 10, 1, [this] { return time_; });
  ASSERT_FALSE(made);
  EXPECT_TRUE(made.error().starts_with("no GPU for the panel's window: ")) << made.error();
  auto bridge = make(640, 560, 1);
  ASSERT_TRUE(bridge);
  // resize() returns no error itself. The failure is held and comes out of the next update(),
  // after which updating works again with the old texture.
  bridge->resize(100000, 10, 1);
  EXPECT_EQ(extent(*bridge).width, 640u) << "the old texture stays";
  auto drawn = bridge->update();
  ASSERT_FALSE(drawn);
  EXPECT_TRUE(drawn.error().starts_with("no GPU for the panel's window: ")) << drawn.error();
  // The window keeps its new size: its frames go into the old texture, cut to it.
  bridge->panel().set_error("Texture refused");  // something new to draw
  ASSERT_TRUE(update(*bridge)) << "uploaded";
  const std::vector<std::uint8_t> texture = read_back(*bridge);
  const qel_toolkit::Frame& frame = bridge->window().frame();
  ASSERT_GT(frame.width, 640u) << "wider than the texture";
  // The texture still has its old size, 640 x 560 at four bytes a pixel, and the new frame covers
  // only part of it.
  ASSERT_EQ(texture.size(), 640u * 560u * 4u);
  for (std::uint32_t y = 0; y < 10; ++y) {
    // The two row lengths differ, so each side steps by its own width: row 3 starts at 3 * 640 * 4
    // = 7680 in the texture but at 3 * frame.width * 4 in the frame. The first 640 pixels of the
    // ten rows are compared.
    const auto row = frame.rgba.begin() + std::ptrdiff_t{y} * frame.width * 4;
    EXPECT_TRUE(std::equal(row, row + 640 * 4, texture.begin() + std::ptrdiff_t{y} * 640 * 4))
        << "row " << y;
  }
  // A size the device accepts replaces the texture, and the frame fits it whole again.
  bridge->resize(300, 200, 1);
  EXPECT_TRUE(update(*bridge));
  EXPECT_EQ(read_back(*bridge), bridge->window().frame().rgba);
}

TEST_F(PanelBridgeTest, ARequestForADiscSaysHowToGoOnAndOpensTheSaves) {
  const struct {
    bool import_offered;
    std::string text;
  } cases[] = {
      {true, "The game asks for disc 2: import it below to go on."},
      {false,
       "The game asks for disc 2. Put its image (a CHD, a cue sheet or a raw image of 2,352-byte "
       "sectors) beside the one the game started from, then start again."},
  };
  for (const auto& c : cases) {
    auto bridge = make(640, 560, 1, panel::probe_cards());
    ASSERT_TRUE(bridge);
    // Setting the import handler is what makes the message speak of importing. Without one, the
    // text explains where to put the image.
    if (c.import_offered) bridge->on_import_disc([] {});
    // An open list is set up first, so that the check below shows the request closing it. Left
    // open, it would keep the pad's focus while the section changes.
    bridge->panel().pad_focus().list_open.set(true);
    bridge->ask_for_disc(2);
    EXPECT_EQ(bridge->panel().get_error(), c.text);
    // No render lies between: the message is in the panel and in the record as soon as the call
    // returns.
    EXPECT_EQ(bridge->properties().error, c.text) << "the view reads it back";
    EXPECT_EQ(bridge->panel().get_selected_section(), panel::kSavesSection);
    EXPECT_FALSE(bridge->panel().pad_focus().list_open.peek());
  }
}

TEST_F(PanelBridgeTest, TheHostsQueuesReceiveThePanelsRequests) {
  auto bridge = make(640, 560, 1);
  ASSERT_TRUE(bridge);
  // The queues are shared with the host, which would empty them. The bridge just appends, so here
  // they keep the requests in the order they were made.
  auto app = std::make_shared<std::deque<qel_settings::controls::AppRequest>>();
  auto achievements = std::make_shared<std::deque<qel_host::achievements::Request>>();
  bridge->on_app_request(app);
  bridge->on_achievements_request(achievements);
  bridge->panel().invoke_reset_requested();
  bridge->panel().invoke_rewind_held(true);
  // A held rewind ends when its button is let go, and after a cancel that release may not arrive.
  // Cancelling therefore sends the false itself, or the game would go on rewinding.
  bridge->cancel_pointer();
  bridge->panel().invoke_ra_sign_out_requested();
  using qel_settings::controls::AppRequest;
  // The whole queue is compared, so one extra or missing request fails too. The sign-out goes to
  // the other queue.
  EXPECT_EQ(*app, (std::deque<AppRequest>{{AppRequest::Action{AppAction::Reset}},
                                          {AppRequest::UiRewind{true}},
                                          {AppRequest::UiRewind{false}}}));
  EXPECT_EQ(*achievements,
            (std::deque<qel_host::achievements::Request>{qel_host::achievements::SignOut{}}));
}

TEST_F(PanelBridgeTest, TheHostsStatusReachesThePanel) {
  auto bridge = make(640, 560, 1);
  ASSERT_TRUE(bridge);
  panel::SettingsPanel& panel = bridge->panel();
  // The status arrives by two routes: these setters, and the record's fields below, which reach
  // the panel at render().
  bridge->set_pointer_touch(true);
  bridge->set_first_person_headset(true);
  bridge->set_passthrough_offered(true);
  bridge->set_achievements({"ada", "Tessalune", "", 2});
  bridge->set_ra_offered(true);
  qel_host::view::PanelProperties& props = bridge->properties();
  props.disc_status = "Playing one.cue";
  props.storage_status = "Cards in the data folder";
  props.fast_forward = true;
  props.debug_available = true;
  props.debug_busy = true;
  props.first_person_touch = true;
  ASSERT_TRUE(bridge->render());
  EXPECT_TRUE(panel.pointing().touch.peek());
  EXPECT_TRUE(panel.get_first_person_headset());
  EXPECT_TRUE(panel.get_xr_passthrough_offered());
  EXPECT_EQ(panel.get_ra_user(), "ada");
  EXPECT_EQ(panel.get_ra_account(), 2);
  EXPECT_TRUE(panel.get_ra_offered());
  EXPECT_EQ(panel.get_disc_status(), "Playing one.cue");
  EXPECT_EQ(panel.get_storage_status(), "Cards in the data folder");
  EXPECT_TRUE(panel.get_fast_forward());
  EXPECT_TRUE(panel.get_debug_available());
  EXPECT_TRUE(panel.get_debug_busy());
  EXPECT_TRUE(panel.get_first_person_touch());
  // This setter needs no render: the list has its seventh language and the record its flag when it
  // returns.
  bridge->set_japanese_offered(true, service->settings());
  EXPECT_EQ(panel.get_languages()->size(), 7u);
  EXPECT_TRUE(props.japanese_offered) << "the view reads it back";
}

TEST_F(PanelBridgeTest, ThePadNavigatesThroughTheDoorOnTheHostsSeconds) {
  auto bridge = make(640, 560, 1, panel::probe_cards());
  ASSERT_TRUE(bridge);
  int closes = 0;
  bridge->on_close([&] { closes++; });
  // The times are the host's seconds, passed in with each poll. The fixture's own clock stands
  // still until the update at the end, so the repeat below depends on the poll times alone.
  std::array<bool, 16> pad{};
  std::array<float, 4> sticks{};
  bridge->gamepad(pad, sticks, 0);
  pad[5] = true;  // R1
  bridge->gamepad(pad, sticks, 0.016);
  EXPECT_EQ(bridge->panel().get_selected_section(), panel::kGraphicsSection);
  pad[5] = false;
  sticks[1] = 1;  // the left stick down: the next card at once, again 400 ms later
  // The stick goes down at 1.0 and moves the focus at once. At 1.399, 399 ms later, the focus has
  // not moved; at 1.4 the repeat is due.
  bridge->gamepad(pad, sticks, 1.0);
  const qel_toolkit::Element* first = bridge->window().focused();
  bridge->gamepad(pad, sticks, 1.399);
  EXPECT_EQ(bridge->window().focused(), first);
  bridge->gamepad(pad, sticks, 1.4);
  EXPECT_NE(bridge->window().focused(), first);
  sticks[1] = 0;
  // The stick is centred in the same poll, so the close comes from East alone, and it is counted
  // once.
  pad[1] = true;  // East
  bridge->gamepad(pad, sticks, 1.5);
  EXPECT_EQ(closes, 1);
  EXPECT_TRUE(update(*bridge)) << "the moves are drawn";
}

// Keeps its text in a string owned by the test, so the test can see what was written after the
// clipboard has been handed over.
class FakeClipboard final : public Clipboard {
 public:
  explicit FakeClipboard(std::string* held) : held_(held) {}
  std::optional<std::string> text() const override {
    // An empty string counts as no text, which the toolkit's clipboard then reads as "".
    return held_->empty() ? std::nullopt : std::optional(*held_);
  }
  void set_text(const std::string& text) override { *held_ = text; }

 private:
  std::string* held_;
};

TEST_F(PanelBridgeTest, TheClipboardIsTheHostsAndTheSelectionHoldsNothing) {
  auto bridge = make(640, 560, 1);
  ASSERT_TRUE(bridge);
  // Taken before a host clipboard exists and used to the end, so it must look up the host's
  // clipboard at each call and not keep the one it first found.
  qel_toolkit::Clipboard& clipboard = qel_toolkit::Clipboard::current();
  clipboard.write("nowhere");
  EXPECT_EQ(clipboard.read(), "") << "no host clipboard: copying does nothing";
  std::string held = "copied";
  set_clipboard(std::make_unique<FakeClipboard>(&held));
  EXPECT_EQ(clipboard.read(), "copied");
  EXPECT_EQ(clipboard.read(qel_toolkit::ClipboardKind::Selection), "");
  // The selection kind is dropped on writing and empty on reading, so selecting text cannot
  // overwrite what the user copied.
  clipboard.write("pasted", qel_toolkit::ClipboardKind::Selection);
  EXPECT_EQ(held, "copied");
  clipboard.write("pasted");
  EXPECT_EQ(held, "pasted");
  // Removed before `held` goes out of scope, since the fake keeps a bare pointer to it. Reading is
  // empty again afterwards.
  set_clipboard(nullptr);
  EXPECT_EQ(clipboard.read(), "");
}

// The host sizes the panel by its window, never below the panel's least size, and lets a
// smaller window clip it.
TEST(PanelSize, TheHostGivesThePanelAtLeastItsLeastSize) {
  using qel_host::view::panel_size;
  using Size = std::pair<std::uint32_t, std::uint32_t>;
  const std::uint32_t least = static_cast<std::uint32_t>(panel::kPanelMinWidth);
  // The cases use one `least` for both sides, which holds only while the two minimums are equal.
  ASSERT_EQ(panel::kPanelMinWidth, panel::kPanelMinHeight);
  struct Case {
    std::uint32_t width, height;
    float scale;
    Size panel;
  };
  // At scale 1, 16 pixels come off each side: 656 x 576 gives 640 x 560, the most the panel takes,
  // and 296 gives 280, the least. Both bounds grow with the scale: 2000 at 2 stops at 1280 x 1120,
  // and 1 at 1.5 rises to 280 * 1.5 = 420. A huge scale ends at 8192 a side, and a scale that is
  // negative or not a number counts as 1.
  const Case cases[] = {
      {1280, 800, 1, {640, 560}},
      {656, 576, 1, {640, 560}},
      {300, 800, 1, {284, 560}},
      {296, 296, 1, {280, 280}},
      {1, 1, 1, {least, least}},
      {0, 0, 1, {least, least}},
      {300, 300, 2, {2 * least, 2 * least}},
      {2000, 2000, 2, {1280, 1120}},
      {1, 1, 1.5f, {420, 420}},
      {1, 1, 1e30f, {8192, 8192}},
      {100, 100, std::numeric_limits<float>::quiet_NaN(), {least, least}},
      {100, 100, -2, {least, least}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(panel_size(c.width, c.height, c.scale), c.panel)
        << c.width << " x " << c.height << " at " << c.scale;
  }
}

}  // namespace
}  // namespace qel_ui::bridge
