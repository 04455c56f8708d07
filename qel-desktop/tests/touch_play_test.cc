// Touch play of the synthetic disc through the host in the suite's process: finger events pushed
// into SDL, and handed to the view as the main loop's event pass does, drive the touch deck,
// whose stick walks the party, whose tap on the talker starts the interact assist and whose tap
// on a line of the talker's question picks it; every console frame without an assist's own
// presses the game's pad word is the deck's held actions; and the deck's glass widgets show over
// the picture, at the opacity setting, where the layout puts them, in the X server's capture as
// in the window's own readback.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

#include "host_fixture.h"
#include "qel_assist/draw.h"
#include "qel_disc/known_discs.h"
#include "qel_formats/png.h"
#include "qel_host/view.h"

namespace qel_desktop::testing {
namespace {

namespace ctx = qel_core::context;
using qel_core::field::V3;

const fs::path kDisc = fs::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.chd";
// Map 1 settled after the party entered.
constexpr std::uint64_t kMapOne = 925;

class TouchPlay : public HostTest {
 protected:
  ::testing::AssertionResult start() {
    qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
    Options options;
    options.disc = kDisc;
    return make_host(options);
  }

  void touch(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x / 1280;
    event.tfinger.y = y / 800;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
  // What the main loop's event pass does with events other than the window's own.
  void pump() {
    while (auto event = qel_host::sdl::poll_event()) host_->view().handle(*window_, *event);
  }

  // A point of the game's screen in window pixels, through the view's picture.
  std::array<float, 2> window_point(float sx, float sy) {
    const auto& p = *host_->view().picture();
    return {p.x + (sx + p.margin) / (p.screen_width + 2 * p.margin) * p.width,
            p.y + sy / p.screen_height * p.height};
  }

  std::uint16_t session_pad() {
    return host_->game()->session().runtime().services().pads.ports[0].buttons;
  }
  std::uint16_t deck_word() {
    return qel_host::view::deck_actions(host_->view().deck())
        .buttons_with(host_->game()->pad_context().assignment);
  }

  // One pass of the host. Unless an assist runs (it presses buttons of its own) or a tap's press
  // is under way, the pad word of a console frame it ran must be the deck's held actions.
  ::testing::AssertionResult frame() {
    pump();
    const std::uint64_t before = frames();
    const bool own_presses =
        host_->game()->assisting() || !host_->view().player_input().pulses.empty();
    if (auto ran = frame_after_a_period(); !ran) return ran;
    if (frames() != before && !own_presses && !host_->game()->assisting() &&
        session_pad() != deck_word())
      return ::testing::AssertionFailure() << "at frame " << frames() << " the pad word is "
                                           << session_pad() << ", the deck holds " << deck_word();
    return ::testing::AssertionSuccess();
  }

  ::testing::AssertionResult frames_until(const std::function<bool()>& done, std::uint64_t most) {
    for (std::uint64_t k = 0; k < most; ++k) {
      if (done()) return ::testing::AssertionSuccess();
      if (auto ran = frame(); !ran) return ran;
    }
    return ::testing::AssertionFailure() << "not within " << most << " frames, at " << frames();
  }

  std::optional<ctx::Choice> choice() {
    const ctx::Context now = host_->game()->context();
    const auto* dialogue = std::get_if<ctx::Dialogue>(&now);
    return dialogue ? dialogue->choice : std::nullopt;
  }

  // A tap at a point of the game's screen, queued, dispatched and its presses given: frames
  // whose pad word is the tap's own, not the deck's.
  ::testing::AssertionResult tap(SDL_FingerID finger, float sx, float sy) {
    const auto [x, y] = window_point(sx, sy);
    touch(SDL_FINGERDOWN, finger, x, y);
    touch(SDL_FINGERUP, finger, x, y);
    for (int k = 0; k < 2 || !host_->view().player_input().pulses.empty(); ++k) {
      if (k > 60) return ::testing::AssertionFailure() << "the tap's presses never end";
      pump();
      if (auto ran = frame_after_a_period(); !ran) return ran;
    }
    return ::testing::AssertionSuccess();
  }

  std::optional<V3> leader() {
    const auto field = host_->game()->field();
    if (!field || !field->controlled) return std::nullopt;
    const auto& actor = field->actors[*field->controlled];
    if (!actor) return std::nullopt;
    return actor->position;
  }
};

TEST_F(TouchPlay, TheStickWalksThePartyATapStartsTheTalkAndATapPicksTheAnswer) {
  ASSERT_TRUE(start());
  while (frames() < kMapOne) ASSERT_TRUE(frame_after_a_period());
  ASSERT_TRUE(std::holds_alternative<ctx::Walk>(host_->game()->context()));
  ASSERT_TRUE(host_->view().picture());
  const auto before = leader();
  ASSERT_TRUE(before);

  // A finger on the window's left half, dragged left: the stick holds Left, the party walks.
  touch(SDL_FINGERDOWN, 7, 300, 500);
  ASSERT_TRUE(frame());
  touch(SDL_FINGERMOTION, 7, 200, 500);
  ASSERT_TRUE(frame());
  EXPECT_EQ(deck_word(), qel_core::action::button(qel_core::action::GameAction::Left));
  for (int k = 0; k < 30; ++k) ASSERT_TRUE(frame());
  touch(SDL_FINGERUP, 7, 200, 500);
  ASSERT_TRUE(frame());
  EXPECT_EQ(deck_word(), 0);
  const auto walked = leader();
  ASSERT_TRUE(walked);
  EXPECT_GT(std::hypot(walked->x - before->x, walked->z - before->z), 10) << "the party walked";

  // The nearest other actor is the talker; a short tap on it starts the interact assist.
  const auto field = host_->game()->field();
  ASSERT_TRUE(field);
  std::optional<std::uint32_t> talker;
  float nearest = 1e9f;
  for (std::uint32_t slot = 0; slot < field->actors.size(); ++slot) {
    const auto& actor = field->actors[slot];
    if (!actor || slot == *field->controlled) continue;
    const float d = std::hypot(actor->position.x - walked->x, actor->position.z - walked->z);
    if (d > 1 && d < nearest) nearest = d, talker = slot;
  }
  ASSERT_TRUE(talker);
  const V3 at = field->actors[*talker]->position;
  const V3 seen = field->camera.view(at);
  ASSERT_GT(seen.z, 1) << "the talker is in front of the camera";
  const float sx = seen.x * field->camera.projection / seen.z + 160;
  const float sy = seen.y * field->camera.projection / seen.z + 112;
  ASSERT_EQ(field->actor_at({sx, sy}, 18), talker);
  const auto [tx, ty] = window_point(sx, sy);
  touch(SDL_FINGERDOWN, 8, tx, ty);
  touch(SDL_FINGERUP, 8, tx, ty);
  ASSERT_TRUE(frame());  // the tap is queued
  ASSERT_TRUE(frame());  // and dispatched
  EXPECT_TRUE(host_->game()->assisting()) << host_->game()->assist_state();
  // While it runs the assist presses buttons of its own; the deck still holds nothing.
  ASSERT_TRUE(frames_until([&] { return !host_->game()->assisting(); }, 300));
  EXPECT_EQ(deck_word(), 0);

  // Taps in the dialogue turn its pages until the talker asks its question.
  for (int page = 0; page < 8 && !choice(); ++page) {
    ASSERT_TRUE(frames_until(
        [&] { return std::holds_alternative<ctx::Dialogue>(host_->game()->context()); }, 120));
    if (choice()) break;
    ASSERT_TRUE(tap(9, 160, 112));
    for (int k = 0; k < 40 && !choice(); ++k) ASSERT_TRUE(frame());
  }
  const auto asked = choice();
  ASSERT_TRUE(asked) << "the question shows";
  ASSERT_EQ(asked->count, 2);
  ASSERT_EQ(asked->index, 0);
  // A player sees the question a moment before tapping it.
  for (int k = 0; k < 10; ++k) ASSERT_TRUE(frame());

  // A tap on the second line's middle moves the cursor onto it and picks it.
  const auto targets = host_->game()->targets();
  ASSERT_TRUE(targets);
  ASSERT_EQ(targets->entries.size(), 2u);
  const qel_core::menu::Rect no = targets->entries[1].rect;
  ASSERT_TRUE(no.x >= 0 && no.x + no.width <= 320 && no.y >= 0 && no.y + no.height <= 240)
      << "the line lies on the screen: " << no.x << ", " << no.y << ", " << no.width << " x "
      << no.height;
  ASSERT_TRUE(tap(10, no.x + no.width / 2, no.y + no.height / 2));
  // The cursor's step and the confirmation are the tap's own presses, not the deck's.
  std::optional<std::uint16_t> last_index;
  for (int k = 0; k < 120 && choice(); ++k) {
    last_index = choice()->index;
    pump();
    ASSERT_TRUE(frame_after_a_period());
  }
  ASSERT_FALSE(choice()) << "the choice closed";
  EXPECT_EQ(last_index, 1) << "the choice closed on the tapped line";
}

// The window pixels that differ between two pictures inside a rectangle.
std::size_t differing(const Png& a, const Png& b, float x, float y, float w, float h) {
  std::size_t n = 0;
  const auto x0 = static_cast<std::uint32_t>(std::max(0.0f, std::floor(x)));
  const auto y0 = static_cast<std::uint32_t>(std::max(0.0f, std::floor(y)));
  const auto x1 = std::min<std::uint32_t>(a.width, static_cast<std::uint32_t>(std::ceil(x + w)));
  const auto y1 = std::min<std::uint32_t>(a.height, static_cast<std::uint32_t>(std::ceil(y + h)));
  for (std::uint32_t py = y0; py < y1; ++py)
    for (std::uint32_t px = x0; px < x1; ++px) {
      const std::size_t i = (std::size_t{py} * a.width + px) * 4;
      n += !std::equal(&a.rgba[i], &a.rgba[i] + 3, &b.rgba[i]);
    }
  return n;
}

TEST_F(TouchPlay, TheDecksWidgetsShowOverThePictureWhereTheLayoutPutsThem) {
  qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  qel_settings::Settings chosen = settings_->settings();
  chosen.assisted.touch_opacity = 60;
  // The scale the window asks for, which Auto would not take on the suite's software device.
  chosen.graphics.internal_scale = 4;
  ASSERT_TRUE(
      settings_->apply(qel_settings::SettingChange{qel_settings::SettingChange::Replace{chosen}}));
  Options options;
  options.disc = kDisc;
  options.screenshot = root_.path() / "deck.png";
  ASSERT_TRUE(make_host(options));
  while (frames() < kMapOne) ASSERT_TRUE(frame_after_a_period());
  ASSERT_TRUE(std::holds_alternative<ctx::Walk>(host_->game()->context()));

  // A finger on the left half pushed up: the stick shows, holding Up.
  touch(SDL_FINGERDOWN, 5, 300, 560);
  ASSERT_TRUE(frame());
  touch(SDL_FINGERMOTION, 5, 300, 500);
  pump();
  const auto shot = [&]() -> std::optional<Png> {
    if (auto presented = host_->frame(*window_, true, true); !presented) {
      ADD_FAILURE() << presented.error();
      return std::nullopt;
    }
    return read_png(*options.screenshot);
  };
  const auto with_deck = shot();
  ASSERT_TRUE(with_deck);
  ASSERT_EQ(with_deck->width, 1280u);
  ASSERT_EQ(with_deck->height, 800u);

  // The X server shows what the window read back, pixel for pixel.
  auto screen = server_->capture_root();
  ASSERT_TRUE(screen) << screen.error();
  int left = 0, top = 0;
  SDL_GetWindowPosition(window_->sdl_window(), &left, &top);
  ASSERT_LE(left + 1280, static_cast<int>(screen->width));
  ASSERT_LE(top + 800, static_cast<int>(screen->height));
  std::size_t unlike = 0;
  for (std::uint32_t y = 0; y < 800; ++y)
    for (std::uint32_t x = 0; x < 1280; ++x) {
      const std::uint8_t* shown =
          &screen->rgba[((std::size_t{y} + top) * screen->width + x + left) * 4];
      const std::uint8_t* read = &with_deck->rgba[(std::size_t{y} * 1280 + x) * 4];
      unlike += !std::equal(shown, shown + 3, read);
    }
  EXPECT_EQ(unlike, 0u);

  // And it is the golden picture (QEL_UPDATE_GOLDEN=1 writes it): channels within 2, one pixel
  // in 1,000 aside for lavapipe's rounding.
  const fs::path golden = fs::path(QEL_DESKTOP_FIELD_GOLDEN) / "touch_deck.png";
  if (std::getenv("QEL_UPDATE_GOLDEN")) {
    ASSERT_TRUE(qel_formats::write_png(golden, 1280, 800, with_deck->rgba));
  } else {
    const auto want = read_png(golden);
    ASSERT_TRUE(want) << golden;
    ASSERT_EQ(want->rgba.size(), with_deck->rgba.size());
    std::size_t off = 0;
    for (std::size_t i = 0; i < want->rgba.size(); i += 4)
      for (std::size_t c = 0; c < 3; ++c)
        off += std::abs(int{want->rgba[i + c]} - int{with_deck->rgba[i + c]}) > 2;
    if (off * 1000 > std::size_t{1280} * 800) {
      (void)qel_formats::write_png(root_.path() / "touch_deck.actual.png", 1280, 800,
                                   with_deck->rgba);
      ADD_FAILURE() << "the window differs from its golden in " << off
                    << " channels; the picture: " << root_.path() / "touch_deck.actual.png";
    }
  }

  // The same frame without the deck: the pictures differ only where its widgets lie.
  chosen.assisted.touch_controls = false;
  ASSERT_TRUE(
      settings_->apply(qel_settings::SettingChange{qel_settings::SettingChange::Replace{chosen}}));
  const auto without = shot();
  ASSERT_TRUE(without);
  const qel_assist::touch::Deck& deck = host_->view().deck();
  const auto listed = qel_assist::draw::deck_widgets(deck, 0, 0.6f);
  ASSERT_GE(listed.size(), 3u);
  Png masked = *with_deck;
  for (const auto& w : listed) {
    EXPECT_GT(differing(*with_deck, *without, w.rect.x, w.rect.y, w.rect.w, w.rect.h), 0u)
        << "a widget at " << w.rect.x << "," << w.rect.y;
    for (std::uint32_t y = 0; y < 800; ++y)
      for (std::uint32_t x = 0; x < 1280; ++x)
        if (x + 1 >= w.rect.x && x <= w.rect.x + w.rect.w && y + 1 >= w.rect.y &&
            y <= w.rect.y + w.rect.h) {
          const std::size_t i = (std::size_t{y} * 1280 + x) * 4;
          std::copy(&without->rgba[i], &without->rgba[i] + 4, &masked.rgba[i]);
        }
  }
  EXPECT_EQ(differing(masked, *without, 0, 0, 1280, 800), 0u) << "drawing outside the widgets";

  // The layout's own rectangles for a 1280 × 800 window at scale 1 (unit 104, no band beside
  // the picture wide enough for the cluster): the primary button, the top row's gear and pause,
  // and the stick's base around where the finger went down.
  const float s = 104;
  const struct {
    const char* name;
    float cx, cy, side;
  } placed[] = {{"primary", 1280 - 1.7f * s, 800 - 1.35f * s, 1.45f * s},
                {"gear", 1280 - 0.7f * s, 0.7f * s, 0.8f * s},
                {"pause", 1280 - 1.62f * s, 0.7f * s, 0.8f * s},
                {"stick", 300, 560, 2 * (0.75f * s + s / 2) / 0.9f}};
  for (const auto& p : placed) {
    SCOPED_TRACE(p.name);
    const float half = p.side / 2;
    // The middle of the rectangle shows the deck.
    EXPECT_GT(differing(*with_deck, *without, p.cx - half / 2, p.cy - half / 2, half, half), 0u);
    const auto in = std::find_if(listed.begin(), listed.end(), [&](const auto& w) {
      return std::abs(w.rect.x + w.rect.w / 2 - p.cx) < 0.01f &&
             std::abs(w.rect.y + w.rect.h / 2 - p.cy) < 0.01f &&
             std::abs(w.rect.w - p.side) < 0.01f;
    });
    EXPECT_NE(in, listed.end()) << "no widget of side " << p.side << " at " << p.cx << "," << p.cy;
  }
}

}  // namespace
}  // namespace qel_desktop::testing
