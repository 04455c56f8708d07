// PNG writing: only the header, image data and end chunks, 8-bit RGBA, the pixels as given.
#include "qel_formats/png.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "fixture.h"

namespace qel_formats::testing {
namespace png_test {
namespace {

std::vector<std::uint8_t> gradient(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] = static_cast<std::uint8_t>(i * 7 + i / 13);
  return pixels;
}

TEST(WritePng, HeaderDataAndEndOnlyAndThePixelsDecodeBack) {
  TempDir dir;
  struct Case {
    std::uint32_t width, height;
  };
  for (const Case c : {Case{640, 480}, Case{3, 2}, Case{1, 1}, Case{1024, 512}}) {
    const auto pixels = gradient(c.width, c.height);
    const fs::path path = dir / "picture.png";
    ASSERT_TRUE(write_png(path, c.width, c.height, pixels).has_value());
    const auto file = read_file(path);
    EXPECT_TRUE(header_data_end(png_chunks(file))) << c.width << "x" << c.height;
    // IHDR: width, height, bit depth 8, colour type 6, no interlacing.
    ASSERT_GE(file.size(), 33u);
    EXPECT_EQ(file[16] << 24 | file[17] << 16 | file[18] << 8 | file[19],
              static_cast<int>(c.width));
    EXPECT_EQ(file[20] << 24 | file[21] << 16 | file[22] << 8 | file[23],
              static_cast<int>(c.height));
    EXPECT_EQ(file[24], 8);
    EXPECT_EQ(file[25], 6);
    EXPECT_EQ(file[28], 0);
    if (tool_available("pngcheck")) {
      const Ran checked = shell("pngcheck " + quoted(path.string()), dir.path());
      EXPECT_EQ(checked.code, 0) << checked.out;
    }
    if (tool_available("ffmpeg")) {
      EXPECT_EQ(ffmpeg_rgba(path, dir.path()), pixels) << c.width << "x" << c.height;
    }
  }
}

TEST(WritePng, AnEmptyPictureIsOneOpaqueBlackPixel) {
  TempDir dir;
  for (auto [width, height] : {std::pair{0u, 240u}, std::pair{256u, 0u}, std::pair{0u, 0u}}) {
    ASSERT_TRUE(write_png(dir / "empty.png", width, height, {}).has_value());
    const auto file = read_file(dir / "empty.png");
    EXPECT_EQ(png_chunks(file), (std::vector<std::string>{"IHDR", "IDAT", "IEND"}));
    EXPECT_EQ(file[19], 1);
    EXPECT_EQ(file[23], 1);
    if (tool_available("ffmpeg")) {
      EXPECT_EQ(ffmpeg_rgba(dir / "empty.png", dir.path()),
                (std::vector<std::uint8_t>{0, 0, 0, 255}));
    }
  }
}

TEST(WritePng, RefusalsCarryTheirCause) {
  TempDir dir;
  const auto pixels = gradient(4, 4);
  const auto missing = write_png(dir / "no-folder" / "p.png", 4, 4, pixels);
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(),
            (dir / "no-folder" / "p.png").string() + ": No such file or directory");
  const auto short_pixels = write_png(dir / "p.png", 4, 5, pixels);
  ASSERT_FALSE(short_pixels.has_value());
  EXPECT_EQ(short_pixels.error(), "picture of 4x5 needs 80 bytes, not 64");
  EXPECT_FALSE(fs::exists(dir / "p.png"));
  // An existing file is replaced.
  write_file(dir / "p.png", std::vector<std::uint8_t>(100'000, 'x'));
  ASSERT_TRUE(write_png(dir / "p.png", 4, 4, pixels).has_value());
  EXPECT_LT(fs::file_size(dir / "p.png"), 1000u);
}

// A picture is written once, front to back: a named pipe with a reader takes it whole.
TEST(WritePng, ANamedPipeWithAReaderTakesThePicture) {
  TempDir dir;
  const fs::path fifo = dir / "p.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened before the writer so that its open does not wait; reads block from then on. A pipe
  // never opened for writing reads as ended, so a refusal cannot leave the reader waiting.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ASSERT_EQ(::fcntl(reader, F_SETFL, 0), 0);
  std::vector<std::uint8_t> taken;
  std::thread draining([&] {
    std::uint8_t chunk[4096];
    for (ssize_t n; (n = ::read(reader, chunk, sizeof chunk)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      taken.insert(taken.end(), chunk, chunk + n);
    }
  });
  const auto pixels = gradient(64, 48);
  const auto written = write_png(fifo, 64, 48, pixels);
  draining.join();
  ::close(reader);
  ASSERT_TRUE(written.has_value()) << written.error();
  const auto decoded = decode_png(taken, 64);
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(decoded->rgba, pixels);
  EXPECT_TRUE(fs::is_fifo(fifo));
}

}  // namespace
}  // namespace png_test
}  // namespace qel_formats::testing
