/*
 * Parses three text files into one DispatchMap and plants code bytes with their digests in a
 * module's memory. The map file comes first, because the stub names file then fills in the codes
 * of routines the map has declared; the digest groups come last. Each line loses its comment and
 * is cut into words, and a row line is cut again at "else" into candidates, kept in the order
 * written. A line of the wrong shape ends the reading with an error that quotes it.
 */
#include "dispatch_map_reader.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

namespace qel_dispatch_test {
namespace {

// Without a '#', find gives npos and substr keeps the whole line. A blank or comment-only line
// gives no words.
std::vector<std::string> words_of(const std::string& line) {
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Empty text gives no parts and a trailing separator adds none, but "a,,b" gives an empty middle
// part.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string p; std::getline(in, p, sep);) parts.push_back(p);
  return parts;
}

// Base 0 lets the prefix choose: "0x10" is 16, "010" is 8 and "10" is 10. Text that does not start
// with a number throws.
std::uint32_t number(const std::string& text) {
  return static_cast<std::uint32_t>(std::stoul(text, nullptr, 0));
}

std::expected<Candidate, std::string> candidate(const std::vector<std::string>& w) {
  Candidate c;
  std::size_t i = 0;
  if (!w.empty() && w[0] == "check") {
    if (w.size() < 4) return std::unexpected("incomplete check");
    c.length = number(w[1]);
    c.overlay = w[2];
    c.group = w[3];
    i = 4;
  }
  // An empty alternative, such as one after a trailing "else", also ends here.
  if (i >= w.size()) return std::unexpected("candidate without action");
  const std::string& act = w[i];
  if (act == "call" && w.size() == i + 3) {
    c.action = Candidate::Action::Call;
    c.routine = w[i + 1];
    if (w[i + 2] != "-") {
      for (const auto& a : split(w[i + 2], ',')) {
        const auto pos = std::string("abc").find(a);
        // The letters a, b and c become indexes 0, 1 and 2; anything else is a constant with index
        // -1. The length test matters because find would also accept "ab" or an empty part.
        c.args.push_back(a.size() == 1 && pos != std::string::npos
                             ? Argument{static_cast<int>(pos), 0}
                             : Argument{-1, number(a)});
      }
    }
  } else if (act == "answer" && w.size() == i + 2) {
    c.action = w[i + 1] == "a" ? Candidate::Action::AnswerFirst : Candidate::Action::Answer;
    if (w[i + 1] != "a") c.answer = number(w[i + 1]);
  } else if (act == "return" && w.size() == i + 1) {
    c.action = Candidate::Action::Return;
  } else if (act == "back" && w.size() == i + 2) {
    c.action = Candidate::Action::HandBack;
    c.answer = number(w[i + 1]);
  } else if (act == "open" && w.size() == i + 1) {
    c.action = Candidate::Action::Open;
  } else {
    return std::unexpected("bad action " + act);
  }
  return c;
}

}  // namespace

// The pointers lead into `rows`, so they hold only while the map lives and its rows are not
// changed.
std::vector<const Row*> DispatchMap::rows_of(int dispatcher) const {
  std::vector<const Row*> out;
  for (const auto& r : rows) {
    if (r.dispatchers.count(dispatcher)) out.push_back(&r);
  }
  return out;
}

const Row* DispatchMap::find(int dispatcher, std::uint32_t address) const {
  for (const auto& r : rows) {
    if (r.address == address && r.dispatchers.count(dispatcher)) return &r;
  }
  return nullptr;
}

void place_known_code(std::uint8_t* memory, std::uint32_t address,
                      std::span<const std::uint8_t> code, std::uint32_t group) {
  std::memcpy(memory + address, code.data(), code.size());
  const auto entry = known_digest_entry(fnv1a64(code.data(), code.size()));
  // Twelve bytes are copied, so the last four of the 16-byte entry stay as they were.
  std::memcpy(memory + digest_entry(group), entry.data(), entry.size());
}

std::vector<std::uint8_t> code_of_address(std::uint32_t address, std::uint32_t length) {
  std::vector<std::uint8_t> code(length);
  // Address 0x80071A50 gives 50 1B 05 83 54 and so on: its bytes from the lowest up, repeated
  // every four, each XORed with its position.
  for (std::uint32_t k = 0; k < length; ++k)
    code[k] = static_cast<std::uint8_t>(address >> (k % 4 * 8) ^ k);
  return code;
}

std::expected<DispatchMap, std::string> read_dispatch_map(const std::string& map_path,
                                                          const std::string& stub_names_path,
                                                          const std::string& groups_path) {
  DispatchMap m;
  std::ifstream in(map_path);
  if (!in) return std::unexpected("cannot read " + map_path);
  for (std::string line; std::getline(in, line);) {
    const auto w = words_of(line);
    if (w.empty()) continue;
    if (w[0] == "dispatcher" && w.size() == 7) {
      Dispatcher d{std::stoi(w[1]), w[3], std::stoi(w[4]), w[5] == "yes", w[6] == "byte"};
      m.dispatchers[d.number] = d;
    } else if (w[0] == "routine" && w.size() >= 4) {
      Routine r{w[1], w[2] == "u32", {}, false, false, 0};
      if (w[3] != "-") r.params = split(w[3], ',');
      for (std::size_t i = 4; i < w.size(); ++i) {
        // The flags may come in any order, and other words are passed over.
        r.signed8 |= w[i] == "signed8";
        r.thunk |= w[i] == "thunk";
      }
      m.routines[r.name] = r;
    } else if (w[0] == "known" && w.size() >= 2) {
      auto& bytes = m.known[w[1]];
      for (std::size_t i = 2; i < w.size(); ++i) {
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(w[i], nullptr, 16)));
      }
    } else if (w[0] == "row" && w.size() >= 4) {
      Row row{number(w[1]), {}, {}};
      for (const auto& d : split(w[2], ',')) row.dispatchers.insert(std::stoi(d));
      std::vector<std::string> current;
      // The loop runs one step past the last word so that the final candidate, which no "else"
      // follows, is stored too. The size test must come first, since w[i] does not exist on that
      // step.
      for (std::size_t i = 3; i <= w.size(); ++i) {
        if (i == w.size() || w[i] == "else") {
          auto c = candidate(current);
          if (!c) return std::unexpected(c.error() + " in: " + line);
          row.candidates.push_back(*c);
          current.clear();
        } else {
          current.push_back(w[i]);
        }
      }
      m.rows.push_back(std::move(row));
    } else {
      return std::unexpected("unreadable line: " + line);
    }
  }
  std::ifstream stubs(stub_names_path);
  if (!stubs) return std::unexpected("cannot read " + stub_names_path);
  for (std::string line; std::getline(stubs, line);) {
    const auto w = words_of(line);
    // Codes must count up from 0 without gaps, because stub_names is indexed by code. Unlike in
    // the map file, a blank line is an error here.
    if (w.size() != 2 || number(w[0]) != m.stub_names.size()) {
      return std::unexpected("bad stub names line: " + line);
    }
    m.stub_names.push_back(w[1]);
    // A name the map does not declare still takes its place in the list, or later codes would
    // shift.
    if (auto it = m.routines.find(w[1]); it != m.routines.end()) {
      it->second.code = number(w[0]);
    }
  }
  std::ifstream groups(groups_path);
  if (!groups) return std::unexpected("cannot read " + groups_path);
  for (std::string line; std::getline(groups, line);) {
    const auto w = words_of(line);
    if (w.size() != 3) return std::unexpected("bad digest group line: " + line);
    m.groups[w[1]] = number(w[0]);
  }
  return m;
}

}  // namespace qel_dispatch_test
