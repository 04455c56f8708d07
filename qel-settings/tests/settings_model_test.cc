// The tolerant reader against its rules carried out literally: every candidate built whole and
// read strictly. Random documents mix the record's own names at every depth, values of every
// type and deep objects, so that members are refused, passed over and taken at every place.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qel_settings/settings.h"

namespace qel_settings {
namespace {

// A candidate must pass both steps: the strict read refuses a wrong type or a number that does not
// fit, and validate() refuses one that fits but breaks a rule. For master_volume, -10 fails the
// first and 130 the second.
bool acceptable(const json::Value& candidate) {
  const json::Document document = json::Document::of(candidate);
  const auto record = read<Settings>(document.root());
  return record && record->validate().has_value();
}

// Tries `stored` whole at `path` over what was taken so far, and only if that is refused tries its
// members one by one, each by the same rule. `path` is shared by the whole recursion and is the
// same on return as on entry.
void literal_take(json::Value& merged, std::vector<std::string>& path, const json::Value& stored) {
  json::Value candidate = merged;
  // Walks a copy, so a refused attempt leaves `merged` untouched. A missing step, or one holding
  // something other than an object, such as the string at audio_output, becomes an empty object so
  // that the walk can go on below it.
  json::Value* at = &candidate;
  for (const std::string& key : path) {
    json::Value& next = (*at)[key];
    if (!next.is_object()) next = json::Value::object();
    at = &next;
  }
  *at = stored;
  // What is taken here is the base for the siblings that follow, so order decides between members
  // that depend on each other. With a history of 10 and an interval of 20, the history is taken
  // first and the interval is then refused for exceeding it; the other way round, the interval
  // would win.
  if (acceptable(candidate)) {
    merged = std::move(candidate);
    return;
  }
  // A refused scalar, array or empty object has no members to try, so the place keeps what
  // `merged` already holds.
  if (!stored.is_object() || stored.empty()) return;
  for (const auto& [key, value] : stored.items()) {
    path.push_back(key);
    literal_take(merged, path, value);
    path.pop_back();
  }
}

// The document the rules take from `stored`: acceptable, so the reader takes it whole.
json::Value literal_merged(const json::Value& stored) {
  // Starting from the defaults means that a member refused at every level ends with its default.
  json::Value merged = to_generic(Settings::defaults());
  std::vector<std::string> path;
  literal_take(merged, path, stored);
  return merged;
}

// Every key of the default document and the names of the choices the forms use.
std::vector<std::string> vocabulary() {
  // The words serve both as keys and as string values, so a name can land where it is a valid
  // choice, a known key or neither.
  std::vector<std::string> words{"Fixed", "Uncapped", "Mono",   "Stereo", "Wide", "Integer",
                                 "Fit",   "Stretch",  "Linear", "Fast",   "junk", "KeyE"};
  // A std::function, because the lambda has to call itself by name. Keys found in several objects,
  // such as `keyboard`, are listed once for each and so are drawn more often.
  const std::function<void(const json::Value&)> collect = [&](const json::Value& value) {
    if (!value.is_object()) return;
    for (const auto& [key, member] : value.items()) {
      words.push_back(key);
      collect(member);
    }
  };
  collect(to_generic(Settings::defaults()));
  return words;
}

// Below the top depths the draw is from 9 cases, and both 7 and 8 build an object with members. At
// depth 0 only cases 0 to 6 remain, none of which recurses, so the nesting ends.
json::Value random_value(std::mt19937& random, const std::vector<std::string>& words, int depth) {
  switch (random() % (depth > 0 ? 9 : 7)) {
    case 0:
      return nullptr;
    case 1:
      return random() % 2 == 0;
    case 2:
      // Gives -10, 60, 130 or 200. As a mouse sensitivity the last three are valid; as a volume
      // only 60 is, so the same number is taken in one place and refused in another.
      return static_cast<int>(random() % 4) * 70 - 10;
    case 3:
      return words[random() % words.size()];
    case 4:
      return json::Value::array({words[random() % words.size()]});
    case 5:
      return json::Value::array();
    case 6:
      return json::Value::object();
    default: {
      json::Value out = json::Value::object();
      const unsigned members = 1 + random() % 3;
      for (unsigned m = 0; m < members; m++) {
        // A name drawn twice overwrites its earlier value, so the object may have fewer than
        // `members` members.
        out[words[random() % words.size()]] = random_value(random, words, depth - 1);
      }
      return out;
    }
  }
}

// The document with some members replaced or added at every depth.
void scramble(json::Value& object, std::mt19937& random, const std::vector<std::string>& words,
              int depth) {
  // The names are copied first, so that the loop does not walk the object while its members are
  // being replaced.
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  for (const std::string& key : keys) {
    const unsigned roll = random() % 6;
    // One member in six on average is replaced, and a replaced one is not entered; other objects
    // are scrambled in their turn down to the depth limit.
    if (roll == 0) {
      object[key] = random_value(random, words, 3);
    } else if (object[key].is_object() && depth < 5) {
      scramble(object[key], random, words, depth + 1);
    }
  }
  // The name may be unknown here or belong to an existing member, whose value is then replaced.
  if (random() % 2 == 0) object[words[random() % words.size()]] = random_value(random, words, 3);
}

// The fixed seed gives the same 30 documents on every run, and a failure prints the one that
// caused it.
TEST(SettingsReadModel, TakesWhatTheRulesTakeFromScrambledDocuments) {
  const std::vector<std::string> words = vocabulary();
  std::mt19937 random(2332);
  for (int round = 0; round < 30; round++) {
    json::Value document = to_generic(Settings::defaults());
    scramble(document, random, words, 0);
    const json::Document parsed = json::Document::of(document);
    const auto got = Settings::read(parsed.root());
    // The expected side goes through Settings::read as well, so whatever that does besides
    // choosing members applies to both records and cannot cause a difference.
    const json::Document literal = json::Document::of(literal_merged(document));
    const auto want = Settings::read(literal.root());
    ASSERT_TRUE(got && want);
    ASSERT_EQ(to_generic(*got), to_generic(*want)) << json::write_compact(document);
  }
}

// Deep objects at the places the reader passes over or refuses unread, and inside another
// component's record.
TEST(SettingsReadModel, DeepObjectsAtEveryKindOfPlace) {
  // Built from the inside out: the innermost `deeper` is the number 1 and the outermost object is
  // level 39. Each level carries names that mean something in some component, so parts of it may
  // be taken where they fit.
  json::Value deep = 1;
  for (int level = 0; level < 40; level++) {
    json::Value next = json::Value::object();
    next["enabled"] = level % 2 == 0;
    next["Fixed"] = 5;
    next["scale"] = "Integer";
    next["deeper"] = std::move(deep);
    deep = std::move(next);
  }
  // Each path is where the deep object is put: an unknown key, whole components, members inside
  // them, and members that hold a plain value or a choice.
  const std::vector<std::vector<std::string>> places{{"unknown"},
                                                     {"presentation"},
                                                     {"presentation", "scale"},
                                                     {"binaural"},
                                                     {"graphics"},
                                                     {"app_bindings"},
                                                     {"app_bindings", "SaveState"},
                                                     {"fast_forward_rate"},
                                                     {"audio_output"},
                                                     {"audio_output", "Wide"},
                                                     {"game_bindings", "play"},
                                                     {"master_volume"}};
  for (const auto& place : places) {
    json::Value document = json::Value::object();
    // A good sibling beside the deep object; it must be taken whatever happens to the other.
    document["movie_skip"] = true;
    json::Value* at = &document;
    // Indexing creates each missing step as an object, so the document holds only this path and
    // movie_skip.
    for (const std::string& key : place) at = &(*at)[key];
    *at = deep;
    const json::Document parsed = json::Document::of(document);
    const auto got = Settings::read(parsed.root());
    const json::Document literal = json::Document::of(literal_merged(document));
    const auto want = Settings::read(literal.root());
    ASSERT_TRUE(got && want);
    EXPECT_TRUE(got->movie_skip);
    EXPECT_EQ(to_generic(*got), to_generic(*want)) << place.front();
  }
}

}  // namespace
}  // namespace qel_settings
