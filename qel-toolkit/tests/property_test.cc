#include "qel_toolkit/property.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace qel_toolkit {
namespace {

TEST(Property, BindingOverTwoPropertiesRecomputesOnceAfterBothChangeAndNeverWhileUnread) {
  Property<int> a(1), b(2);
  int evaluations = 0;
  Property<int> sum;
  sum.bind([=, &evaluations] {
    ++evaluations;
    return a.get() + b.get();
  });
  EXPECT_EQ(evaluations, 0) << "a binding is lazy";
  EXPECT_EQ(sum.get(), 3);
  EXPECT_EQ(sum.get(), 3);
  EXPECT_EQ(evaluations, 1);

  a.set(10);
  b.set(20);
  EXPECT_EQ(evaluations, 1) << "nothing read the sum yet";
  EXPECT_EQ(sum.get(), 30);
  EXPECT_EQ(evaluations, 2);

  a.set(10);
  EXPECT_EQ(sum.get(), 30);
  EXPECT_EQ(evaluations, 2) << "an equal set notifies no one";
}

TEST(Property, BindingsChainAndFollowTheSourcesTheyReadLast) {
  Property<bool> use_a(true);
  Property<int> a(1), b(2);
  Property<int> chosen;
  int evaluations = 0;
  chosen.bind([=, &evaluations] {
    ++evaluations;
    return use_a.get() ? a.get() : b.get();
  });
  Property<int> doubled;
  doubled.bind([=] { return chosen.get() * 2; });
  EXPECT_EQ(doubled.get(), 2);
  b.set(5);
  EXPECT_EQ(doubled.get(), 2);
  EXPECT_EQ(evaluations, 1) << "b was not read, so changing it dirties nothing";
  use_a.set(false);
  EXPECT_EQ(doubled.get(), 10);
  a.set(7);
  EXPECT_EQ(doubled.get(), 10);
  EXPECT_EQ(evaluations, 2) << "a is no longer read";
}

TEST(Graph, RepeatedReadsRegisterOneDependencyAndReevaluationReplacesIt) {
  graph::Node source, reader;
  for (int round = 0; round < 3; ++round) {
    reader.evaluate([&] {
      source.track();
      source.track();
      source.track();
    });
    EXPECT_EQ(source.dependent_count(), 1u) << "round " << round;
  }
  source.changed();
  EXPECT_TRUE(reader.dirty());
  reader.evaluate([] {});
  EXPECT_EQ(source.dependent_count(), 0u) << "what is no longer read is no longer a source";
}

// A reader of a binding over a size, and of a plain property: after each change it turns
// dirty; `settle` cleans it only when every value it read comes out as it read it.
struct SettleCase {
  const char* name;
  std::function<void(Property<int>& size, Property<int>& plain, graph::Node& reader)> change;
  bool settles;
  int value_after;  // what the binding gives once settled or read again
};

const SettleCase kSettleCases[] = {
    {"a size the binding rounds to the same value", [](auto& size, auto&, auto&) { size.set(14); },
     true, 1},
    {"a size the binding gives anew", [](auto& size, auto&, auto&) { size.set(25); }, false, 2},
    {"a plain property it read", [](auto&, auto& plain, auto&) { plain.set(3); }, false, 1},
    {"a size that moves and comes back",
     [](auto& size, auto&, auto&) {
       size.set(25);
       size.set(10);
     },
     true, 1},
    {"the reader turned dirty by hand", [](auto&, auto&, auto& reader) { reader.set_dirty(); },
     false, 1},
};

TEST(Graph, SettleCleansAReaderOnlyWhenWhatItReadCameOutTheSame) {
  for (const SettleCase& c : kSettleCases) {
    Property<int> size(10), plain(0);
    Property<int> tens;
    tens.bind([size] { return size.get() / 10; });
    graph::Node reader;
    EXPECT_FALSE(reader.settle()) << c.name << ": a node never evaluated is never settled";
    reader.evaluate([&] {
      tens.get();
      plain.get();
    });
    ASSERT_FALSE(reader.dirty());
    c.change(size, plain, reader);
    ASSERT_TRUE(reader.dirty()) << c.name;
    EXPECT_EQ(reader.settle(), c.settles) << c.name;
    EXPECT_EQ(reader.dirty(), !c.settles) << c.name;
    EXPECT_EQ(tens.peek(), c.value_after) << c.name;
    // Settled, it still hears the next change.
    reader.evaluate([&] { tens.get(); });
    size.set(40);
    EXPECT_TRUE(reader.dirty()) << c.name;
    EXPECT_FALSE(reader.settle()) << c.name;
  }
}

// Many readers of two shared sources, torn down and re-evaluated in a scrambled order, with the
// sources adopted by another node on the way: every edge is dropped from both ends, and the
// readers left still hear a change. Each seed scrambles the order another way.
class GraphEdges : public ::testing::TestWithParam<unsigned> {};

TEST_P(GraphEdges, DropFromBothEndsInAnyOrder) {
  constexpr int kReaders = 300;
  auto a = std::make_unique<graph::Node>(), b = std::make_unique<graph::Node>();
  std::vector<std::unique_ptr<graph::Node>> readers;
  for (int i = 0; i < kReaders; ++i) {
    readers.push_back(std::make_unique<graph::Node>());
    readers.back()->evaluate([&] {
      a->track();
      if (i % 3 != 0) b->track();
    });
  }
  EXPECT_EQ(a->dependent_count(), std::size_t(kReaders));
  unsigned seed = GetParam();
  const auto next = [&seed](unsigned below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  // Every fifth reader, in a scrambled order, goes; some others read only `b` from now on.
  std::vector<int> order(kReaders);
  for (int i = 0; i < kReaders; ++i) order[i] = i;
  for (int i = kReaders - 1; i > 0; --i) std::swap(order[i], order[next(i + 1)]);
  for (int i : order) {
    if (i % 5 == 0)
      readers[i].reset();
    else if (i % 7 == 0)
      readers[i]->evaluate([&] { b->track(); });
  }
  std::size_t reading_a = 0, reading_b = 0;
  for (int i = 0; i < kReaders; ++i) {
    if (!readers[i]) continue;
    const bool only_b = i % 7 == 0;
    reading_a += only_b ? 0 : 1;
    reading_b += only_b || i % 3 != 0 ? 1 : 0;
  }
  EXPECT_EQ(a->dependent_count(), reading_a);
  EXPECT_EQ(b->dependent_count(), reading_b);
  // `b`'s readers move to a new node; `b` goes and takes nothing with it.
  graph::Node c;
  c.adopt_dependents(*b);
  b.reset();
  EXPECT_EQ(c.dependent_count(), reading_b);
  for (auto& reader : readers)
    if (reader) reader->evaluate([] {});
  a->changed();
  c.changed();
  for (auto& reader : readers) EXPECT_TRUE(!reader || !reader->dirty());
  EXPECT_EQ(a->dependent_count(), 0u);
  EXPECT_EQ(c.dependent_count(), 0u);
  // Read again and changed: each reader turns dirty.
  for (auto& reader : readers)
    if (reader) reader->evaluate([&] { c.track(); });
  c.changed();
  for (auto& reader : readers) EXPECT_TRUE(!reader || reader->dirty());
  readers.clear();
  EXPECT_EQ(c.dependent_count(), 0u);
  a.reset();
}

INSTANTIATE_TEST_SUITE_P(Seeds, GraphEdges, ::testing::Values(12345u, 1u, 2027u, 99991u, 31337u));

// A model of who reads whom: for each node, the nodes its edges lead to (an adopted reader may
// hold two edges to one node).
struct ReadModel {
  std::vector<std::unique_ptr<graph::Node>> nodes;
  std::vector<std::vector<int>> reads;

  explicit ReadModel(int count) : nodes(count), reads(count) {
    for (int i = 0; i < count; ++i) remake(i);
  }
  void remake(int i) {
    nodes[i].reset();
    for (auto& read : reads) std::erase(read, i);
    reads[i].clear();
    nodes[i] = std::make_unique<graph::Node>();
  }
  void go(int i) {
    nodes[i].reset();
    for (auto& read : reads) std::erase(read, i);
    reads[i].clear();
  }
  // Reads each live one of `what` but itself, each once however often it is asked.
  void evaluate(int i, const std::vector<int>& what) {
    nodes[i]->evaluate([&] {
      for (int source : what)
        if (nodes[source]) nodes[source]->track();
    });
    reads[i].clear();
    for (int source : what)
      if (nodes[source] && source != i && std::ranges::find(reads[i], source) == reads[i].end())
        reads[i].push_back(source);
  }
  void forget(int i) {
    nodes[i]->forget_sources();
    reads[i].clear();
  }
  void adopt(int to, int from) {
    nodes[to]->adopt_dependents(*nodes[from]);
    for (auto& read : reads) std::ranges::replace(read, from, to);
  }
  std::size_t readers_of(int source) const {
    std::size_t count = 0;
    for (const auto& read : reads) count += std::ranges::count(read, source);
    return count;
  }
  // Everything a change of `source` reaches, through readers of readers.
  std::vector<bool> reached_from(int source) const {
    std::vector<bool> reached(nodes.size(), false);
    std::vector<int> next = {source};
    while (!next.empty()) {
      const int at = next.back();
      next.pop_back();
      for (std::size_t i = 0; i < reads.size(); ++i) {
        if (reached[i] || std::ranges::find(reads[i], at) == reads[i].end()) continue;
        reached[i] = true;
        next.push_back(static_cast<int>(i));
      }
    }
    return reached;
  }
};

// Random reads, re-evaluations, forgets, adoptions and deaths (one at a time and a run of
// nodes at once, as a card goes), checked against the model: each node's count of readers, and
// a change reaching exactly the readers, and theirs, the model says. Nodes that go leave gaps
// in their sources' lists, which the lists close as they fill.
class GraphModel : public ::testing::TestWithParam<unsigned> {};

TEST_P(GraphModel, EdgesFollowRandomReadsAdoptionsAndDeaths) {
  constexpr int kNodes = 48;
  std::mt19937 random(GetParam());
  const auto below = [&random](int n) {
    return static_cast<int>(random() % static_cast<unsigned>(n));
  };
  ReadModel model(kNodes);
  for (int step = 0; step < 3000; ++step) {
    const int i = below(kNodes);
    const int op = below(100);
    if (!model.nodes[i]) {
      model.remake(i);
    } else if (op < 50) {
      // Node 0 is read often: its list sees many readers come and go.
      std::vector<int> what;
      for (int n = below(7); n > 0; --n) what.push_back(below(3) == 0 ? 0 : below(kNodes));
      model.evaluate(i, what);
    } else if (op < 65) {
      model.go(i);
    } else if (op < 72) {
      // A run of nodes goes in a scrambled order.
      std::vector<int> run;
      for (int k = i; k < std::min(kNodes, i + 8); ++k) run.push_back(k);
      std::ranges::shuffle(run, random);
      for (int k : run)
        if (model.nodes[k]) model.go(k);
    } else if (op < 85) {
      model.forget(i);
    } else if (op < 90) {
      const int from = below(kNodes);
      // Not onto a reader of what it adopts from: it would read itself.
      if (from != i && model.nodes[from] &&
          std::ranges::find(model.reads[i], from) == model.reads[i].end())
        model.adopt(i, from);
    }
    for (int k = 0; k < kNodes; ++k) {
      if (!model.nodes[k]) continue;
      ASSERT_EQ(model.nodes[k]->dependent_count(), model.readers_of(k))
          << "seed " << GetParam() << ", step " << step << ", node " << k;
      ASSERT_EQ(model.nodes[k]->has_dependents(), model.readers_of(k) != 0)
          << "seed " << GetParam() << ", step " << step << ", node " << k;
    }
    if (step % 25 != 0 || !model.nodes[i]) continue;
    // Everything clean, reading what it read; then one change.
    for (int k = 0; k < kNodes; ++k)
      if (model.nodes[k]) model.evaluate(k, std::vector<int>(model.reads[k]));
    model.nodes[i]->changed();
    const std::vector<bool> reached = model.reached_from(i);
    for (int k = 0; k < kNodes; ++k) {
      if (!model.nodes[k] || k == i) continue;
      ASSERT_EQ(model.nodes[k]->dirty(), reached[k])
          << "seed " << GetParam() << ", step " << step << ", a change of " << i << " at " << k;
    }
  }
}

// A source outliving thousands of readers, never more than a few alive at once, keeps its list
// of them to a few times that many, in any order of their going.
TEST_P(GraphModel, ASourceOutlivingManyReadersKeepsItsListSmall) {
  constexpr int kAlive = 12;
  std::mt19937 random(GetParam());
  graph::Node source;
  std::vector<std::unique_ptr<graph::Node>> readers;
  std::size_t most_room = 0;
  for (int round = 0; round < 5000; ++round) {
    if (readers.size() == kAlive)
      readers.erase(readers.begin() + static_cast<std::ptrdiff_t>(random() % kAlive));
    readers.push_back(std::make_unique<graph::Node>());
    readers.back()->evaluate([&] { source.track(); });
    most_room = std::max(most_room, source.dependent_room());
  }
  EXPECT_EQ(source.dependent_count(), std::size_t{kAlive});
  EXPECT_LE(most_room, std::size_t{4 * kAlive});
  source.changed();
  for (const auto& reader : readers) EXPECT_TRUE(reader->dirty());
  readers.clear();
  EXPECT_FALSE(source.has_dependents());
}

INSTANTIATE_TEST_SUITE_P(Seeds, GraphModel, ::testing::Values(1u, 7u, 2027u, 99991u, 424242u));

// Sources that go while their reader lives, in a scrambled order (a card torn down under the
// window's layout): the reader still settles, evaluates and goes without touching them, never
// settles over what went, and the sources left keep exactly their edges.
TEST(Graph, SourcesThatGoLeaveTheirReaderSound) {
  constexpr int kSources = 64;
  Property<int> size(10);
  Property<int> tens;
  tens.bind([size] { return size.get() / 10; });
  std::vector<std::unique_ptr<graph::Node>> sources;
  for (int i = 0; i < kSources; ++i) sources.push_back(std::make_unique<graph::Node>());
  auto reader = std::make_unique<graph::Node>();
  const auto read_all = [&] {
    reader->evaluate([&] {
      tens.get();
      for (auto& source : sources)
        if (source) source->track();
    });
  };
  read_all();
  unsigned seed = 777;
  for (int i = kSources - 1; i > 0; --i) {
    seed = seed * 1103515245u + 12345u;
    std::swap(sources[i], sources[(seed >> 8) % (i + 1)]);
  }
  for (int i = 0; i < kSources; i += 3) sources[i].reset();
  for (auto& source : sources) {
    if (source) {
      EXPECT_EQ(source->dependent_count(), 1u);
    }
  }
  // What it read of the binding comes out the same, but a source went: it is not settled.
  size.set(14);
  ASSERT_TRUE(reader->dirty());
  EXPECT_FALSE(reader->settle());
  read_all();
  EXPECT_FALSE(reader->dirty());
  for (auto& source : sources) {
    if (source) {
      EXPECT_EQ(source->dependent_count(), 1u);
    }
  }
  sources[1]->changed();
  EXPECT_TRUE(reader->dirty());
  // More go, then the reader, then the rest.
  for (int i = 1; i < kSources; i += 3) sources[i].reset();
  reader.reset();
  for (auto& source : sources) {
    if (source) {
      EXPECT_EQ(source->dependent_count(), 0u);
    }
  }
  sources.clear();
}

TEST(Property, SettingAValueDropsTheBinding) {
  Property<int> source(1);
  Property<int> bound;
  bound.bind([=] { return source.get() + 1; });
  EXPECT_EQ(bound.get(), 2);
  bound.set(40);
  source.set(5);
  EXPECT_EQ(bound.get(), 40);
  EXPECT_FALSE(bound.has_binding());
}

TEST(Property, TwoWayLinkSharesOneStorageBothWays) {
  Property<int> panel(3), widget(0);
  Property<int> shown;
  shown.bind([=] { return widget.get() * 10; });
  EXPECT_EQ(shown.get(), 0);

  link(panel, widget);
  EXPECT_EQ(widget.get(), 3) << "the second takes the first's value";
  EXPECT_EQ(shown.get(), 30) << "dependents of the second follow the shared storage";

  widget.set(4);
  EXPECT_EQ(panel.get(), 4);
  panel.set(5);
  EXPECT_EQ(widget.get(), 5);
  EXPECT_EQ(shown.get(), 50);

  Property<int> copy = widget;  // a handle made before a further link still follows it
  Property<int> third(9);
  link(third, panel);
  EXPECT_EQ(copy.get(), 9);
  copy.set(1);
  EXPECT_EQ(third.get(), 1);
  EXPECT_TRUE(panel.shares_storage_with(widget));
}

// Links made over links whose handles are gone: every handle left shares the last kept
// storage, and a dropped storage's binding no longer counts.
TEST(Property, LinksOverDroppedStoragesKeepTheHandlesLeftTogether) {
  Property<int> source(100);
  Property<int> a(1), b(2), c(3);
  b.bind([=] { return source.get(); });
  link(a, b);
  {
    Property<int> gone(4);
    link(gone, a);  // a's and b's storage is dropped for one whose first handle goes next
  }
  EXPECT_EQ(b.get(), 4);
  Property<int> copy = b;
  link(c, copy);  // the storage without a handle of its own is dropped in turn
  a.set(9);
  for (const Property<int>* p : {&a, &b, &c, &copy}) EXPECT_EQ(p->get(), 9);
  source.set(200);
  EXPECT_EQ(c.get(), 9) << "the dropped binding reads nothing more";
  EXPECT_TRUE(a.shares_storage_with(c));
}

// A property holding no storage until it first changes: whatever first gives it storage, a
// binding that read it while unset reads the new value, and from then on follows it alone.
struct FirstChange {
  const char* name;
  std::function<void(Property<float>&)> apply;
  float expected;
};

void PrintTo(const FirstChange& change, std::ostream* out) { *out << change.name; }

class UnsetProperty : public ::testing::TestWithParam<FirstChange> {};

TEST_P(UnsetProperty, AReaderOfTheUnsetValueFollowsWhatFirstChangesIt) {
  graph::Node shared;
  Property<float> lazy(7.0f, SharedUnset{&shared}), neighbour(1.0f, SharedUnset{&shared});
  int evaluations = 0;
  Property<float> sum;
  sum.bind([&] {
    ++evaluations;
    return lazy.get() + neighbour.get();
  });
  EXPECT_EQ(sum.get(), 8);
  lazy.set(7);  // the value it holds: nothing changes, no storage is made
  EXPECT_EQ(sum.get(), 8);
  EXPECT_EQ(evaluations, 1);
  GetParam().apply(lazy);
  EXPECT_EQ(sum.get(), GetParam().expected + 1) << GetParam().name;
  const int after_first = evaluations;
  neighbour.set(2);  // its own storage now: the sum still follows both
  EXPECT_EQ(sum.get(), GetParam().expected + 2) << GetParam().name;
  lazy.set(40);
  EXPECT_EQ(sum.get(), 42) << GetParam().name;
  EXPECT_EQ(evaluations, after_first + 2) << GetParam().name;
}

const FirstChange kFirstChanges[] = {
    {"a set", [](Property<float>& p) { p.set(9); }, 9},
    {"a binding", [](Property<float>& p) { p.bind([] { return 11; }); }, 11},
    {"a link",
     [](Property<float>& p) {
       Property<float> other(5);
       link(other, p);
     },
     5},
    {"a copy set",
     [](Property<float>& p) {
       Property<float> copy = p;
       copy.set(13);
     },
     13},
    {"an animation",
     [](Property<float>& p) {
       p.animate({0, Easing::linear()});
       p.set(3);
     },
     3},
};

INSTANTIATE_TEST_SUITE_P(FirstChanges, UnsetProperty, ::testing::ValuesIn(kFirstChanges));

// A card sets most of its elements' values as it is built, before anything reads them: such
// a value is the property's first value, still read through the shared node, until it changes
// while read.
TEST(PropertyBuiltValue, AValueSetBeforeAnyReadIsItsFirstValueAndLaterChangesReachItsReaders) {
  graph::Node shared;
  Property<float> built(1.0f, SharedUnset{&shared}), neighbour(2.0f, SharedUnset{&shared});
  built.set(5);
  built.set(6);
  int evaluations = 0;
  Property<float> reader;
  reader.bind([&] {
    ++evaluations;
    return built.get();
  });
  EXPECT_EQ(reader.get(), 6);
  EXPECT_EQ(shared.dependent_count(), 1u) << "read through the shared node: no storage was made";
  int seen = 0;
  Reaction watching = Reaction::on_change<float>(built, [&](const float& v) { seen = int(v); });

  built.set(7);  // now read: it takes storage and tells its readers
  EXPECT_EQ(reader.get(), 7);
  run_reactions();
  EXPECT_EQ(seen, 7);
  built.set(8);
  EXPECT_EQ(reader.get(), 8);
  neighbour.set(3);  // the shared node's readers no longer include the reader of `built`
  EXPECT_EQ(reader.get(), 8);
  EXPECT_EQ(evaluations, 3);
}

TEST(Property, ABindingsCapturesGoWhenItIsReplacedDroppedOrItsPropertyGoes) {
  auto first = std::make_shared<int>(1), second = std::make_shared<int>(2);
  {
    Property<int> p;
    p.bind([first] { return *first; });
    EXPECT_EQ(p.get(), 1);
    EXPECT_EQ(first.use_count(), 2);
    p.bind([second] { return *second; });
    EXPECT_EQ(first.use_count(), 1) << "replaced";
    EXPECT_EQ(p.get(), 2);
    p.set(3);
    EXPECT_EQ(second.use_count(), 1) << "dropped by a set";
    p.bind([first] { return *first; });
    EXPECT_EQ(first.use_count(), 2);
  }
  EXPECT_EQ(first.use_count(), 1) << "the property went";
}

TEST(Property, AnEmptyFunctionBindsNothing) {
  Property<int> p(4);
  p.bind(std::function<int()>{});
  EXPECT_FALSE(p.has_binding());
  EXPECT_EQ(p.get(), 4);
  p.bind(std::function<int()>([] { return 5; }));
  EXPECT_TRUE(p.has_binding());
  EXPECT_EQ(p.get(), 5);
}

TEST(Reaction, RunsOnceForARealChangeNotForAnEqualSetNorAtCreation) {
  Property<int> value(1);
  std::vector<int> seen;
  Reaction reaction = Reaction::on_change<int>(value, [&](const int& v) { seen.push_back(v); });
  run_reactions();
  EXPECT_TRUE(seen.empty()) << "no reaction for the initial value";

  value.set(2);
  EXPECT_TRUE(seen.empty()) << "reactions run when the host processes them";
  run_reactions();
  EXPECT_EQ(seen, std::vector<int>{2});

  value.set(2);
  run_reactions();
  EXPECT_EQ(seen, std::vector<int>{2});

  value.set(3);
  value.set(2);  // back to the last value seen before the reaction ran
  run_reactions();
  EXPECT_EQ(seen, std::vector<int>{2});
}

TEST(Reaction, WatchesAnExpressionAndStopsWhenDestroyed) {
  Property<int> a(1), b(1);
  int runs = 0;
  {
    Reaction reaction = Reaction::watch<bool>([=] { return a.get() != 0 && b.get() != 0; },
                                              [&](const bool&) { ++runs; });
    b.set(0);
    run_reactions();
    EXPECT_EQ(runs, 1);
    a.set(0);  // still false
    run_reactions();
    EXPECT_EQ(runs, 1);
  }
  a.set(1);
  b.set(1);
  run_reactions();
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(reactions_pending());
}

TEST(Reaction, ALoopThatNeverSettlesIsCutAtTheLimit) {
  Property<int> counter(0);
  Reaction reaction =
      Reaction::on_change<int>(counter, [=](const int& v) mutable { counter.set(v + 1); });
  counter.set(1);
  EXPECT_EQ(run_reactions(50), 50u);
  EXPECT_TRUE(reactions_pending());
  EXPECT_EQ(counter.peek(), 51);
}

// Each test starts at a fresh point of the thread's clock.
class OnTheClock : public ::testing::Test {
 protected:
  void SetUp() override {
    start = Clock::current().peek() + 1000;
    Clock::current().advance_to(start);
  }
  void at(std::int64_t ms) { Clock::current().advance_to(start + ms); }
  std::int64_t start = 0;
};

class AnimatedProperty : public OnTheClock {};
class TimerTest : public OnTheClock {};

TEST_F(AnimatedProperty, FollowsTheCubicBezierCurveOnTheHostClock) {
  Property<float> fill(0);
  fill.animate({140, Easing::ease_out()});
  fill.set(1);
  EXPECT_FLOAT_EQ(fill.get(), 0);
  EXPECT_TRUE(Clock::current().animations_running());

  at(70);
  // cubic-bezier(0, 0, 0.58, 1) at x = 0.5: bisect 3(1-s)s^2 0.58 + s^3 = 0.5, then y(s).
  double low = 0, high = 1;
  for (int i = 0; i < 60; ++i) {
    double s = (low + high) / 2;
    (3 * (1 - s) * s * s * 0.58 + s * s * s < 0.5 ? low : high) = s;
  }
  double expected = 3 * (1 - low) * low * low + low * low * low;
  EXPECT_NEAR(fill.get(), expected, 1e-4);
  EXPECT_NEAR(fill.get(), 0.6846, 1e-3);
  EXPECT_GT(fill.get(), 0.5f) << "ease-out runs ahead of linear";

  at(140);
  EXPECT_FLOAT_EQ(fill.get(), 1);
  EXPECT_FALSE(Clock::current().animations_running());
}

TEST_F(AnimatedProperty, ABindingsFirstValueJumpsAndLaterValuesMove) {
  Property<bool> hovered(false);
  Property<Color> fill;
  fill.animate({100, Easing::linear()});
  fill.bind([=] { return hovered.get() ? Color::argb(0xFF0000FF) : Color::argb(0x000000FF); });
  EXPECT_EQ(fill.get(), Color::argb(0x000000FF));
  hovered.set(true);
  EXPECT_EQ(fill.get().a, 0);
  at(50);
  EXPECT_NEAR(fill.get().a, 128, 1);
  EXPECT_EQ(fill.target(), Color::argb(0xFF0000FF));
  // Turning back half-way starts from where it stands.
  hovered.set(false);
  EXPECT_NEAR(fill.get().a, 128, 1);
  at(100);
  EXPECT_NEAR(fill.get().a, 64, 1);
  at(150);
  EXPECT_EQ(fill.get().a, 0);
}

TEST_F(AnimatedProperty, AReaderDependsOnTheClockOnlyWhileTheValueMoves) {
  Property<float> width(0);
  width.animate({50, Easing::linear()});
  int paints = 0;
  graph::Node paint;
  auto draw = [&] {
    paint.evaluate([&] {
      ++paints;
      return width.get();
    });
  };
  draw();
  at(10);
  EXPECT_FALSE(paint.dirty()) << "a still value does not follow the clock";
  width.set(10);
  EXPECT_TRUE(paint.dirty());
  draw();
  at(30);
  EXPECT_TRUE(paint.dirty());
  draw();
  at(80);
  EXPECT_TRUE(paint.dirty());
  draw();  // the value reaches its end here
  at(90);
  EXPECT_FALSE(paint.dirty());
  EXPECT_EQ(paints, 4);
}

TEST(Easing, EndsAndLinear) {
  EXPECT_FLOAT_EQ(Easing::ease_out().at(0), 0);
  EXPECT_FLOAT_EQ(Easing::ease_out().at(1), 1);
  EXPECT_FLOAT_EQ(Easing::linear().at(0.25f), 0.25f);
  EXPECT_FLOAT_EQ(Easing::linear().at(2), 1);
}

TEST_F(TimerTest, TicksEachIntervalOnTheHostClockAndOnceAfterAStall) {
  Timer timer;
  int ticks = 0;
  timer.start(1000, [&] { ++ticks; });
  at(999);
  EXPECT_EQ(ticks, 0);
  at(1000);
  EXPECT_EQ(ticks, 1);
  at(2000);
  EXPECT_EQ(ticks, 2);
  at(60000);
  EXPECT_EQ(ticks, 3) << "a stall gives one tick, not fifty-eight";
  at(60999);
  EXPECT_EQ(ticks, 3);
  at(61000);
  EXPECT_EQ(ticks, 4);
  timer.stop();
  at(70000);
  EXPECT_EQ(ticks, 4);
  EXPECT_FALSE(timer.running());
}

TEST_F(TimerTest, ATimerDestroyedByAnotherTickDoesNotTick) {
  auto second = std::make_unique<Timer>();
  int ticks = 0;
  Timer first;
  first.start(10, [&] { second.reset(); });
  second->start(10, [&] { ++ticks; });
  at(10);
  EXPECT_EQ(ticks, 0);
}

TEST_F(TimerTest, ATickMayStopItsOwnTimer) {
  Timer timer;
  int ticks = 0;
  timer.start(10, [&] {
    ++ticks;
    timer.stop();
  });
  at(10);
  at(20);
  EXPECT_EQ(ticks, 1);
}

TEST_F(TimerTest, ACaughtUpTimerTicksForEachMissedIntervalAndKeepsItsPhase) {
  Timer timer;
  std::vector<std::int64_t> ticked;
  timer.start(
      1000, [&] { ticked.push_back(Clock::current().peek() - start); }, MissedTicks::CaughtUp);
  at(3500);
  EXPECT_EQ(ticked, (std::vector<std::int64_t>{3500, 3500, 3500})) << "the ticks of 1, 2 and 3 s";
  at(3999);
  EXPECT_EQ(ticked.size(), 3u);
  at(4000);
  EXPECT_EQ(ticked.size(), 4u) << "the phase of the start, not of the late update";
  at(4000 + 1000 * 500);
  EXPECT_EQ(ticked.size(), 4u + kMaxCaughtUpTicks) << "a burst has a bound";
  at(4000 + 1000 * 500 + 999);
  EXPECT_EQ(ticked.size(), 4u + kMaxCaughtUpTicks);
  at(4000 + 1000 * 501);
  EXPECT_EQ(ticked.size(), 5u + kMaxCaughtUpTicks);
}

TEST_F(TimerTest, ACaughtUpTickMayStopItsOwnTimer) {
  Timer timer;
  int ticks = 0;
  timer.start(
      10,
      [&] {
        if (++ticks == 2) timer.stop();
      },
      MissedTicks::CaughtUp);
  at(100);
  EXPECT_EQ(ticks, 2);
}

}  // namespace
}  // namespace qel_toolkit
