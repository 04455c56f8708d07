#pragma once

// jq run over a text, for the tests that set the JSON layer's output beside jq's.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qel_core::testing {

// jq's output for the text, without its final line break; the empty text when jq refused it.
inline std::string jq(const std::string& filter, const std::string& text) {
  char path[] = "/tmp/qel_json_jqXXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  close(fd);
  const std::string command = "jq " + filter + " " + path + " 2>/dev/null";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << text;
  }
  unlink(path);
  if (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace qel_core::testing
