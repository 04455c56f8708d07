#pragma once

// Fixtures of qel-headless's tests: the synthetic disc made known for the test module's game,
// streams captured in memory, files and outside tools (pngcheck, ffmpeg, ffprobe).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "known_disc.h"
#include "qel_headless/run.h"
#include "qel_testkit/files.h"
#include "qel_testkit/outside_tools.h"

namespace qel_headless::testing {

using qel_testkit::ffmpeg_rgba;
using qel_testkit::header_data_end;
using qel_testkit::lines_of;
using qel_testkit::png_chunks;
using qel_testkit::quoted;
using qel_testkit::Ran;
using qel_testkit::read_file;
using qel_testkit::read_text;
using qel_testkit::shell;
using qel_testkit::tool_available;

// Standard output and standard error as strings.
class Captured {
 public:
  Captured()
      : out_(open_memstream(&out_text_, &out_size_)),
        err_(open_memstream(&err_text_, &err_size_)) {}
  ~Captured() {
    std::fclose(out_);
    std::fclose(err_);
    std::free(out_text_);
    std::free(err_text_);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;

  Streams streams() const { return {out_, err_}; }
  std::string out() {
    std::fflush(out_);
    return std::string(out_text_, out_size_);
  }
  std::string err() {
    std::fflush(err_);
    return std::string(err_text_, err_size_);
  }

 private:
  char* out_text_ = nullptr;
  std::size_t out_size_ = 0;
  char* err_text_ = nullptr;
  std::size_t err_size_ = 0;
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace qel_headless::testing
