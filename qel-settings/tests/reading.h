#pragma once

// Helpers of the settings suites: a value read from text as its one-line form or the message
// that refused it, and jq run over a text.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "qel_settings/form.h"
#include "qel_testkit/temp_dir.h"

namespace qel_settings::testing {

// The value of type T read from the text, as its diagnostic text; or the refusal's message.
template <class T>
std::string reading(std::string_view text) {
  auto document = json::parse(text);
  if (!document) return "not JSON: " + document.error().message();
  auto value = read<T>(document->root());
  return value ? diagnostic(*value) : value.error().message();
}

// What `jq ARGS` prints for the text, without its final line break; none when jq refuses it.
inline std::optional<std::string> jq(const std::string& args, const std::string& text) {
  const qel_testkit::TempDir dir;
  std::ofstream(dir / "in.json", std::ios::binary) << text;
  const std::string command = "jq " + args + " " + (dir / "in.json").string() + " > " +
                              (dir / "out.json").string() + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::stringstream out;
  out << std::ifstream(dir / "out.json", std::ios::binary).rdbuf();
  std::string printed = out.str();
  if (!printed.empty() && printed.back() == '\n') printed.pop_back();
  return printed;
}

}  // namespace qel_settings::testing
