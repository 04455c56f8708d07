// The test build of qel-headless: the shipped program, with the digests of the test kit's
// synthetic disc as its known-disc table, so that it runs on that disc.
#include <string>
#include <vector>

#include "digests.h"
#include "qel_disc/identify.h"
#include "qel_headless/run.h"

int main(int argc, char** argv) {
  namespace synthetic = qel_testkit::disc::synthetic;
  qel_disc::identify::KnownTable table;
  table.discs[0] = {.executable_sha256 = synthetic::kExecutableSha256,
                    .track_sha1 = synthetic::kTrackSha1,
                    .chd_raw_sha1 = synthetic::kChdRawSha1,
                    .track_sectors = synthetic::kTrackSectors};
  qel_disc::identify::set_known_table(table);
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return qel_headless::main(arguments);
}
