// The game program on the synthetic disc the build writes, as qel-desktop-test links it: the
// program as a process, its boot logo from a fresh start, and the host in the suite's process
// with its clock moved by hand, so that its window is captured from the suite's private X server
// at game frame 120 exactly; and a copy of the disc damaged in one hunk, which stops the game
// where it is read.

#include <algorithm>
#include <atomic>
#include <fstream>
#include <map>
#include <set>

#include "host_fixture.h"
#include "qel_core/runtime/clock.h"
#include "qel_disc/chd.h"
#include "qel_disc/known_discs.h"
#include "qel_disc/read_at.h"
#include "view_pictures.h"

namespace qel_desktop::testing {
namespace {

const fs::path kDisc = fs::path(QEL_SYNTHETIC_DISC_DIR) / "tessalune.chd";
constexpr const char* kOriginal = R"({"graphics":{"renderer":"Original"}})";

// The distinct colours of a block of RGBA rows.
std::size_t colours(const std::vector<std::uint8_t>& rgba, std::uint32_t width, std::uint32_t x0,
                    std::uint32_t y0, std::uint32_t x1, std::uint32_t y1) {
  std::set<std::uint32_t> seen;
  for (std::uint32_t y = y0; y < y1; y++) {
    for (std::uint32_t x = x0; x < x1; x++) {
      const std::uint8_t* p = &rgba[(std::size_t{y} * width + x) * 4];
      seen.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
    }
  }
  return seen.size();
}

using GameProgramTest = HostTest;

// The README's command ends under either renderer, though the Original one draws the still
// title no more once it holds.
TEST_F(GameProgramTest, TheProgramPlaysTheSyntheticDisc) {
  for (const std::optional<std::string>& settings :
       {std::optional<std::string>(), std::optional<std::string>(kOriginal)}) {
    SCOPED_TRACE(settings.value_or("the default renderer"));
    if (settings) std::ofstream(data_ / "settings.json") << *settings;
    const fs::path shot = root_.path() / "shot.png";
    fs::remove(shot);
    const Ran ran = program(
        {"--disc", kDisc.string(), "--exit-after-frames", "400", "--screenshot", shot.string()});
    ASSERT_EQ(ran.code, 0) << ran.err;
    EXPECT_NE(ran.err.find("qel-desktop: disc 1 (SLUS-27301), SLUS_273.01;1\n"), std::string::npos)
        << ran.err;
    EXPECT_NE(ran.err.find("qel-desktop: wrote " + shot.string() + "\n"), std::string::npos)
        << ran.err;
    const auto png = read_png(shot);
    ASSERT_TRUE(png);
    ASSERT_EQ(png->width, 1280u);
    ASSERT_EQ(png->height, 800u);
    EXPECT_GT(colours(png->rgba, png->width, 320, 0, 960, 800), 2u);
  }
}

TEST_F(GameProgramTest, TheWindowAtFrame120ShowsTheGamesPicture) {
  // The synthetic disc's values, as the test build installs them.
  qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  Options options;
  options.disc = kDisc;
  ASSERT_TRUE(make_host(options));
  while (frames() < 120) ASSERT_TRUE(frame_after_a_period());
  ASSERT_EQ(frames(), 120u);
  auto screen = server_->capture_root();
  ASSERT_TRUE(screen) << screen.error();
  int left = 0, top = 0;
  SDL_GetWindowPosition(window_->sdl_window(), &left, &top);
  const auto [width, height] = window_->pixel_size();
  ASSERT_LE(left + width, screen->width);
  ASSERT_LE(top + height, screen->height);
  const auto x0 = static_cast<std::uint32_t>(left), y0 = static_cast<std::uint32_t>(top);
  EXPECT_GT(colours(screen->rgba, screen->width, x0, y0, x0 + width, y0 + height), 2u);
  // And it is the game's picture: the console's commonest colour is the window's.
  const auto console = host_->game()->display();
  ASSERT_TRUE(console);
  std::vector<std::uint8_t> shown;
  for (std::uint32_t y = y0; y < y0 + height; y++) {
    const auto row = screen->rgba.begin() + (std::size_t{y} * screen->width + x0) * 4;
    shown.insert(shown.end(), row, row + std::size_t{width} * 4);
  }
  EXPECT_EQ(most_common(shown), most_common(console->pixels));
}

// A new user's first run: the program from a new data folder each time (no settings, the
// default renderer), its screenshot at the N-th frame it shows. At N = 40 (the logo's last fade
// level), 100 and 140 (its hold) the screenshot is the console's picture of a frame from 30 to
// N + 2 (the newest the window has, which a busy machine may leave behind; the count may run a
// frame or two from the game's), every console pixel beside the screenshot's pixel at its middle
// within a 5-bit step, the logo lit.
// The console's pictures, and where the view places them in the window, come from the host in
// the suite's process played to those frames on the same settings.
TEST_F(GameProgramTest, AFreshStartShowsTheBootLogo) {
  constexpr std::uint64_t kShots[] = {40, 100, 140};
  qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  Options options;
  options.disc = kDisc;
  ASSERT_TRUE(make_host(options));
  // The console's distinct pictures from frame 30 on, each with the first frame it showed.
  std::vector<std::pair<std::uint64_t, Picture>> console;
  std::map<std::uint64_t, std::optional<qel_render::compositor::Picture>> placed;
  while (frames() < kShots[2] + 2) {
    ASSERT_TRUE(frame_after_a_period());
    if (frames() < 30) continue;
    Picture now = console_picture(*host_);
    if (console.empty() || console.back().second.rgba != now.rgba)
      console.emplace_back(frames(), std::move(now));
    if (std::ranges::find(kShots, frames()) != std::end(kShots))
      placed[frames()] = host_->view().picture();
  }
  host_.reset();
  for (const std::uint64_t n : kShots) {
    SCOPED_TRACE("frame " + std::to_string(n));
    const fs::path fresh = root_.path() / ("fresh-" + std::to_string(n));
    fs::create_directories(fresh);
    const fs::path shot = fresh / "shot.png";
    const Ran ran = program({"--disc", kDisc.string(), "--exit-after-frames", std::to_string(n),
                             "--screenshot", shot.string()},
                            "QEL_DATA_DIR=" + shell_quoted(fresh.string()));
    ASSERT_EQ(ran.code, 0) << ran.err;
    const auto png = read_png(shot);
    ASSERT_TRUE(png);
    std::optional<Beside> nearest;
    for (const auto& [first, picture] : console) {
      if (first > n + 2) break;
      const Beside b =
          window_beside(picture, placed[n], std::nullopt, png->width, png->height, png->rgba);
      if (!nearest || b.off < nearest->off) nearest = b;
    }
    ASSERT_TRUE(nearest);
    EXPECT_EQ(nearest->off, 0u) << "of " << nearest->compared
                                << " pixels, beside the console's nearest picture; first at "
                                << nearest->first;
    EXPECT_GT(nearest->lit, 2'000u) << "the console shows the logo";
  }
}

// Inside the opening movie, at scale 1 with the console's limits, the enhanced renderer's
// window shows the console's picture: the movie rebuilt and enlarged at the window's size, so
// compared by the means of 16 x 16 blocks, each channel within a 5-bit step; its sharpened
// edges differ pixel by pixel, and its place on the window rounds a pixel otherwise (the
// picture's size is whole pixels), which moves the blocks across its hard edges: at most one
// block channel in a hundred may stray.
TEST_F(GameProgramTest, InsideTheMovieTheEnhancedWindowIsTheConsoles) {
  qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  std::array<std::vector<std::uint8_t>, 2> windows;
  std::array<bool, 2> movie{};
  for (const auto renderer :
       {qel_settings::graphics::Renderer::Original, qel_settings::graphics::Renderer::Ostravel}) {
    const bool enhanced = renderer == qel_settings::graphics::Renderer::Ostravel;
    SCOPED_TRACE(enhanced ? "Ostravel" : "Original");
    ASSERT_TRUE(use_console_limits(renderer));
    Options options;
    options.disc = kDisc;
    time_ = Instant{0};
    ASSERT_TRUE(make_host(options));
    while (frames() < 240) ASSERT_TRUE(frame_after_a_period());
    const auto display = host_->game()->display_info();
    ASSERT_TRUE(display && display->depth24) << "the movie shows";
    movie[enhanced] = host_->view().movie_shown();
    auto screen = server_->capture_root();
    ASSERT_TRUE(screen) << screen.error();
    windows[enhanced] = std::move(screen->rgba);
    host_.reset();
  }
  EXPECT_FALSE(movie[0]);
  ASSERT_EQ(windows[0].size(), windows[1].size());
  EXPECT_TRUE(movie[1]);
  std::size_t off = 0;
  for (std::uint32_t by = 0; by < 800; by += 16)
    for (std::uint32_t bx = 0; bx < 1280; bx += 16)
      for (std::size_t c = 0; c < 3; ++c) {
        int sums[2] = {0, 0};
        for (std::uint32_t y = by; y < by + 16; ++y)
          for (std::uint32_t x = bx; x < bx + 16; ++x)
            for (int k = 0; k < 2; ++k) sums[k] += windows[k][(std::size_t{y} * 1280 + x) * 4 + c];
        off += std::abs(sums[0] - sums[1]) > 8 * 256;
      }
  EXPECT_LT(off, 80u * 50 * 3 / 100);
  EXPECT_GT(colours(windows[1], 1280, 320, 0, 960, 800), 2u);
}

// The disc's CHD with one byte changed in a hunk the opening movie reads first, well after the
// boot. The header's digest still names the disc, so it boots; the game stops at its first read
// of that hunk, the panel names the image and the sector, and no frame runs after it.
TEST_F(GameProgramTest, ADamagedHunkStopsTheGameNamingTheImageAndTheSector) {
  constexpr std::uint64_t kTraced = 400;
  qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  // The reads, not the picture, are under test: the console's limits draw it cheaply.
  ASSERT_TRUE(use_console_limits(qel_settings::graphics::Renderer::Ostravel));
  auto file = qel_disc::read_at::FileReadAt::open(kDisc);
  ASSERT_TRUE(file) << file.error().text;
  qel_disc::chd::Cursor cursor(**file, std::make_shared<std::atomic<bool>>(false));
  const auto header = qel_disc::chd::read_header(cursor);
  ASSERT_TRUE(header) << header.error();
  const auto map = qel_disc::chd::read_map(cursor, *header);
  ASSERT_TRUE(map) << map.error();
  const std::uint32_t per_hunk = header->hunk_bytes / qel_disc::chd::kFrameSize;
  ASSERT_GT(per_hunk, 0u);

  // Where the whole image is read: the last hunk with stored bytes read first after frame 100.
  Options options;
  options.disc = kDisc;
  ASSERT_TRUE(make_host(options));
  auto& cd = *host_->game()->session().runtime().services().devices.cd;
  cd.start_trace();
  while (frames() < kTraced) ASSERT_TRUE(frame_after_a_period());
  const auto trace = cd.take_trace();
  ASSERT_TRUE(trace && !trace->empty());
  host_.reset();
  std::optional<std::uint32_t> hunk;
  for (std::size_t k = trace->size(); k-- > 0 && !hunk;) {
    const std::uint32_t h = (*trace)[k].sector / per_hunk;
    const bool read_before =
        std::any_of(trace->begin(), trace->begin() + static_cast<std::ptrdiff_t>(k),
                    [&](const auto& r) { return r.sector / per_hunk == h; });
    const qel_disc::chd::MapEntry& entry = (*map)[h];
    const bool stored = entry.type <= qel_disc::chd::MapEntry::kNone && entry.length > 0;
    if (!read_before && stored && (*trace)[k].at > 100 * qel_core::clock::kFrameCycles) hunk = h;
  }
  ASSERT_TRUE(hunk) << "no hunk read first late in the opening";

  std::vector<std::uint8_t> bytes = qel_testkit::read_file(kDisc);
  const qel_disc::chd::MapEntry& entry = (*map)[*hunk];
  bytes[entry.offset + entry.length / 2] ^= 0x5A;
  const fs::path damaged = root_.path() / "damaged.chd";
  ASSERT_TRUE(qel_testkit::write_file(damaged, bytes));
  options.disc = damaged;
  time_ = Instant{0};
  ASSERT_TRUE(make_host(options));
  while (frames() < kTraced + 100 && panel().properties().error.empty())
    ASSERT_TRUE(frame_after_a_period());
  const std::string shown = panel().properties().error;
  const std::string said = "Game stopped: host stopped the game: " + damaged.string() +
                           ": the disc image is damaged at sector ";
  ASSERT_TRUE(shown.starts_with(said)) << shown;
  std::size_t digits = 0;
  const auto sector = static_cast<std::uint32_t>(std::stoul(shown.substr(said.size()), &digits));
  EXPECT_EQ(sector / per_hunk, *hunk) << shown;
  EXPECT_TRUE(
      shown.substr(said.size() + digits).starts_with(" (chd: hunk " + std::to_string(*hunk)))
      << shown;
  EXPECT_TRUE(shown.ends_with(". Load a state to recover.")) << shown;
  EXPECT_TRUE(host_->view().panel_visible());
  EXPECT_GT(frames(), 100u) << "stopped in the boot's reads, not the movie's";
  const std::uint64_t stopped_at = frames();
  for (int i = 0; i < 5; i++) ASSERT_TRUE(frame_after_a_period());
  EXPECT_EQ(frames(), stopped_at) << "played on over the damaged hunk";
  EXPECT_EQ(panel().properties().error, shown);
}

}  // namespace
}  // namespace qel_desktop::testing
