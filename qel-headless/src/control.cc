// Control mode: the request lines read and answered one by one, and the pictures at the end.
#include "qel_headless/control.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <string_view>
#include <variant>
#include <vector>

#include "pictures.h"
#include "qel_core/commands/commands.h"
#include "qel_formats/png.h"
#include "qel_game/file_commands.h"
#include "qel_headless/run.h"

namespace qel_headless {
namespace {

namespace json = qel_core::json;
using qel_core::control::error_reply;
using qel_game::boot::GameSession;

// Reads requests line by line from a descriptor, answers each with one line of compact JSON, and
// takes the closing pictures once the input ends. A line passes through the reader's length and
// UTF-8 checks, then the JSON parser, then this mode's own command table, and whatever the table
// doesn't name goes on to the game's file commands. Bad JSON and overlong lines are answered with
// an error and the loop goes on, while a failed read or a line that isn't UTF-8 ends the mode
// without the pictures. Frames advance here only when a request asks for them.
constexpr std::size_t kReadChunk = 65'536;
constexpr std::string_view kWhiteSpace = " \t\r\n";

std::expected<void, std::string> write_vram_picture(const std::filesystem::path& path,
                                                    qel_core::devices::gpu::Gpu& gpu) {
  const qel_gpu::Rgba8Picture picture = gpu.vram_rgba8();
  return qel_formats::write_png(path, picture.width, picture.height, picture.pixels);
}

// A missing value becomes 0 and one that is too large becomes the limit, so the narrowing casts in
// the callers lose no bits.
std::uint64_t clamped(std::optional<std::uint64_t> value, std::uint64_t most) {
  return std::min(value.value_or(0), most);
}

// Element k of "reach"; 0 when the array is shorter or "reach" is no array.
std::uint64_t reach_element(const json::Value& command, std::size_t k) {
  const json::Value* reach = json::member(command, "reach");
  if (reach == nullptr || !reach->is_array() || reach->size() <= k) return 0;
  return clamped(json::integer_value((*reach)[k]), 0xFFFF);
}

json::Value screenshot_command(GameSession& session, const json::Value& command) {
  const auto path = json::string_argument(command, "path");
  if (!path) return error_reply("screenshot needs path");
  // The size in the reply comes from the very picture that was written, not from a second look at
  // the display.
  const auto picture = write_displayed(session.runtime(), std::filesystem::path(*path));
  if (!picture) return error_reply(picture.error());
  return {{"height", picture->height}, {"width", picture->width}};
}

json::Value display_command(GameSession& session, const json::Value&) {
  const auto gpu = gpu_device(session.runtime());
  if (!gpu) return error_reply(gpu.error());
  return display_reply((*gpu)->core().display());
}

json::Value vram_command(GameSession& session, const json::Value& command) {
  const auto path = json::string_argument(command, "path");
  if (!path) return error_reply("vram needs path");
  const auto gpu = gpu_device(session.runtime());
  if (!gpu) return error_reply(gpu.error());
  if (auto written = write_vram(std::filesystem::path(*path), **gpu); !written) {
    return error_reply(written.error());
  }
  return {{"height", 512}, {"width", 1024}};
}

struct OwnCommand {
  std::string_view name;
  json::Value (*answer)(GameSession&, const json::Value&);
};

// These names are looked up before the game's file commands, so an entry here takes precedence
// over a command of the same name there.
constexpr OwnCommand kOwnCommands[] = {
    {"screenshot", screenshot_command},
    {"display", display_command},
    {"vram", vram_command},
    {"reveal_frames", reveal_frames},
};

// The command of this mode that the value names; none for every other value.
const OwnCommand* own_command(const json::Value& value) {
  if (!value.is_object()) return nullptr;
  const auto name = json::string_argument(value, "cmd");
  if (!name) return nullptr;
  const auto* found = std::find_if(std::begin(kOwnCommands), std::end(kOwnCommands),
                                   [&](const OwnCommand& c) { return c.name == *name; });
  return found == std::end(kOwnCommands) ? nullptr : found;
}

// The value's four bytes, least significant first.
void feed_u32(std::uint64_t& hash, std::uint32_t value) {
  // Shifts fix the byte order whatever the host's own: 0x11223344 feeds 44, 33, 22, 11, and the
  // digest stays comparable between machines.
  const std::uint8_t bytes[4] = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
      static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
  hash = qel_core::fnv1a64(bytes, hash);
}

void print_reply(const json::Value& reply, std::FILE* out) {
  const std::string line = json::write_compact(reply) + "\n";
  std::fwrite(line.data(), 1, line.size(), out);
  // A pipe is fully buffered, so without the flush a client that waits for this reply before its
  // next request would wait forever.
  std::fflush(out);
}

// The pictures `--screenshot` and `--vram` name, the whole video memory always as PNG.
std::expected<void, std::string> write_end_pictures(GameSession& session, const Options& options) {
  if (options.screenshot) {
    // A failure here returns before the video memory is written.
    if (auto written = write_displayed(session.runtime(), *options.screenshot); !written) {
      return std::unexpected(written.error());
    }
  }
  if (options.vram) {
    const auto gpu = gpu_device(session.runtime());
    if (!gpu) return std::unexpected(gpu.error());
    return write_vram_picture(*options.vram, **gpu);
  }
  return {};
}

}  // namespace

std::expected<bool, std::string> LineReader::fill() {
  // Moves the unread bytes to the front, which keeps the buffer from growing with the length of
  // the session. Positions into the buffer are void afterwards, and the caller therefore keeps
  // only an offset from start_.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  const std::size_t had = buffer_.size();
  buffer_.resize(had + kReadChunk);
  for (;;) {
    // A plain read returns as soon as some bytes are there, so a short request is answered without
    // waiting for a full chunk.
    const ::ssize_t n = ::read(descriptor_, buffer_.data() + had, kReadChunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because the calls that follow may change errno.
      const int error = errno;
      buffer_.resize(had);
      return std::unexpected(std::string("standard input: ") + std::strerror(error));
    }
    buffer_.resize(had + static_cast<std::size_t>(n));
    return n > 0;
  }
}

// Cuts out the line ending before `stop` and moves past its line feed. An overlong line comes back
// with no text, since its beginning may already have been dropped.
LineReader::Line LineReader::take(std::size_t stop, bool overlong) {
  std::string_view text(buffer_.data() + start_, stop - start_);
  if (text.ends_with('\r')) text.remove_suffix(1);
  Line line{overlong ? std::string() : std::string(text), overlong};
  // At the end of the input `stop` is the buffer's size with no line feed to skip, and the minimum
  // keeps start_ inside the buffer.
  start_ = std::min(stop + 1, buffer_.size());
  return line;
}

std::expected<std::optional<LineReader::Line>, std::string> LineReader::next() {
  bool overlong = false;
  std::size_t scanned = 0;  // unread bytes known to hold no line feed
  for (;;) {
    std::size_t stop = buffer_.find('\n', start_ + scanned);
    if (stop == std::string::npos && ended_) {
      // A last line without a line feed is still returned. The end is reported only when nothing
      // is left and no overlong line is waiting to be reported.
      if (start_ == buffer_.size() && !overlong) return std::nullopt;
      stop = buffer_.size();
    }
    if (stop != std::string::npos) {
      // The limit counts a carriage return but not the line feed: with a limit of 4, "abcd" and a
      // line feed pass, while "abcd" with both is overlong.
      Line line = take(stop, overlong || stop - start_ > most_);
      if (!line.overlong && !valid_utf8(line.text)) {
        return std::unexpected(std::string("standard input: a line is not UTF-8 text"));
      }
      return line;
    }
    // A line too long to keep: its bytes are dropped up to its line feed.
    if (buffer_.size() - start_ > most_) {
      // The flag outlives the dropped bytes, so the remainder of the line is still reported as
      // overlong when its line feed arrives.
      overlong = true;
      start_ = buffer_.size();
    }
    // The next search starts at the new bytes, so a line that arrives in many small pieces isn't
    // scanned from its start each time.
    scanned = buffer_.size() - start_;
    const auto more = fill();
    if (!more) return std::unexpected(more.error());
    if (!*more) ended_ = true;
  }
}

json::Value display_reply(const qel_gpu::DisplayInfo& display) {
  return {{"height", display.height},
          {"mode_width", display.nominal_width},
          {"width", display.width},
          {"x", display.x},
          {"y", display.y}};
}

std::expected<void, std::string> write_vram(const std::filesystem::path& path,
                                            qel_core::devices::gpu::Gpu& gpu) {
  if (!path.native().ends_with(".bin")) return write_vram_picture(path, gpu);
  const auto words = gpu.vram();
  // Two bytes for each 16-bit word, low byte first: 0x7C1F is stored as 1F 7C.
  std::vector<std::uint8_t> bytes(words.size() * 2);
  for (std::size_t i = 0; i < words.size(); ++i) {
    bytes[2 * i] = static_cast<std::uint8_t>(words[i]);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(words[i] >> 8);
  }
  return write_file(path, bytes);
}

RevealRequest reveal_request(const json::Value& command) {
  RevealRequest request;
  qel_gpu::trace::Reveals& r = request.reveals;
  // No viewer position and no zoom: only the reach, pull-back, margin and around are asked for.
  r.kind = 0;
  r.zoom = 0;
  // The first element fills the low 16 bits and the second the high 16: [320, 240] gives
  // 0x00F00140. Both are already held to 0xFFFF, so neither spills into the other.
  r.reach = static_cast<std::uint32_t>(reach_element(command, 0) | reach_element(command, 1) << 16);
  r.pull_back =
      static_cast<std::uint32_t>(clamped(json::integer_argument(command, "pull_back"), 0xFFFFFFFF));
  r.margin = static_cast<std::uint16_t>(clamped(json::integer_argument(command, "margin"), 4096));
  r.around = static_cast<std::uint8_t>(clamped(json::integer_argument(command, "around"), 0xFF));
  // Not clamped, unlike the fields above: a missing count means 1, and 0 runs no frame.
  request.count = json::integer_argument(command, "count").value_or(1);
  return request;
}

void RevealDigest::add(const qel_gpu::trace::Trace& trace) {
  for (const qel_gpu::trace::TraceOp& op : trace.ops) {
    const auto* primitive = std::get_if<qel_gpu::trace::Primitive>(&op);
    // Operations of other kinds count neither as drawn nor as revealed. The digest takes in only
    // revealed primitives, in drawing order, so the same shapes in another order give another
    // digest.
    if (primitive == nullptr) continue;
    drawn += 1;
    if (!primitive->revealed) continue;
    revealed += 1;
    feed_u32(digest, primitive->shape);
    for (const qel_gpu::trace::TraceVertex& v : primitive->vertices) {
      feed_u32(digest, static_cast<std::uint32_t>(v.x));
      feed_u32(digest, static_cast<std::uint32_t>(v.y));
    }
  }
}

std::string RevealDigest::text() const {
  // Sixteen hexadecimal digits and the closing zero. As text the 64-bit value survives JSON
  // readers that hold numbers as doubles.
  char text[17];
  std::snprintf(text, sizeof text, "%016" PRIx64, digest);
  return text;
}

json::Value reveal_frames(GameSession& session, const json::Value& command) {
  const RevealRequest request = reveal_request(command);
  auto& gpu = session.runtime().services().devices.gpu;
  if (!gpu) return {{"error", "no GPU device to trace"}, {"frames", 0}};
  // Tracing has to be on before the first frame, and the trace taken and dropped below keeps
  // earlier drawing out of the digest.
  gpu->set_trace(true);
  gpu->set_reveals(request.reveals);
  (void)gpu->take_trace(false);
  RevealDigest digest;
  std::uint64_t frames = 0;
  std::optional<std::string> trapped;
  while (frames < request.count) {
    const qel_core::control::FrameResult ran = session.frame();
    if (!ran.ok()) {
      trapped = ran.display();
      break;
    }
    // A frame cut short by a disc read has only part of its drawing.
    if (!ran.completed) break;
    digest.add(gpu->take_trace(false));
    frames += 1;
  }
  // Reached from the three ways out of the loop, so tracing doesn't stay on for later requests.
  // After a trap the reply carries the error and the finished frames but no digest; after a cut
  // frame it is an ordinary reply with fewer frames than asked for.
  gpu->set_trace(false);
  if (trapped) return {{"error", *trapped}, {"frames", frames}};
  return {{"digest", digest.text()},
          {"drawn", digest.drawn},
          {"frames", frames},
          {"revealed", digest.revealed}};
}

std::optional<json::Value> answer_line(GameSession& session, std::string_view line) {
  // A blank line gets no reply, so a client that counts replies must not count it.
  if (line.find_first_not_of(kWhiteSpace) == std::string_view::npos) return std::nullopt;
  auto value = json::parse_value(line);
  if (!value) return error_reply("bad json: " + value.error().message());
  if (const OwnCommand* own = own_command(*value)) return own->answer(session, *value);
  return qel_game::storage::command(session, *value);
}

std::expected<void, std::string> control_mode(qel_game::boot::Booted& booted,
                                              const Options& options, const Streams& streams) {
  GameSession& session = *booted.game.session;
  // Reads the descriptor below the stream, so bytes already buffered in `streams.in` would be
  // missed.
  LineReader reader(::fileno(streams.in));
  for (;;) {
    auto line = reader.next();
    if (!line) return std::unexpected(line.error());
    if (!*line) break;
    if ((*line)->overlong) {
      print_reply(
          error_reply("a request is at most " + std::to_string(kMostRequestBytes) + " bytes long"),
          streams.out);
      continue;
    }
    if (auto reply = answer_line(session, (*line)->text)) print_reply(*reply, streams.out);
  }
  return write_end_pictures(session, options);
}

}  // namespace qel_headless
