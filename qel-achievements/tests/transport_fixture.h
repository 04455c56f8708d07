#pragma once

// What the suites over the request worker share: the worker's threads, a port where nothing
// listens, and a direct way to the stand-in.

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "qel_achievements/http.h"

namespace qel_achievements::testing {

inline constexpr std::chrono::seconds kBound{20};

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

}  // namespace qel_achievements::testing
