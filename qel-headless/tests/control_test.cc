// Control mode over the test module's game on the synthetic disc: the line reader, the display
// geometry from the registers, the video-memory files, and traced frames with their digest.
#include "qel_headless/control.h"

#include <fcntl.h>
#include <unistd.h>

#include "headless_fixture.h"
#include "qel_core/devices/cd.h"
#include "qel_core/devices/gpu.h"
#include "qel_formats/png.h"
#include "qel_game/file_commands.h"

namespace qel_headless::testing {
namespace {

namespace json = qel_core::json;
using qel_game::boot::Booted;

// Only for text known to be valid JSON: the result is unwrapped with no branch for a parse error.
json::Value parsed(std::string_view text) { return json::parse_value(text).value(); }

// Every line a reader gives for the input, then how it ended ("end" or the error).
std::vector<std::string> lines_read(const std::string& input, std::size_t most,
                                    const fs::path& scratch) {
  // The reader takes a descriptor, not a string, so the input goes through a real file; each call
  // overwrites the same scratch name.
  kit::write_text(scratch / "input", input);
  const int descriptor = ::open((scratch / "input").c_str(), O_RDONLY);
  LineReader reader(descriptor, most);
  std::vector<std::string> lines;
  for (;;) {
    auto line = reader.next();
    // A result has two layers: the outer one fails on an error, and the inner one is empty at the
    // end of input. The error has to be tested first, because the inner layer exists only when the
    // outer one holds a value.
    if (!line) {
      lines.push_back("error: " + line.error());
      break;
    }
    if (!*line) {
      lines.push_back("end");
      break;
    }
    // An overlong line is shown as a marker instead of its text, and reading goes on after it. The
    // markers share the list with real lines, so an input line reading "end" looks the same as the
    // end of input.
    lines.push_back((*line)->overlong ? "overlong" : (*line)->text);
  }
  ::close(descriptor);
  return lines;
}

TEST(ControlLines, LinesEndAtLineFeedsWithoutTheirCarriageReturn) {
  TempDir dir;
  struct Case {
    std::string input;
    std::vector<std::string> lines;
  };
  // Read with a limit of 10 bytes. Ten characters pass and twelve are overlong, with or without a
  // final line feed. One carriage return is taken off per line, also from a last line without a
  // line feed: "a\r\r\n" leaves "a\r". A final line feed starts no extra empty line, and after a
  // byte that is not UTF-8 nothing more is read, so "two" does not appear.
  const Case cases[] = {
      {"", {"end"}},
      {"a\n", {"a", "end"}},
      {"a", {"a", "end"}},
      {"a\r\nb\n\n  \nlast", {"a", "b", "", "  ", "last", "end"}},
      {"a\r\r\n\rb\r", {"a\r", "\rb", "end"}},
      {"caf\xC3\xA9\n", {"caf\xC3\xA9", "end"}},
      {"one\n\xFF\ntwo\n", {"one", "error: standard input: a line is not UTF-8 text"}},
      {"0123456789\nshort\n0123456789ab\nx", {"0123456789", "short", "overlong", "x", "end"}},
      {"0123456789abcdef", {"overlong", "end"}},
  };
  for (const Case& c : cases) EXPECT_EQ(lines_read(c.input, 10, dir.path()), c.lines) << c.input;
  // A line longer than one read of the pipe, and one far past the limit, dropped as it comes.
  const std::string long_line(200'000, 'x');
  // 200,000 characters stay under the limit of 250,000 and must arrive whole. The first "end"
  // expected here is the line of that text, the second the marker for the end of input.
  EXPECT_EQ(lines_read(long_line + "\nend\n", 250'000, dir.path()),
            (std::vector<std::string>{long_line, "end", "end"}));
  // The two halves make one line of 400,000 characters, over the limit. It must give a single
  // "overlong", not one for each piece read, and the reader must find the next line's start again.
  EXPECT_EQ(lines_read(long_line + long_line + "\nafter", 250'000, dir.path()),
            (std::vector<std::string>{"overlong", "after", "end"}));
}

TEST(ControlLines, Utf8IsCheckedByTheStandardsRanges) {
  // The cases sit on both sides of each limit: E0 A0 80 is U+0800, the first code point that needs
  // three bytes, while E0 9F BF would encode a smaller one. ED 9F BF is U+D7FF, just below the
  // surrogates, and F4 8F BF BF is U+10FFFF, the last code point.
  const std::pair<std::string_view, bool> cases[] = {
      {"plain", true},
      {"\xC2\x80", true},
      {"\xDF\xBF", true},
      {"\xE0\xA0\x80", true},
      {"\xED\x9F\xBF", true},
      {"\xF0\x90\x80\x80", true},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xC0\x80", false},          // overlong
      {"\xC1\xBF", false},          // overlong
      {"\xE0\x9F\xBF", false},      // overlong
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF0\x8F\xBF\xBF", false},  // overlong
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\x80", false},
      {"\xC3", false},  // cut short
      {"\xE2\x82", false},
      {"\xE2\x28\xA1", false},
  };
  for (const auto& [text, valid] : cases)
    EXPECT_EQ(valid_utf8(text), valid) << json::diagnostic::quoted(text);
}

TEST(ControlDisplay, GeometryComesFromTheDisplayRegisters) {
  struct Case {
    std::uint32_t mode;        // GP1(0x08) bits
    std::uint32_t horizontal;  // GP1(0x06)
    std::uint32_t vertical;    // GP1(0x07)
    std::uint32_t start;       // GP1(0x05)
    std::string reply;
  };
  // The start goes in the low 12 bits and the end in the next 12: 0xC60 - 0x260 = 3168 - 608 =
  // 2560. The width is this span over the mode's divider, plus 2, rounded down to a multiple of
  // four: for 320 pixels 2560 / 8 + 2 = 322, giving 320. The narrow spans at the end of the table
  // work the same way: 10 / 8 + 2 = 3 gives 0, and 26 / 8 + 2 = 5 gives 4.
  const std::uint32_t range = 0x260 | 0xC60 << 12;  // 2560 clocks
  const std::uint32_t lines = 16 | 256 << 10;       // 240 lines
  const Case cases[] = {
      {0x00, range, lines, 0, R"({"height":240,"mode_width":256,"width":256,"x":0,"y":0})"},
      {0x01, range, lines, 0, R"({"height":240,"mode_width":320,"width":320,"x":0,"y":0})"},
      {0x02, range, lines, 0, R"({"height":240,"mode_width":512,"width":512,"x":0,"y":0})"},
      {0x03, range, lines, 0, R"({"height":240,"mode_width":640,"width":640,"x":0,"y":0})"},
      // The 368-pixel bit sets divider 7 whatever bits 0 and 1 hold: 2560 / 7 + 2 = 367, to 364.
      {0x40, range, lines, 0, R"({"height":240,"mode_width":368,"width":364,"x":0,"y":0})"},
      {0x41, range, lines, 0, R"({"height":240,"mode_width":368,"width":364,"x":0,"y":0})"},
      {0x42, range, lines, 0, R"({"height":240,"mode_width":368,"width":364,"x":0,"y":0})"},
      {0x43, range, lines, 0, R"({"height":240,"mode_width":368,"width":364,"x":0,"y":0})"},
      // 480 lines double the height only with interlace.
      {0x24, range, lines, 0, R"({"height":480,"mode_width":256,"width":256,"x":0,"y":0})"},
      {0x04, range, lines, 0, R"({"height":240,"mode_width":256,"width":256,"x":0,"y":0})"},
      {0x20, range, lines, 0, R"({"height":240,"mode_width":256,"width":256,"x":0,"y":0})"},
      // Empty ranges: x2 not above x1, y2 not above y1.
      {0x00, 0x500 | 0x500 << 12, lines, 0,
       R"({"height":240,"mode_width":256,"width":0,"x":0,"y":0})"},
      {0x00, 0x600 | 0x500 << 12, lines, 0,
       R"({"height":240,"mode_width":256,"width":0,"x":0,"y":0})"},
      {0x24, range, 100 | 100 << 10, 0, R"({"height":0,"mode_width":256,"width":256,"x":0,"y":0})"},
      {0x00, range, 200 | 100 << 10, 0, R"({"height":0,"mode_width":256,"width":256,"x":0,"y":0})"},
      // Widths round down to a multiple of four; the start's x in bits 0-9, y in bits 10-18.
      {0x01, 0x200 | 0x20A << 12, lines, 0x3FF | 0x1FF << 10,
       R"({"height":240,"mode_width":320,"width":0,"x":1023,"y":511})"},
      {0x01, 0x200 | 0x21A << 12, lines, 0x123 | 0x45 << 10,
       R"({"height":240,"mode_width":320,"width":4,"x":291,"y":69})"},
  };
  for (const Case& c : cases) {
    // A new GPU for each case, so that no register value carries over from the case before.
    qel_core::devices::gpu::Gpu gpu;
    // The top byte of a GP1 word selects the command and the rest is its parameter, so each table
    // value is joined to its command number here.
    gpu.core().write_gp1(0x08000000 | c.mode);
    gpu.core().write_gp1(0x06000000 | c.horizontal);
    gpu.core().write_gp1(0x07000000 | c.vertical);
    gpu.core().write_gp1(0x05000000 | c.start);
    EXPECT_EQ(json::write_compact(display_reply(gpu.core().display())), c.reply)
        << std::hex << c.mode << " " << c.horizontal << " " << c.vertical;
  }
}

TEST(ControlReveals, ArgumentsAreClampedToTheirFields) {
  struct Case {
    std::string_view request;
    std::uint32_t reach;
    std::uint32_t pull_back;
    std::uint16_t margin;
    std::uint8_t around;
    std::uint64_t count;
  };
  // Numbers too large are cut to the field's maximum: 70000 to 0xFFFF, a margin of 5000 to 4096,
  // 2^32 to 0xFFFFFFFF. Negative numbers, fractions, strings and forms such as 1.0 or 1e3 count as
  // absent and give 0, or 1 for the count, whereas a count of 0 is kept. Elements of "reach" are
  // judged one by one, the first in the low half and the second in the high half: [1.5,65535]
  // gives 0xFFFF0000. A third is ignored.
  const Case cases[] = {
      {R"({"cmd":"reveal_frames"})", 0, 0, 0, 0, 1},
      {R"({"reach":[70000],"margin":5000})", 0xFFFF, 0, 4096, 0, 1},
      {R"({"reach":[3,4,5],"pull_back":4294967296,"around":256,"count":0})", 3 | 4 << 16,
       0xFFFFFFFF, 0, 255, 0},
      {R"({"reach":7,"pull_back":9,"around":2,"margin":4096,"count":12})", 0, 9, 4096, 2, 12},
      {R"({"reach":[-1,1.0],"pull_back":-3,"around":"2","margin":1e3,"count":-1})", 0, 0, 0, 0, 1},
      {R"({"reach":[1.5,65535],"count":null})", 0xFFFF0000, 0, 0, 0, 1},
  };
  for (const Case& c : cases) {
    const RevealRequest r = reveal_request(parsed(c.request));
    // The whole structure is compared, so the request must also leave the kind, viewpoint and zoom
    // at zero.
    EXPECT_EQ(r.reveals, (qel_gpu::trace::Reveals{.kind = 0,
                                                  .viewpoint = {},
                                                  .reach = c.reach,
                                                  .pull_back = c.pull_back,
                                                  .margin = c.margin,
                                                  .zoom = 0,
                                                  .around = c.around}))
        << c.request;
    EXPECT_EQ(r.count, c.count) << c.request;
  }
}

// FNV-1a 64 of the bytes, written out apart from the digest's own feeding of words.
std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
  // This starting value is also the hash of no bytes at all, which is why the replies without
  // revealed faces below carry the digest cbf29ce484222325.
  std::uint64_t hash = 0xcbf29ce484222325;
  // The byte is mixed in before the multiplication, which is what makes this the 1a variant; the
  // product wraps modulo 2^64.
  for (std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3;
  return hash;
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  // Lowest byte first whatever the host's byte order: 2 becomes 02 00 00 00. The order matters
  // because the hash runs over single bytes.
  for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

// The sector source of a disc whose bytes are never fetched.
class NeverReady final : public qel_disc::source::SectorSource {
 public:
  std::uint32_t sector_count() const override { return 1000; }
  qel_disc::source::Result read_sector(
      std::uint32_t, std::span<std::uint8_t, qel_disc::source::kSectorSize>) override {
    // Each read reports that the data is not there yet, which is different from a bad sector, so a
    // game waiting for it stalls.
    return std::unexpected(qel_disc::source::Error::not_ready());
  }
};

class Control : public ::testing::Test {
 protected:
  Booted boot(const KnownDisc& disc) {
    Options options;
    options.disc = disc.path();
    // The path is set whether or not the file exists. A test that wants stubs must write this file
    // before it calls boot.
    options.stubs = dir / "stubs.txt";
    ::testing::internal::CaptureStderr();
    auto booted = qel_game::boot::boot(options.disc, boot_options(options));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(booted.has_value()) << (booted ? "" : booted.error());
    return std::move(*booted);
  }
  static std::string reply(Booted& booted, std::string_view line) {
    // A line that gets no answer becomes "(none)", which is not valid JSON and so cannot be
    // mistaken for a reply.
    const auto answered = answer_line(*booted.game.session, line);
    return answered ? json::write_compact(*answered) : "(none)";
  }
  static qel_core::devices::gpu::Gpu& gpu(Booted& booted) {
    // The cast is to a reference, so a device of another type throws instead of giving a null
    // pointer.
    return dynamic_cast<qel_core::devices::gpu::Gpu&>(
        *booted.game.runtime().services().devices.gpu);
  }

  TempDir dir;
};

TEST_F(Control, LinesGoToTheirCommandsAndEveryFailureIsAReply) {
  const KnownDisc disc;
  Booted booted = boot(disc);
  auto& session = *booted.game.session;
  EXPECT_EQ(reply(booted, ""), "(none)");
  EXPECT_EQ(reply(booted, " \t \r"), "(none)");
  // The expected text comes from calling the session directly, so this checks where the line is
  // sent and not the wording of that layer's error.
  EXPECT_EQ(reply(booted, "[1,2]"), json::write_compact(session.execute(parsed("[1,2]"))));
  // The object takes 17 columns and the space one, so the stray x is at column 19. In the next
  // case the closing brace is missing and the text ends at column 16.
  EXPECT_EQ(reply(booted, R"({"cmd":"display"} x)"),
            R"({"error":"bad json: trailing characters at line 1 column 19"})");
  EXPECT_EQ(reply(booted, R"({"cmd":"display")"),
            R"({"error":"bad json: EOF while parsing an object at line 1 column 16"})");
  EXPECT_EQ(reply(booted, R"({"cmd":"screenshot"})"), R"({"error":"screenshot needs path"})");
  EXPECT_EQ(reply(booted, R"({"cmd":"screenshot","path":7})"),
            R"({"error":"screenshot needs path"})");
  EXPECT_EQ(reply(booted, R"({"cmd":"vram"})"), R"({"error":"vram needs path"})");
  const std::string missing = (dir / "none" / "v.png").string();
  EXPECT_EQ(reply(booted, R"({"cmd":"vram","path":")" + missing + "\"}"),
            json::write_compact(json::Value{{"error", missing + ": No such file or directory"}}));
  EXPECT_EQ(reply(booted, R"({"cmd":"screenshot","path":")" + missing + "\"}"),
            json::write_compact(json::Value{{"error", missing + ": No such file or directory"}}));
  // A "cmd" that is no string, or names no command of this mode, goes to the file layer.
  EXPECT_EQ(reply(booted, R"({"cmd":"Display"})"), R"({"error":"unknown command Display"})");
  EXPECT_EQ(reply(booted, R"({"cmd":["display"]})"),
            json::write_compact(session.execute(parsed(R"({"cmd":["display"]})"))));
  EXPECT_EQ(reply(booted, R"({"cmd":"state_load","path":")" + missing + "\"}"),
            json::write_compact(qel_game::storage::command(
                session, parsed(R"({"cmd":"state_load","path":")" + missing + "\"}"))));
}

TEST_F(Control, VideoMemoryFilesHoldTheWordsOrTheirPicture) {
  const KnownDisc disc(Game{.features = Game::kDraw});
  Booted booted = boot(disc);
  ASSERT_FALSE(reply(booted, R"({"cmd":"frames","count":5})").starts_with(R"({"error")"));
  const std::string bin = (dir / "v.bin").string();
  const std::string upper = (dir / "v.BIN").string();
  // The two names differ only in the case of the extension, which selects raw words or a PNG. Both
  // files are written before either is read, so the test needs a file system that tells them
  // apart.
  EXPECT_EQ(reply(booted, R"({"cmd":"vram","path":")" + bin + "\"}"),
            R"({"height":512,"width":1024})");
  EXPECT_EQ(reply(booted, R"({"cmd":"vram","path":")" + upper + "\"}"),
            R"({"height":512,"width":1024})");
  const auto words = gpu(booted).vram();
  const auto bytes = read_file(bin);
  ASSERT_EQ(bytes.size(), 1'048'576u);
  std::size_t differing = 0;
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Each word is stored low byte first. Mismatches are counted, so a broken file gives one
    // failure instead of half a million.
    differing += (bytes[2 * i] | bytes[2 * i + 1] << 8) != words[i] ? 1 : 0;
  }
  EXPECT_EQ(differing, 0u);
  // Blank video memory would match a blank file, so at least one word must be other than zero.
  EXPECT_NE(std::count(words.begin(), words.end(), 0), static_cast<std::ptrdiff_t>(words.size()))
      << "the game drew";
  const auto png = read_file(upper);
  EXPECT_TRUE(header_data_end(png_chunks(png)));
  if (tool_available("ffmpeg")) {
    EXPECT_EQ(ffmpeg_rgba(upper, dir.path()), gpu(booted).vram_rgba8().pixels);
  }
  // The displayed picture, and its size in the reply.
  const std::string shot = (dir / "s.png").string();
  EXPECT_EQ(reply(booted, R"({"cmd":"screenshot","path":")" + shot + "\"}"),
            R"({"height":240,"width":256})");
  if (tool_available("ffmpeg")) {
    EXPECT_EQ(ffmpeg_rgba(shot, dir.path()), gpu(booted).display_rgba8().pixels);
  }
}

TEST_F(Control, RevealedFacesAreDigestedFrameByFrame) {
  const KnownDisc disc(Game{.features = Game::kTriangles});
  Booted booted = boot(disc);
  const auto vblanks = [&] { return booted.game.runtime().services().clock.vblanks; };
  EXPECT_EQ(reply(booted, R"({"cmd":"reveal_frames","count":0,"reach":[9,9]})"),
            R"({"digest":"cbf29ce484222325","drawn":0,"frames":0,"revealed":0})");
  // A count of 0 must answer without advancing the game, or the frame numbers expected further
  // down would shift.
  EXPECT_EQ(vblanks(), 0u) << "no frame ran";
  // Without reach or margin the game keeps no faces: only its own triangle a frame.
  EXPECT_EQ(reply(booted, R"({"cmd":"reveal_frames","count":2,"pull_back":5})"),
            R"({"digest":"cbf29ce484222325","drawn":2,"frames":2,"revealed":0})");
  EXPECT_FALSE(gpu(booted).trace_on());
  // With reveals a face a frame, at x = frame & 63 (frames 2, 3, 4); a triangle's fourth slot
  // is empty.
  std::vector<std::uint8_t> fed;
  for (std::uint32_t frame = 2; frame < 5; ++frame) {
    // Nine words a face: a zero, then four pairs of x and y. The first pair is (frame, 10), and
    // the last is the empty fourth slot. Three frames feed 108 bytes.
    for (std::uint32_t v : {0u, frame, 10u, 50u, 60u, 90u, 20u, 0u, 0u}) put_u32(fed, v);
  }
  // Sixteen hexadecimal digits and the terminating null. The digits are padded with zeros, so the
  // digest has a fixed length.
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(fnv1a(fed)));
  const std::string asked = R"({"cmd":"reveal_frames","count":3,"margin":5000})";
  // Six drawn in three frames: the game's own triangle and one revealed face in each.
  const std::string expected =
      R"({"digest":")" + std::string(digest) + R"(","drawn":6,"frames":3,"revealed":3})";
  EXPECT_EQ(reply(booted, asked), expected);
  EXPECT_FALSE(gpu(booted).trace_on());
  // The same settings on a second run of the same game give the same digest.
  Booted again = boot(disc);
  // The first run had already played two frames before the traced ones. This run must do the same,
  // since the frame number is the x that goes into the digest.
  ASSERT_FALSE(reply(again, R"({"cmd":"frames","count":2})").starts_with(R"({"error")"));
  EXPECT_EQ(reply(again, asked), expected);
}

TEST_F(Control, ATrapEndsTracedFramesWithItsDescriptionAndTheNextRequestRuns) {
  // The stub gives code 0 its name, which the error below repeats, and it must be on disk before
  // the boot reads it.
  kit::write_text(dir / "stubs.txt", "0 lost_routine\n");
  const KnownDisc disc(Game{.features = Game::kTriangles, .stop_at = 3, .missing_code = 0});
  Booted booted = boot(disc);
  EXPECT_EQ(
      reply(booted, R"({"cmd":"reveal_frames","count":10,"reach":[4,4]})"),
      R"({"error":"host stopped the game: called lost_routine, which the port does not define","frames":2})");
  // Tracing has to be switched off on the error path too, not only after a full count.
  EXPECT_FALSE(gpu(booted).trace_on());
  EXPECT_EQ(reply(booted, R"({"cmd":"display"})"),
            R"({"height":240,"mode_width":256,"width":256,"x":0,"y":0})");
  // The prefix alone is compared: a stopped game must refuse further frames, whatever the message
  // says.
  EXPECT_EQ(reply(booted, R"({"cmd":"reveal_frames"})").substr(0, 10), R"({"error":")");
}

TEST_F(Control, AFrameCutShortByADiscReadIsNeitherCountedNorRead) {
  const KnownDisc disc(Game{.features = Game::kTriangles, .read_at = 2});
  Booted booted = boot(disc);
  // The disc is swapped only after the boot, which needs readable sectors.
  booted.game.runtime().services().devices.cd->insert_disc(1, std::make_unique<NeverReady>());
  const auto answered = answer_line(*booted.game.session, R"({"cmd":"reveal_frames","count":200})");
  ASSERT_TRUE(answered.has_value());
  const json::Value& r = *answered;
  ASSERT_TRUE(r.contains("frames")) << json::write_compact(r);
  const std::uint64_t frames = json::integer_value(r["frames"]).value_or(99);
  EXPECT_GE(frames, 2u) << "the read starts in the second frame";
  EXPECT_LT(frames, 200u) << "and stalls, once the drive has spun up, before the count is reached";
  // Every frame counted drew its one triangle; the cut frame drew one too, which is not read.
  EXPECT_EQ(json::write_compact(r), R"({"digest":"cbf29ce484222325","drawn":)" +
                                        std::to_string(frames) + R"(,"frames":)" +
                                        std::to_string(frames) + R"(,"revealed":0})");
  // Frames are numbered from 0, so with N counted the cell holds N, the number of the frame that
  // was cut. An unreadable cell gives 0 and fails, as at least two frames were counted.
  EXPECT_EQ(booted.game.runtime().memory().read_u32(kFrameCell).value_or(0), frames)
      << "the game had begun the frame after the last one counted";
  EXPECT_FALSE(gpu(booted).trace_on());
}

}  // namespace
}  // namespace qel_headless::testing
