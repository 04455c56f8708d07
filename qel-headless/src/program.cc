// qel-headless: the game without a window, for automation.
#include <string>
#include <vector>

#include "qel_headless/run.h"

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  return qel_headless::main(arguments);
}
