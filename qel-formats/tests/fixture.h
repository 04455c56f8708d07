#pragma once

// What the format tests share: a fresh folder, whole files and the outside tools that read back
// what was written (pngcheck, ffmpeg, ffprobe).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "qel_testkit/files.h"
#include "qel_testkit/outside_tools.h"
#include "qel_testkit/temp_dir.h"

namespace qel_formats::testing {

namespace fs = std::filesystem;
using qel_testkit::ffmpeg_rgba;
using qel_testkit::header_data_end;
using qel_testkit::png_chunks;
using qel_testkit::quoted;
using qel_testkit::Ran;
using qel_testkit::read_file;
using qel_testkit::shell;
using qel_testkit::TempDir;
using qel_testkit::tool_available;
using qel_testkit::write_file;

}  // namespace qel_formats::testing
