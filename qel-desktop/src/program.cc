// qel-desktop: the game in a window. It knows the discs of the table the build was given (none
// without one).
#include <string>
#include <vector>

#include "qel_desktop/host.h"
#include "qel_disc/known_discs.h"

int main(int argc, char** argv) {
  qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return qel_desktop::main(arguments);
}
