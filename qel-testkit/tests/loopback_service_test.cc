/*
 * Tests a scripted HTTP service over real loopback sockets. One test sends raw requests in turn to
 * a single service, compares the start of each answer, then reads back the requests the service
 * kept. The other gives the service no lifetime and expects its port to refuse. Both go through
 * `talk`, which opens a new connection each time.
 */
#include "qel_testkit/loopback_service.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace {

using qel_testkit::LoopbackService;

std::uint16_t port_of(const LoopbackService& service) {
  const std::string host = service.host();
  return static_cast<std::uint16_t>(std::stoi(host.substr(host.rfind(':') + 1)));
}

// Sends the bytes on a new connection and reads until the server closes, a whole answer with a
// Content-Length has come or 10 s have passed; "refused" when nobody listens.
std::string talk(const LoopbackService& service, const std::string& bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const timeval bound{.tv_sec = 10, .tv_usec = 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port_of(service));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return "refused";
  }
  ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  std::string got;
  char buffer[4096];
  for (;;) {
    const std::size_t head = got.find("\r\n\r\n");
    const std::size_t length_at = got.find("Content-Length: ");
    // The head's end is checked first, so the length's digits are all there when stoul reads them.
    // With the blank line at 60 and a length of 2, the answer is whole at 66 bytes.
    if (head != std::string::npos && length_at != std::string::npos &&
        got.size() >= head + 4 + std::stoul(got.substr(length_at + 16))) {
      break;
    }
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // 0 is the server's close, -1 an error or the timeout; what came before is still returned.
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return got;
}

std::string post(const std::string& body) {
  return "POST /dorequest.php HTTP/1.1\r\nHost: x\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST(LoopbackService, AnswersByScriptAndRefusesWhatItCannotTake) {
  struct Case {
    const char* name;
    std::string sent;
    std::string status_line;
  };
  // The order matters: the first three requests, the unscripted one included, use up the limit of
  // 3, so the last gets 503 though its r is scripted.
  const Case cases[] = {
      {"a scripted member r", post("u=me&r=log%20in+now"), "HTTP/1.1 201 "},
      {"a scripted path", "GET /Badge/1.png?x=1 HTTP/1.1\r\n\r\n", "HTTP/1.1 200 "},
      {"nothing scripted", post("r=other"), "HTTP/1.1 404 "},
      {"chunked requests are not taken",
       "POST /dorequest.php HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", "HTTP/1.1 501 "},
      {"a header past 64 KiB", "GET /" + std::string(70'000, 'a'), "HTTP/1.1 431 "},
      {"past the request limit", post("r=log in now"), "HTTP/1.1 503 "},
  };
  LoopbackService service({.requests = 3, .lifetime = std::chrono::seconds(60)});
  service.answer_r("log in now", {.status = 201, .body = "{}"});
  service.answer_path("/Badge/1.png", {.body = "png", .content_type = "image/png"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(talk(service, c.sent).starts_with(c.status_line));
  }
  const auto seen = service.requests();
  // The requests answered 501, 431 and 503 are not kept.
  ASSERT_EQ(seen.size(), 3u);
  // Both %20 and + were decoded to spaces.
  EXPECT_EQ(seen[0].form("r"), "log in now");
  EXPECT_EQ(seen[0].form("u"), "me");
  EXPECT_EQ(seen[0].form("p"), std::nullopt);
  EXPECT_EQ(seen[1].path(), "/Badge/1.png");
  EXPECT_LT(seen[0].arrived, seen[0].answered);
}

TEST(LoopbackService, StopsByItselfWhenItsTimeIsUp) {
  LoopbackService service({.lifetime = std::chrono::seconds(0)});
  EXPECT_FALSE(service.wait_for_arrivals(1));
  EXPECT_EQ(talk(service, post("r=ping")), "refused");
}

}  // namespace
