// qel-desktop-test: the program with the known-disc table its build links (the synthetic disc's),
// whose headset play takes its time from the headset's predicted display times, so that a run
// through the test runtime plays the same console frames however busy the machine.
#include <string>
#include <vector>

#include "qel_desktop/host.h"
#include "qel_disc/known_discs.h"

int main(int argc, char** argv) {
  qel_disc::identify::set_known_table(qel_disc::identify::built_in_known_table());
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return qel_desktop::main(arguments, qel_desktop::HeadsetTime::DisplayTimes);
}
