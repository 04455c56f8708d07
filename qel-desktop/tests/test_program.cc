// qel-desktop's test build: the program over the test module's game, knowing the discs that
// QEL_DESKTOP_TEST_DISCS names ("SHA256,SHA1,SECTORS" for disc 1, then ";" and disc 2's), its
// headset play timed by the headset's display times as qel-desktop-test's is.
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "qel_desktop/host.h"
#include "qel_desktop/options.h"
#include "qel_disc/identify.h"

namespace {

qel_disc::identify::KnownTable table_of(std::string_view text) {
  qel_disc::identify::KnownTable table;
  for (auto& disc : table.discs) {
    const std::size_t end = text.find(';');
    const std::string_view entry = text.substr(0, end);
    const std::size_t first = entry.find(','), second = entry.rfind(',');
    if (first != std::string_view::npos && second > first) {
      disc.executable_sha256 = std::string(entry.substr(0, first));
      disc.track_sha1 = std::string(entry.substr(first + 1, second - first - 1));
      disc.track_sectors =
          static_cast<std::uint32_t>(qel_desktop::number(entry.substr(second + 1)).value_or(0));
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return table;
}

}  // namespace

int main(int argc, char** argv) {
  const char* discs = std::getenv("QEL_DESKTOP_TEST_DISCS");
  qel_disc::identify::set_known_table(table_of(discs ? discs : ""));
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return qel_desktop::main(arguments, qel_desktop::HeadsetTime::DisplayTimes);
}
