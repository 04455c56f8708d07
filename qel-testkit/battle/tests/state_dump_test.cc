/*
 * Checks that two JSON dumps are compared field by field, with differences given as
 * slash-separated paths, and that a digest is lower-case hex.
 */
#include "qel_testkit/battle/state_dump.h"

#include <gtest/gtest.h>

namespace qel_testkit::battle {
namespace {

TEST(BattleStateDump, TwoDocumentsDifferByThePathsOfTheirFields) {
  struct Case {
    const char* a;
    const char* b;
    std::vector<std::string> paths;
  };
  // Array indexes count from 0. A field or element on one side only is named itself, as is one
  // whose type differs.
  const Case cases[] = {
      {R"({"s": [{"x": 1}, {"x": 2}]})", R"({"s": [{"x": 1}, {"x": 2}]})", {}},
      {R"({"s": [{"x": 1}, {"x": 2}]})", R"({"s": [{"x": 1}, {"x": 3}]})", {"/s/1/x"}},
      {R"({"s": [{"x": 1}], "t": 0})", R"({"s": [{"x": 1}]})", {"/t"}},
      {R"({"s": [1]})", R"({"s": [1, 2]})", {"/s/1"}},
      {R"({"s": "0a"})", R"({"s": 10})", {"/s"}},
      {"not json", "{}", {"(document)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(differing_fields(c.a, c.b), c.paths) << c.a << " " << c.b;
}

TEST(BattleStateDump, TheDigestIsTheDocumentsSha256) {
  // The input is not JSON, so the digest must cover the raw text without parsing it.
  EXPECT_EQ(digest_of("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace qel_testkit::battle
