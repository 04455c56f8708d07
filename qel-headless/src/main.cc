// qel-headless's entry: the command line parsed, the run, and the lines it ends with.
#include <cstdio>

#include "qel_disc/identify.h"
#include "qel_headless/run.h"

namespace qel_headless {

int main(std::span<const std::string> arguments, Streams streams) {
  auto parsed = parse_command_line(arguments);
  if (const Exit* exit = std::get_if<Exit>(&parsed)) {
    std::fputs(exit->out.c_str(), streams.out);
    std::fputs(exit->err.c_str(), streams.err);
    return exit->code;
  }
  const auto ran = run(std::get<Options>(parsed), streams);
  std::fflush(streams.out);
  if (!ran) {
    std::fprintf(streams.err, "error: %s\n", ran.error().c_str());
    // A build without disc values refuses every disc: say why, and where to read on.
    const auto notice = qel_disc::identify::missing_values_notice();
    if (ran.error() == qel_disc::identify::kUnknownDisc && notice) {
      std::fprintf(streams.err, "%s\n", notice->c_str());
    }
    return 1;
  }
  return 0;
}

}  // namespace qel_headless
