#pragma once

// A stand-in for the achievements service: an HTTP/1.1 server on 127.0.0.1 with a port of its
// own, on its own thread. It records every request and answers from a script: POST
// /dorequest.php by the form member "r", any other request by its path. It takes a bounded
// number of requests and stops by itself when its time is up.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "qel_testkit/patience.h"

namespace qel_testkit {

class LoopbackService {
 public:
  struct Answer {
    // How the body's end is told: by Content-Length, by chunks, or by closing the connection.
    enum class Framing : std::uint8_t { kLength, kChunked, kClose };

    int status = 200;
    std::string body;
    std::string content_type = "application/json";
    Framing framing = Framing::kLength;
    // Time before the answer goes out; the wait ends early when the client hangs up.
    std::chrono::milliseconds delay{0};
    // The answer waits for release() (or the client's hang-up) before it goes out.
    bool held = false;
    // The connection closes after this many bytes of the body.
    std::optional<std::size_t> cut_after;
  };

  struct Request {
    std::string method;
    std::string target;                                        // path and query
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    std::string body;
    // Every arrival and every finished answer takes the next number; 0: not answered.
    std::uint64_t arrived = 0;
    std::uint64_t answered = 0;

    std::string path() const;
    // The first header of that name (any case), or none.
    std::optional<std::string> header(std::string_view name) const;
    // A member of the urlencoded body, decoded, or none.
    std::optional<std::string> form(std::string_view member) const;
  };

  struct Limits {
    std::size_t requests = 4096;
    std::chrono::seconds lifetime{120};
  };

  LoopbackService();
  explicit LoopbackService(Limits limits);
  ~LoopbackService();
  LoopbackService(const LoopbackService&) = delete;
  LoopbackService& operator=(const LoopbackService&) = delete;

  // Scripts; an unscripted request is answered 404.
  void answer_r(std::string r, Answer answer);
  void answer_path(std::string path, Answer answer);
  // Lets every held answer go out, and those held later.
  void release();

  // "http://127.0.0.1:PORT".
  std::string host() const;
  std::vector<Request> requests() const;
  // Waits (at most the bound) until count requests have arrived, or count have finished
  // (answered, or left when the client hung up); false if that did not happen.
  bool wait_for_arrivals(std::size_t count, std::chrono::milliseconds bound = kWaitBound) const;
  bool wait_for_finished(std::size_t count, std::chrono::milliseconds bound = kWaitBound) const;

  static constexpr std::chrono::milliseconds kWaitBound = kPatience;

 private:
  struct Connection;
  void serve();
  void take_requests(Connection& connection);
  void start_answer(Connection& connection);
  void finish(Connection& connection, bool answered);
  Answer script_for(const Request& request) const;
  bool wait_until(std::chrono::milliseconds bound, bool arrivals, std::size_t count) const;

  Limits limits_;
  int listener_ = -1;
  int wake_ = -1;
  std::uint16_t port_ = 0;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::map<std::string, Answer> by_r_;
  std::map<std::string, Answer> by_path_;
  std::vector<Request> requests_;
  std::size_t finished_ = 0;
  std::uint64_t events_ = 0;
  bool released_ = false;
  bool stopped_ = false;

  std::thread thread_;
};

}  // namespace qel_testkit
