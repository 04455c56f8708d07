// Random damage to valid settings documents: whatever is done to them, the tolerant reader gives
// a valid record, and a top-level member whose damaged value was acceptable on its own is kept.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "qel_settings/settings.h"

namespace qel_settings {
namespace {

// The ways a member is damaged.
json::Value damaged(const json::Value& value, std::mt19937& random) {
  switch (random() % 5) {
    case 0:
      return "retyped";
    case 1:
      return json::Value::array({1, 2});
    case 2: {
      const auto* n = value.get_ptr<const json::Value::number_unsigned_t*>();
      return n ? json::Value(*n * 7 + 4000) : json::Value(-1);
    }
    case 3:
      return nullptr;
    default:
      return json::Value::object();
  }
}

// One object of the document: some members removed, some damaged, an unknown key added; nested
// objects are visited in turn.
void damage(json::Value& object, std::mt19937& random, int depth) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  for (const std::string& key : keys) {
    const unsigned roll = random() % 8;
    if (roll == 0) {
      object.erase(key);
    } else if (roll == 1) {
      object[key] = damaged(object[key], random);
    } else if (object[key].is_object() && depth < 4) {
      damage(object[key], random, depth + 1);
    }
  }
  if (random() % 3 == 0) object["unknown_" + std::to_string(random() % 100)] = 1;
}

// Whether every member the given value names is in the taken one with its value, at every
// depth (a record read from a partial object fills the rest with defaults). Presentation passes
// over keys it does not know.
bool includes(const json::Value& taken, const json::Value& given, bool skips_unknown) {
  if (!given.is_object()) return json::equal(taken, given);
  if (!taken.is_object()) return false;
  for (const auto& [key, value] : given.items()) {
    const auto found = taken.find(key);
    if (found == taken.end()) {
      if (!skips_unknown) return false;
      continue;
    }
    if (!includes(*found, value, skips_unknown)) return false;
  }
  return true;
}

// Whether the member alone, over the defaults, is acceptable.
bool acceptable_alone(const std::string& key, const json::Value& value) {
  json::Value candidate = to_generic(Settings::defaults());
  candidate[key] = value;
  const json::Document document = json::Document::of(candidate);
  const auto record = read<Settings>(document.root());
  return record && record->validate().has_value();
}

TEST(SettingsDamage, AlwaysReadsToAValidRecordKeepingWhatWasAcceptable) {
  std::mt19937 random(56);
  Settings start;
  start.master_volume = 35;
  start.mouse_sensitivity = 120;
  start.rewind_history_seconds = 600;
  start.rewind_interval_seconds = 5;
  start.voices = Voices::Japanese;
  start.presentation.show_fps = true;
  start.graphics.widescreen = true;
  start.assisted.touch_opacity = 40;
  start.auto_advance = {true, 300};
  const json::Value original = to_generic(start);
  for (int round = 0; round < 30; round++) {
    json::Value document = original;
    damage(document, random, 0);
    const json::Document parsed = json::Document::of(document);
    const auto read = Settings::read(parsed.root());
    ASSERT_TRUE(read.has_value());
    ASSERT_TRUE(read->validate().has_value())
        << json::write_compact(document) << ": " << read->validate().error();
    const json::Value got = to_generic(*read);
    for (const auto& [key, value] : document.items()) {
      // Members that depend on others are judged against what was taken before them.
      if (key == "rewind_interval_seconds" || key == "app_bindings") continue;
      if (!acceptable_alone(key, value)) continue;
      EXPECT_TRUE(includes(got[key], value, key == "presentation"))
          << key << " in " << json::write_compact(document) << " read as "
          << json::write_compact(got[key]);
    }
  }
}

}  // namespace
}  // namespace qel_settings
