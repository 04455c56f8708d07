#pragma once

// Runs a program of the test's own (hb-shape, rsvg-convert, compare) and returns what it
// printed on standard output and standard error.

#include <cstdio>
#include <memory>
#include <string>

namespace qel_toolkit {

inline std::string run_command(const std::string& command) {
  std::string output;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  if (!pipe) return output;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, n);
  return output;
}

}  // namespace qel_toolkit
