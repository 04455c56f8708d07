// The command layer on standard input: the reading thread, its channel of lines, and the replies.
#include "qel_host/control.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "qel_core/text/locale/encode.h"

namespace qel_host {

namespace json = qel_core::json;

// Held by both the Control and the reading thread through a shared_ptr, so it outlives whichever
// goes first. The mutex guards all the fields below it.
struct Control::Shared {
  mutable std::mutex mutex;
  // Told of every line and of the reader's end.
  mutable std::condition_variable changed;
  std::deque<std::string> lines;
  bool connected = true;  // false once the Control is gone
  bool ended = false;     // the reader stopped

  // False when nobody receives any more.
  bool send(std::string line) {
    {
      std::lock_guard lock(mutex);
      if (!connected) return false;
      lines.push_back(std::move(line));
    }
    // Told after the lock is released, so a woken waiter can take the mutex at once.
    changed.notify_all();
    return true;
  }
  std::optional<std::string> take() {
    std::lock_guard lock(mutex);
    if (lines.empty()) return std::nullopt;
    std::string line = std::move(lines.front());
    lines.pop_front();
    return line;
  }
};

namespace {

// Reads lines until the end of input, a read error, a line that is not UTF-8 or too long, or a
// send nobody takes.
void read_lines(int fd, const std::shared_ptr<Control::Shared>& shared) {
  // Holds the unfinished line from one read to the next: after "ab\ncd" the line "ab" is sent and
  // "cd" waits here for its end.
  std::string pending;
  char chunk[65536];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    // A signal interrupted the read before any data came; this is not the end of input.
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    pending.append(chunk, static_cast<std::size_t>(got));
    std::size_t start = 0;
    bool stop = false;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = pending.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // On a stop `start` still points at the refused line, so it stays in `pending`. The check
      // after the loop does not let it through either: the text is still not UTF-8, or send
      // refuses again because `connected` never turns true once cleared.
      if (qel_core::locale::utf8_error(line) || !shared->send(std::move(line))) {
        stop = true;
        break;
      }
    }
    pending.erase(0, start);
    if (stop || pending.size() > kMostCommandLineBytes) break;
  }
  // A last line without its line feed still counts.
  if (!pending.empty() && pending.size() <= kMostCommandLineBytes &&
      !qel_core::locale::utf8_error(pending)) {
    if (pending.back() == '\r') pending.pop_back();
    shared->send(std::move(pending));
  }
  {
    // Set under the mutex, so that a waiter in wait_for cannot miss it between testing its
    // condition and going to sleep.
    std::lock_guard lock(shared->mutex);
    shared->ended = true;
  }
  shared->changed.notify_all();
}

// Writes one reply as one line. The stream stays locked from the write to the flush, so other
// threads' output through stdio cannot land inside it.
void write_reply(std::FILE* out, const json::Value& reply) {
  const std::string text = json::write_compact(reply) + "\n";
  ::flockfile(out);
  std::fwrite(text.data(), 1, text.size(), out);
  std::fflush(out);
  ::funlockfile(out);
}

bool white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

// One UTF-8 character at `at` of a text already checked; its code point and length.
std::pair<char32_t, std::size_t> character(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // The lead byte gives the length, and the mask keeps its payload bits. For E2 80 83 the length
  // is 3 and the mask 0x0F: 2, then 0x80, then 0x2003, which white_space accepts.
  const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length && at + i < text.size(); i++) {
    c = c << 6 | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  }
  return {c, length};
}

}  // namespace

bool blank(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto [c, length] = character(text, at);
    if (!white_space(c)) return false;
    at += length;
  }
  return true;
}

// Gives no reply for a blank line and an error reply for a line that is not JSON. `parsed` is only
// ever set here, before the handler runs, so over several lines it tells whether at least one was
// JSON, even if the handler refused it.
std::optional<json::Value> answer(std::string_view line, bool& parsed,
                                  const Control::Handler& handler) {
  if (blank(line)) return std::nullopt;
  auto value = json::parse_value(line);
  if (!value) return json::Value{{"error", "not JSON: " + value.error().message()}};
  parsed = true;
  return handler(*value);
}

Control Control::spawn() { return spawn_reading(STDIN_FILENO, stdout); }

Control Control::spawn_reading(int fd, std::FILE* replies) {
  auto shared = std::make_shared<Shared>();
  try {
    // Detached because a blocked read cannot be joined without input arriving. After the Control
    // is gone the thread ends at its next send, or with the input.
    std::thread(read_lines, fd, shared).detach();
  } catch (const std::system_error&) {
    std::fputs("qel-desktop: failed to spawn thread\n", stderr);
    std::exit(1);
  }
  return Control(std::move(shared), replies);
}

Control::~Control() {
  // A moved-from Control has no shared state left to disconnect.
  if (!shared_) return;
  std::lock_guard lock(shared_->mutex);
  shared_->connected = false;
  shared_->lines.clear();
}

void Control::poll(bool& active, const Handler& handler) {
  // take releases the lock before the handler runs, so the reader can add lines meanwhile; those
  // are handled in this same call.
  while (auto line = shared_->take()) {
    if (auto reply = answer(*line, active, handler)) write_reply(replies_, *reply);
  }
}

void Control::poll(const Handler& handler) {
  bool ignored = false;
  poll(ignored, handler);
}

std::size_t Control::waiting() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->lines.size();
}

// True once enough lines wait or the reader has ended, even with fewer lines than asked for; false
// only when the limit passes first.
bool Control::wait_for(std::size_t lines, std::chrono::milliseconds limit) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_for(
      lock, limit, [&] { return shared_->lines.size() >= lines || shared_->ended; });
}

bool Control::reader_ended() const {
  std::lock_guard lock(shared_->mutex);
  return shared_->ended;
}

}  // namespace qel_host
