// The gestures' JSON form as the headset frame log writes it, byte for byte.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "qel_assist/gesture.h"
#include "qel_core/json/json.h"

namespace qel_assist {
namespace gesture_json_test {
namespace {

using gesture::Gesture;
using gesture::Hand;
using gesture::Swipe;

std::string one(const Gesture& g) {
  const Gesture list[] = {g};
  const std::string text = gesture::write_json(list);
  // Strips the brackets of the one-element list, leaving the bare object. This relies on
  // write_json giving at least "[]"; on a shorter text the unsigned length would wrap round.
  return text.substr(1, text.size() - 2);
}

TEST(GestureJson, EveryVariant) {
  struct Case {
    Gesture gesture;
    const char* json;
  };
  // Keys have a fixed order, with hand before direction. 0.1f widens to about 0.100000001490116 as
  // a double, so "0.1" shows that the float itself is written. A whole factor keeps its ".0", and
  // NaN and infinity, which JSON cannot express, become null.
  const Case cases[] = {
      {Gesture::pause(Hand::Left), R"({"gesture":"Pause","hand":"Left"})"},
      {Gesture::inspect(Hand::Right), R"({"gesture":"Inspect","hand":"Right"})"},
      {Gesture::settings(), R"({"gesture":"Settings"})"},
      {Gesture::scale_begin(), R"({"gesture":"ScaleBegin"})"},
      {Gesture::scale(1.25f), R"({"gesture":"Scale","factor":1.25})"},
      {Gesture::scale_end(), R"({"gesture":"ScaleEnd"})"},
      {Gesture::pinch(Hand::Left), R"({"gesture":"Pinch","hand":"Left"})"},
      {Gesture::tap(Hand::Right), R"({"gesture":"Tap","hand":"Right"})"},
      {Gesture::swipe(Swipe::Up, Hand::Left),
       R"({"gesture":"Swipe","hand":"Left","direction":"Up"})"},
      {Gesture::swipe(Swipe::Down, Hand::Right),
       R"({"gesture":"Swipe","hand":"Right","direction":"Down"})"},
      {Gesture::swipe(Swipe::Left, Hand::Right),
       R"({"gesture":"Swipe","hand":"Right","direction":"Left"})"},
      {Gesture::swipe(Swipe::Right, Hand::Left),
       R"({"gesture":"Swipe","hand":"Left","direction":"Right"})"},
      {Gesture::tracking_lost(Hand::Right), R"({"gesture":"TrackingLost","hand":"Right"})"},
      // The factor as the shortest text of the float, not of the double it widens to.
      {Gesture::scale(0.1f), R"({"gesture":"Scale","factor":0.1})"},
      {Gesture::scale(2.5209f), R"({"gesture":"Scale","factor":2.5209})"},
      {Gesture::scale(1), R"({"gesture":"Scale","factor":1.0})"},
      {Gesture::scale(std::numeric_limits<float>::quiet_NaN()),
       R"({"gesture":"Scale","factor":null})"},
      {Gesture::scale(std::numeric_limits<float>::infinity()),
       R"({"gesture":"Scale","factor":null})"},
  };
  for (const Case& c : cases) EXPECT_EQ(one(c.gesture), c.json);
}

TEST(GestureJson, Lists) {
  const Gesture three[] = {Gesture::tracking_lost(Hand::Left), Gesture::scale_end(),
                           Gesture::swipe(Swipe::Left, Hand::Right)};
  // The two adjacent literals join into one string, so the comma ending the first is the list's
  // separator.
  EXPECT_EQ(gesture::write_json(three),
            R"([{"gesture":"TrackingLost","hand":"Left"},{"gesture":"ScaleEnd"},)"
            R"({"gesture":"Swipe","hand":"Right","direction":"Left"}])");
  // An empty list is still a list, with no space between the brackets.
  EXPECT_EQ(gesture::write_json({}), "[]");
}

TEST(GestureJson, FactorsReadBackAsTheSameFloat) {
  // Fixed seeds make a failure repeatable with the same standard library, and the seed is printed
  // with it.
  for (const unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    // The range is finite and positive, so the null form cannot turn up here.
    std::uniform_real_distribution<float> factor(0.001f, 100.0f);
    for (int k = 0; k < 500; ++k) {
      const float f = factor(random);
      const auto read = qel_core::json::parse(one(Gesture::scale(f)));
      // Must end the test on failure, because the parsed document is dereferenced next.
      ASSERT_TRUE(read.has_value());
      const auto number = read->root().find("factor");
      ASSERT_TRUE(number.has_value());
      // Exact equality is intended: the shortest text must still narrow to the very float that was
      // written.
      EXPECT_EQ(static_cast<float>(number->number()), f) << "seed " << seed;
    }
  }
}

}  // namespace
}  // namespace gesture_json_test
}  // namespace qel_assist
