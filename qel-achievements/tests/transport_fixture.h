#pragma once

// What the suites over the request worker share: the worker's threads, a port where nothing
// listens, a direct way to the stand-in, and a TLS service whose certificate no authority signed.

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "qel_achievements/http.h"
#include "qel_testkit/temp_dir.h"
#include "qel_testkit/time_limit.h"

namespace qel_achievements::testing {

// Past the worker's own limit on an exchange, so that every exchange ends before it.
inline constexpr std::chrono::seconds kBound = qel_testkit::kPatience;
static_assert(kBound > http::kRequestLimit);

// The number of this process's threads that carry the worker's name.
inline int workers_alive() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    count += name == http::kThreadName;
  }
  return count;
}

// Waits until no worker thread is left; false when one outlives the bound.
inline bool workers_end() {
  const auto until = std::chrono::steady_clock::now() + kBound;
  while (workers_alive() > 0) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return true;
}

// A port on which nothing listens.
inline std::uint16_t closed_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// The stand-in is on this machine; a proxy from the environment would never reach it.
inline void bypass_proxies() {
  for (const char* name :
       {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
    ::unsetenv(name);
  }
}

// Starts a program found on the path with its standard input and output on the given files
// (-1: none), its errors dropped; its process id, or -1.
inline pid_t start_program(const std::vector<std::string>& arguments, int in, int out) {
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  for (const auto& [fd, to] : {std::pair{0, in}, std::pair{1, out}}) {
    if (to >= 0) {
      posix_spawn_file_actions_adddup2(&files, to, fd);
    } else {
      posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
  }
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawnp(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&files);
  return pid;
}

// An HTTP answer of status 200 with a JSON body, whole, for a service that only sends bytes.
inline std::string json_answer(const std::string& body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A TLS service on 127.0.0.1 alone whose certificate, made for 127.0.0.1 at the start, no
// authority signed: openssl's test server, which sends `answer` over the first connection whose
// handshake completes. It ends with this object or after a minute, whichever comes first.
class UnsignedTlsService {
 public:
  explicit UnsignedTlsService(const std::string& answer) {
    const std::string key = (folder_ / "key.pem").string(), cert = (folder_ / "cert.pem").string();
    // A P-256 key and a certificate for 127.0.0.1, valid a day, signed by itself.
    std::vector<std::string> request = {"timeout", "20", "openssl", "req", "-x509", "-nodes"};
    for (const char* a : {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-days", "1",
                          "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"}) {
      request.emplace_back(a);
    }
    request.insert(request.end(), {"-keyout", key, "-out", cert});
    const pid_t made = start_program(request, -1, -1);
    int status = 0;
    if (made < 0 || ::waitpid(made, &status, 0) != made || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
      return;
    }
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
      ::close(in[0]), ::close(in[1]);
      return;
    }
    port_ = closed_port();
    server_ = start_program({"timeout", "60", "openssl", "s_server", "-accept",
                             "127.0.0.1:" + std::to_string(port_), "-cert", cert, "-key", key},
                            in[0], out[1]);
    ::close(in[0]);
    ::close(out[1]);
    answer_ = in[1];
    output_ = out[0];
    // It says ACCEPT once it listens; only then is the answer waiting for it.
    if (server_ < 0 || !said("ACCEPT\n")) return;
    ready_ = ::write(answer_, answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
  }
  ~UnsignedTlsService() {
    if (answer_ >= 0) ::close(answer_);
    if (output_ >= 0) ::close(output_);
    if (server_ > 0) {
      ::kill(server_, SIGTERM);
      ::waitpid(server_, nullptr, 0);
    }
  }
  UnsignedTlsService(const UnsignedTlsService&) = delete;
  UnsignedTlsService& operator=(const UnsignedTlsService&) = delete;

  bool ready() const { return ready_; }
  std::string host() const { return "https://127.0.0.1:" + std::to_string(port_); }

 private:
  // Reads the server's output until `text` shows, for at most the bound.
  bool said(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + kBound;
    std::string seen;
    while (seen.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      pollfd p{output_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      char buffer[256];
      const ssize_t n = ::read(output_, buffer, sizeof buffer);
      if (n <= 0) return false;
      seen.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
  }

  qel_testkit::TempDir folder_;
  std::uint16_t port_ = 0;
  pid_t server_ = -1;
  int answer_ = -1, output_ = -1;
  bool ready_ = false;
};

}  // namespace qel_achievements::testing
