// The dispatch map source as the host tests read it, with the generated stub codes and digest
// table indexes: the tests' own reading of the map, independent of the generator.
#pragma once

#include <cstdint>
#include <expected>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace qel_dispatch_test {

struct Dispatcher {
  int number = 0;
  std::string c_name;
  int arguments = 0;
  bool gives_result = false;
  bool byte_first = false;  // the first argument reaches routines as its low byte
};

struct Routine {
  std::string name;
  bool returns = false;
  std::vector<std::string> params;
  bool signed8 = false;
  bool thunk = false;
  std::uint32_t code = 0;  // stub code
};

// An argument of a call: one of the call's arguments (index) or a constant.
struct Argument {
  int index = -1;
  std::uint32_t constant = 0;
};

struct Candidate {
  enum class Action { Call, Answer, AnswerFirst, Return, Open, HandBack };
  std::uint32_t length = 0;  // 0: unconditional
  std::string overlay;       // whose code the check expects
  std::string group;
  Action action = Action::Return;
  std::string routine;
  std::vector<Argument> args;
  std::uint32_t answer = 0;  // for HandBack, the work's number
};

struct Row {
  std::uint32_t address = 0;
  std::set<int> dispatchers;
  std::vector<Candidate> candidates;
};

struct DispatchMap {
  std::map<int, Dispatcher> dispatchers;
  std::map<std::string, Routine> routines;
  std::map<std::string, std::vector<std::uint8_t>> known;
  std::vector<Row> rows;
  std::map<std::string, std::uint32_t> groups;  // digest table index
  std::vector<std::string> stub_names;

  std::vector<const Row*> rows_of(int dispatcher) const;
  const Row* find(int dispatcher, std::uint32_t address) const;
};

std::expected<DispatchMap, std::string> read_dispatch_map(const std::string& map_path,
                                                          const std::string& stub_names_path,
                                                          const std::string& groups_path);

std::uint64_t fnv1a64(const std::uint8_t* bytes, std::size_t count);

}  // namespace qel_dispatch_test
