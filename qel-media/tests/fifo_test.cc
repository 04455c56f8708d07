#include "qel_media/fifo.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <span>
#include <vector>

namespace qel_media {
namespace {

// Random runs of every operation against a plain double-ended queue, long enough for the front
// to be reclaimed many times and for room made at the back to reuse storage that held items.
TEST(Fifo, MatchesAPlainQueue) {
  std::mt19937 rng(51);
  Fifo<std::uint32_t> fifo;
  std::deque<std::uint32_t> model;
  std::uint32_t next = 1;
  for (int step = 0; step < 20000; ++step) {
    const std::size_t n = rng() % 300;
    switch (rng() % 6) {
      case 0:
        fifo.push(next);
        model.push_back(next++);
        break;
      case 1: {
        std::vector<std::uint32_t> items(n);
        for (auto& v : items) v = next++;
        fifo.append(items);
        model.insert(model.end(), items.begin(), items.end());
        break;
      }
      case 2: {
        // Room made and only partly written: the unwritten end is cut off again.
        std::uint32_t* at = fifo.grow(n + 5);
        for (std::size_t i = 0; i < n; ++i) {
          at[i] = next;
          model.push_back(next++);
        }
        fifo.shrink(5);
        break;
      }
      case 3: {
        std::vector<std::uint32_t> out(n);
        const std::size_t taken = fifo.pop(out);
        ASSERT_EQ(taken, std::min(n, model.size()));
        for (std::size_t i = 0; i < taken; ++i) {
          ASSERT_EQ(out[i], model.front());
          model.pop_front();
        }
        break;
      }
      case 4: {
        // What drop takes is what front shows first.
        const std::span<const std::uint32_t> front = fifo.front(2 * n);
        ASSERT_EQ(front.size(), std::min(2 * n, model.size())) << step;
        ASSERT_TRUE(std::equal(front.begin(), front.end(), model.begin())) << step;
        fifo.drop(2 * n);
        model.erase(model.begin(),
                    model.begin() + static_cast<std::ptrdiff_t>(std::min(2 * n, model.size())));
        break;
      }
      default:
        if (rng() % 50 == 0) {
          fifo.clear();
          model.clear();
        }
        break;
    }
    ASSERT_EQ(fifo.size(), model.size()) << step;
    ASSERT_TRUE(std::equal(fifo.begin(), fifo.end(), model.begin(), model.end())) << step;
    if (!model.empty()) {
      ASSERT_EQ(fifo[model.size() - 1], model.back()) << step;
    }
  }
  Fifo<std::uint32_t> copy = fifo;
  EXPECT_TRUE(copy == fifo);
  copy.push(0);
  EXPECT_FALSE(copy == fifo);
}

}  // namespace
}  // namespace qel_media
