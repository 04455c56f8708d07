// qel-hrtf-convert INPUT.sofa OUTPUT.cc: writes the built-in head-related container as a C++
// byte array; on any refusal it prints why, writes nothing and fails, which fails the build.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "convert.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: qel-hrtf-convert INPUT.sofa OUTPUT.cc\n", stderr);
    return 2;
  }
  const std::string input = argv[1];
  const std::filesystem::path output = argv[2];
  const auto bytes = qel_hrtf::convert(input);
  if (!bytes) {
    std::fprintf(stderr, "qel-hrtf-convert: %s\n", bytes.error().c_str());
    return 1;
  }
  // Written beside the target and renamed, so a failed run never leaves a stale output that the
  // build would take as current.
  const std::filesystem::path partial = output.string() + ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file << qel_hrtf::byte_array_source(*bytes, input);
    if (!file.flush()) {
      std::fprintf(stderr, "qel-hrtf-convert: cannot write %s\n", partial.c_str());
      return 1;
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, output, error);
  if (error) {
    std::fprintf(stderr, "qel-hrtf-convert: cannot write %s: %s\n", output.c_str(),
                 error.message().c_str());
    return 1;
  }
  return 0;
}
