#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "qel_testkit/disc/cue_writer.h"

namespace qel_testkit::disc {
namespace {

std::string quoted(const std::filesystem::path& path) {
  std::string out = "'";
  for (char c : path.string()) {
    if (c == '\'') {
      out += "'\\''";
    } else {
      out += c;
    }
  }
  return out + "'";
}

}  // namespace

bool chdman_available() { return std::system("command -v chdman >/dev/null 2>&1") == 0; }

std::optional<std::string> chdman_createcd(const std::filesystem::path& cue,
                                           const std::filesystem::path& chd,
                                           const std::string& codecs) {
  const std::filesystem::path log = chd.string() + ".log";
  std::string command = "chdman createcd -f -i " + quoted(cue) + " -o " + quoted(chd);
  if (!codecs.empty()) command += " -c " + codecs;
  command += " >" + quoted(log) + " 2>&1";
  if (std::system(command.c_str()) == 0) return std::nullopt;
  std::ifstream in(log);
  std::stringstream text;
  text << in.rdbuf();
  return "chdman failed: " + text.str();
}

}  // namespace qel_testkit::disc
