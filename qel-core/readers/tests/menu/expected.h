#pragma once

// Expected JSON texts of the targets, written out from hand-worked numbers, and the check of
// the golden lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "qel_core/readers/menu.h"
#include "qel_testkit/game_memory/module_memory.h"

namespace qel_core::menu::testing {

// A whole number as a float's JSON text.
inline std::string f(double v) {
  std::string text = std::to_string(v);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text += '0';
  return text;
}

inline std::string rect(double x, double y, double w, double h) {
  return R"({"x":)" + f(x) + R"(,"y":)" + f(y) + R"(,"width":)" + f(w) + R"(,"height":)" + f(h) +
         "}";
}

// An entry with a rect and an optional select (the JSON name or null) and extra members.
inline std::string entry(const std::string& r, const std::string& select = "null",
                         const std::string& rest = "") {
  return R"({"rect":)" + r + R"(,"select":)" + select + rest + "}";
}

// Entries of the rects at every (x, y) of the rows and columns given, row by row.
inline std::vector<std::string> grid(const std::vector<double>& xs, const std::vector<double>& ys,
                                     double w, double h) {
  std::vector<std::string> out;
  for (double y : ys) {
    for (double x : xs) out.push_back(entry(rect(x, y, w, h)));
  }
  return out;
}

inline std::string targets(const std::string& kind, const std::vector<std::string>& entries,
                           const std::string& selected, const std::string& steps,
                           bool confirm = true) {
  std::string list;
  for (const auto& e : entries) list += (list.empty() ? "" : ",") + e;
  return R"({"kind":")" + kind + R"(","entries":[)" + list + R"(],"selected":)" + selected +
         R"(,"steps":)" + steps + R"(,"confirm":)" + (confirm ? "true" : "false") + "}";
}

inline std::string ring(int count, const std::string& next) {
  return R"({"kind":"ring","count":)" + std::to_string(count) + R"(,"next":")" + next + R"("})";
}
inline std::string grid_steps(int columns) {
  return R"({"kind":"grid","columns":)" + std::to_string(columns) + "}";
}
inline const std::string kDirect = R"({"kind":"direct"})";
inline const std::string kCompass = R"({"kind":"compass"})";

// Each golden line against the targets of the case of its name, in the context `context_of`
// gives for the case and its memory.
using Golden = std::vector<std::pair<std::string, std::string>>;
template <class Case, class ContextOf>
void expect_golden_lines(const std::vector<Case>& cases, const Golden& golden,
                         ContextOf context_of) {
  for (const auto& [what, line] : golden) {
    const auto c =
        std::find_if(cases.begin(), cases.end(), [&](const Case& k) { return k.what == what; });
    ASSERT_NE(c, cases.end()) << what;
    qel_testkit::game_memory::ModuleMemory m;
    c->lay_out(m);
    EXPECT_EQ(menu::to_compact(menu::targets(m.memory(), context_of(*c, m))), line) << what;
  }
}

}  // namespace qel_core::menu::testing
