// Writes seed inputs for the command layer's fuzzer into a folder: each command the layer lists,
// bare, then a few lines with arguments, one command a line.
#include <filesystem>
#include <fstream>
#include <string>

#include "qel_core/commands/commands.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  for (const std::string_view name : qel_core::control::kValidCommands) {
    std::ofstream(out / std::string(name)) << R"({"cmd":")" << name << "\"}\n";
  }
  constexpr std::string_view kWithArguments[] = {
      R"({"cmd":"frames","count":2})",
      R"({"cmd":"pad","port":0,"buttons":["Cross","Up"]})",
      R"({"cmd":"read_memory","address":2147483648,"length":16})",
      R"({"cmd":"write_memory","address":2147483648,"hex":"00ff"})",
      R"({"cmd":"inspect","path":"g_count"})",
      R"({"cmd":"snapshot"})",
      R"({"cmd":"rewind_configure","interval_frames":1,"history_frames":4})",
      R"({"cmd":"status"})",
  };
  std::ofstream lines(out / "with-arguments");
  for (const std::string_view line : kWithArguments) lines << line << '\n';
  return 0;
}
