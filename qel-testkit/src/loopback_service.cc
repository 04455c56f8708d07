/*
 * Runs a small HTTP server on the loopback address, in one thread, and answers requests from
 * scripts that a test has registered. A connection's input is parsed into a request, matched to a
 * script, held back for its delay or until release, and then written out; the next request on that
 * connection is taken only afterwards. The scripts, recorded requests and counters are shared with
 * the test under mutex_, while connections belong to the thread alone. An eventfd wakes the
 * thread's poll for release and shutdown, and changed_ wakes tests that wait for arrivals or
 * finished requests.
 */
#include "qel_testkit/loopback_service.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

namespace qel_testkit {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kHeaderLimit = 65'536;
constexpr std::size_t kBodyLimit = 16'777'216;
constexpr std::size_t kChunk = 65'536;

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns + into a space and %XX into a byte. An escape that is cut short or not hexadecimal stays
// as it is: a%2Bb+c%zz becomes a+b c%zz.
std::string form_decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); i++) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
               hex_digit(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string_view reason(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 404:
      return "Not Found";
    case 413:
      return "Content Too Large";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// The bytes on the wire, and whether the connection closes after them.
std::pair<std::string, bool> rendered(const LoopbackService::Answer& answer) {
  using Framing = LoopbackService::Answer::Framing;
  std::string head = "HTTP/1.1 " + std::to_string(answer.status) + " " +
                     std::string(reason(answer.status)) + "\r\n";
  head += "Content-Type: " + answer.content_type + "\r\n";
  std::string body;
  switch (answer.framing) {
    case Framing::kLength:
      head += "Content-Length: " + std::to_string(answer.body.size()) + "\r\n";
      body = answer.body;
      break;
    case Framing::kChunked:
      head += "Transfer-Encoding: chunked\r\n";
      // A body of 70,000 bytes goes out as chunks of 10000 and 1170 in hexadecimal. An empty body
      // skips the loop and sends just the final zero chunk.
      for (std::size_t at = 0; at < answer.body.size(); at += kChunk) {
        const std::size_t length = std::min(kChunk, answer.body.size() - at);
        char size[32];
        std::snprintf(size, sizeof size, "%zx\r\n", length);
        body.append(size).append(answer.body, at, length).append("\r\n");
      }
      body += "0\r\n\r\n";
      break;
    case Framing::kClose:
      head += "Connection: close\r\n";
      body = answer.body;
      break;
  }
  head += "\r\n";
  bool close = answer.framing == Framing::kClose;
  // The cut counts bytes of the framed body, chunk sizes included, while the head still announces
  // the full length. Closing is what lets the client notice that the rest will not come.
  if (answer.cut_after && *answer.cut_after < body.size()) {
    body.resize(*answer.cut_after);
    close = true;
  }
  return {head + body, close};
}

LoopbackService::Answer refusal(int status) {
  return {.status = status, .body = std::string(reason(status)), .content_type = "text/plain"};
}

}  // namespace

// One client, used only by the serving thread. It is idle while current is empty and writing is
// false, waits for its script's time once current is set, and sends while writing is true. A
// refusal sets writing without current. The destructor closes the socket, so dropping the object
// ends the connection.
struct LoopbackService::Connection {
  int fd = -1;
  std::string in;
  std::string out;
  std::size_t written = 0;
  bool writing = false;
  bool close_after = false;
  bool gone = false;
  std::optional<std::size_t> current;  // the request being answered
  Answer answer;
  Clock::time_point answer_at;

  ~Connection() {
    if (fd >= 0) ::close(fd);
  }
};

std::string LoopbackService::Request::path() const { return target.substr(0, target.find('?')); }

// Names were lowercased when the request was parsed, so only the wanted name needs it here. The
// first of several equal headers wins.
std::optional<std::string> LoopbackService::Request::header(std::string_view name) const {
  const std::string wanted = lower(name);
  for (const auto& [key, value] : headers) {
    if (key == wanted) return value;
  }
  return std::nullopt;
}

// Returns the first match. In a=1&b the member b is present with an empty value, while c gives
// nullopt.
std::optional<std::string> LoopbackService::Request::form(std::string_view member) const {
  std::string_view rest = body;
  while (!rest.empty()) {
    // Taking the smaller value turns a missing separator into the end of the text, which also lets
    // the last pair finish the loop.
    const std::size_t end = std::min(rest.find('&'), rest.size());
    const std::string_view pair = rest.substr(0, end);
    const std::size_t equals = std::min(pair.find('='), pair.size());
    if (form_decoded(pair.substr(0, equals)) == member) {
      return form_decoded(equals < pair.size() ? pair.substr(equals + 1) : std::string_view());
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
  }
  return std::nullopt;
}

LoopbackService::LoopbackService() : LoopbackService(Limits{}) {}

// If any socket call fails, the object is left stopped and without a thread, so waits return at
// once instead of running to their bound.
LoopbackService::LoopbackService(Limits limits) : limits_(limits) {
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname then reads back which one it was.
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (listener_ < 0 || wake_ < 0 ||
      ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 16) != 0 ||
      ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    stopped_ = true;
    return;
  }
  port_ = ntohs(address.sin_port);
  // Started last, because the thread uses the descriptors set up above.
  thread_ = std::thread([this] { serve(); });
}

// The flag is set before the wake-up, so the woken thread sees it. The descriptors are closed only
// after the join, since the thread polls them until it ends.
LoopbackService::~LoopbackService() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  const std::uint64_t one = 1;
  if (wake_ >= 0) (void)!::write(wake_, &one, sizeof one);
  if (thread_.joinable()) thread_.join();
  if (listener_ >= 0) ::close(listener_);
  if (wake_ >= 0) ::close(wake_);
}

// The script is copied when a request arrives, so replacing it affects later requests and not one
// already waiting.
void LoopbackService::answer_r(std::string r, Answer answer) {
  std::lock_guard lock(mutex_);
  by_r_[std::move(r)] = std::move(answer);
}

void LoopbackService::answer_path(std::string path, Answer answer) {
  std::lock_guard lock(mutex_);
  by_path_[std::move(path)] = std::move(answer);
}

// Lets every held answer go, now and from here on, as the flag is not reset. A script's delay
// still applies, counted from the arrival.
void LoopbackService::release() {
  {
    std::lock_guard lock(mutex_);
    released_ = true;
  }
  const std::uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
}

std::string LoopbackService::host() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::vector<LoopbackService::Request> LoopbackService::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

// Waits for recorded requests or for finished ones, depending on arrivals. A stopped service ends
// the wait early, so the count is checked once more for the result.
bool LoopbackService::wait_until(std::chrono::milliseconds bound, bool arrivals,
                                 std::size_t count) const {
  std::unique_lock lock(mutex_);
  const auto reached = [&] { return (arrivals ? requests_.size() : finished_) >= count; };
  changed_.wait_for(lock, bound, [&] { return reached() || stopped_; });
  return reached();
}

bool LoopbackService::wait_for_arrivals(std::size_t count, std::chrono::milliseconds bound) const {
  return wait_until(bound, true, count);
}

bool LoopbackService::wait_for_finished(std::size_t count, std::chrono::milliseconds bound) const {
  return wait_until(bound, false, count);
}

// A POST to /dorequest.php is matched by its r member alone: an unknown or missing r gives the 404
// and does not fall back to a script for that path.
LoopbackService::Answer LoopbackService::script_for(const Request& request) const {
  std::lock_guard lock(mutex_);
  const std::string path = request.path();
  if (request.method == "POST" && path == "/dorequest.php") {
    if (auto r = request.form("r")) {
      if (auto found = by_r_.find(*r); found != by_r_.end()) return found->second;
    }
  } else if (auto found = by_path_.find(path); found != by_path_.end()) {
    return found->second;
  }
  return {.status = 404,
          .body = R"({"Success":false,"Error":"nothing scripted for this request"})"};
}

// Closes the record of the current request and wakes the waiters. Without a current request it
// does nothing, so refusals are not counted and a second call is harmless. A request whose client
// left is finished but gets no answered mark.
void LoopbackService::finish(Connection& connection, bool answered) {
  if (!connection.current) return;
  {
    std::lock_guard lock(mutex_);
    // Arrivals and answers draw on the same counter, so their numbers show the order in which they
    // happened.
    if (answered) requests_[*connection.current].answered = ++events_;
    finished_++;
  }
  changed_.notify_all();
  connection.current.reset();
}

void LoopbackService::start_answer(Connection& connection) {
  auto [bytes, close] = rendered(connection.answer);
  connection.out = std::move(bytes);
  connection.written = 0;
  connection.writing = true;
  connection.close_after = close;
}

// Takes the next whole request from the connection's input, if one has arrived.
void LoopbackService::take_requests(Connection& connection) {
  // Sets close_after after start_answer, which would otherwise overwrite it. The connection has to
  // close because the unread input can no longer be split into requests reliably.
  const auto refuse = [&](int status) {
    connection.answer = refusal(status);
    start_answer(connection);
    connection.close_after = true;
  };
  const std::size_t end = connection.in.find("\r\n\r\n");
  if (end == std::string::npos) {
    if (connection.in.size() > kHeaderLimit) refuse(431);
    return;
  }
  Request request;
  std::string_view head(connection.in.data(), end);
  std::size_t line_end = std::min(head.find("\r\n"), head.size());
  const std::string_view line = head.substr(0, line_end);
  const std::size_t space = line.find(' ');
  // Without a first space the search starts at the end of the line and finds nothing, so both
  // cases end in the 400 below.
  const std::size_t second =
      line.find(' ', space == std::string_view::npos ? line.size() : space + 1);
  if (space == std::string_view::npos || second == std::string_view::npos) return refuse(400);
  request.method = line.substr(0, space);
  request.target = line.substr(space + 1, second - space - 1);
  std::size_t length = 0;
  while (line_end < head.size()) {
    // line_end rests on the line break before the next field, hence the steps of two. The last
    // field has no break inside head and runs to its end.
    const std::size_t next = std::min(head.find("\r\n", line_end + 2), head.size());
    const std::string_view field = head.substr(line_end + 2, next - line_end - 2);
    line_end = next;
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) return refuse(400);
    std::string name = lower(field.substr(0, colon));
    std::string value(trimmed(field.substr(colon + 1)));
    if (name == "transfer-encoding") return refuse(501);
    if (name == "content-length") {
      length = std::strtoull(value.c_str(), nullptr, 10);
      if (length > kBodyLimit) return refuse(413);
    }
    request.headers.emplace_back(std::move(name), std::move(value));
  }
  const std::size_t body_at = end + 4;
  // The input is left untouched, so the same head is parsed again once more bytes have come in.
  if (connection.in.size() < body_at + length) return;
  request.body = connection.in.substr(body_at, length);
  // Removes just this request; bytes of a following one stay for the next call.
  connection.in.erase(0, body_at + length);

  {
    std::lock_guard lock(mutex_);
    if (requests_.size() >= limits_.requests) {
      // Called with mutex_ held, which works because refuse and start_answer do not lock it. The
      // request is dropped without being recorded.
      refuse(503);
      return;
    }
    request.arrived = ++events_;
    requests_.push_back(request);
    connection.current = requests_.size() - 1;
  }
  changed_.notify_all();
  // script_for locks mutex_ itself, so the block above has to end first.
  connection.answer = script_for(request);
  connection.answer_at = Clock::now() + connection.answer.delay;
}

// Each round starts the answers that are due, polls, accepts, reads, writes, parses and then drops
// finished connections. It ends on shutdown, on a failing poll or when the lifetime runs out.
void LoopbackService::serve() {
  const auto deadline = Clock::now() + limits_.lifetime;
  std::vector<std::unique_ptr<Connection>> connections;
  std::vector<pollfd> polled;
  for (;;) {
    const auto now = Clock::now();
    if (now >= deadline) break;
    bool released;
    {
      std::lock_guard lock(mutex_);
      if (stopped_) break;
      released = released_;
    }
    auto wake_at = deadline;
    for (auto& connection : connections) {
      if (!connection->current || connection->writing) continue;
      // A held answer sets no wake-up time; release interrupts the poll instead.
      if (connection->answer.held && !released) continue;
      if (connection->answer_at <= now) {
        start_answer(*connection);
      } else {
        wake_at = std::min(wake_at, connection->answer_at);
      }
    }

    polled.assign({{wake_, POLLIN, 0}, {listener_, POLLIN, 0}});
    for (auto& connection : connections) {
      // POLLIN is always asked for, so a client that hangs up while waiting is noticed. POLLOUT is
      // asked for only with bytes to send, as an idle socket is nearly always writable and would
      // keep the loop spinning.
      const short events = static_cast<short>(POLLIN | (connection->writing ? POLLOUT : 0));
      polled.push_back({connection->fd, events, 0});
    }
    // Rounded up, because 0.4 ms cut down to 0 would make poll return at once, again and again,
    // until the answer was due.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(wake_at - now);
    if (::poll(polled.data(), polled.size(), static_cast<int>(wait.count())) < 0 &&
        errno != EINTR) {
      break;
    }
    if (polled[0].revents & POLLIN) {
      // Reading resets the eventfd counter; otherwise it would stay readable and every later poll
      // would return immediately.
      std::uint64_t count;
      (void)!::read(wake_, &count, sizeof count);
    }
    if (polled[1].revents & POLLIN) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd >= 0) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connections.push_back(std::move(connection));
      }
    }
    // Entry i + 2 belongs to connection i, after the wake and listener entries. The bound leaves
    // out a connection accepted just now, which has no entry until the next round.
    for (std::size_t i = 0; i + 2 < polled.size(); i++) {
      Connection& connection = *connections[i];
      if (polled[i + 2].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[65'536];
        for (;;) {
          const ssize_t got = ::recv(connection.fd, buffer, sizeof buffer, 0);
          if (got > 0) {
            connection.in.append(buffer, static_cast<std::size_t>(got));
            if (connection.in.size() > kHeaderLimit + kBodyLimit) connection.gone = true;
            continue;
          }
          if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            connection.gone = true;
          }
          if (got == 0 || errno != EINTR) break;
        }
      }
      // Sends until the socket would block; written then marks where the next round continues.
      while (!connection.gone && connection.writing) {
        const ssize_t sent = ::send(connection.fd, connection.out.data() + connection.written,
                                    connection.out.size() - connection.written, MSG_NOSIGNAL);
        if (sent < 0) {
          if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) connection.gone = true;
          if (errno != EINTR) break;
          continue;
        }
        connection.written += static_cast<std::size_t>(sent);
        if (connection.written < connection.out.size()) continue;
        connection.writing = false;
        connection.out.clear();
        // This clears current, so the call with false in the clean-up below leaves an answered
        // request alone.
        finish(connection, true);
        if (connection.close_after) connection.gone = true;
      }
      // Runs in the same round as a completed answer, so a request that was already buffered does
      // not have to wait for new input.
      if (!connection.gone && !connection.current && !connection.writing) {
        take_requests(connection);
      }
    }
    std::erase_if(connections, [&](const std::unique_ptr<Connection>& connection) {
      if (connection->gone) finish(*connection, false);
      return connection->gone;
    });
  }
  // Requests still open count as finished, without an answered mark, so a test waiting for them is
  // not left hanging.
  for (auto& connection : connections) finish(*connection, false);
  connections.clear();
  // Later clients are refused rather than left waiting.
  ::close(listener_);
  // Keeps the destructor from closing the same descriptor number again.
  listener_ = -1;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
  }
  changed_.notify_all();
}

}  // namespace qel_testkit
