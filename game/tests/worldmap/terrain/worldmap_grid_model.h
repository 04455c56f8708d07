// A host model of the terrain block grid, written from its rules rather than from the module's
// code: the grid as the nine blocks either side of a centre block around the wrap, the centre
// moved by the origin's wrap, the held blocks, and each edge's request list with its file
// positions, sorted as the stream sorts.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <vector>

namespace worldmap_terrain_test {

// One read the model expects: the block and where in which file.
struct ModelRequest {
  std::int32_t block;
  bool column_file;
  std::int32_t position;  // sector from the file's first
};

class GridModel {
 public:
  static constexpr std::int32_t kSpan = 0x800000;
  static constexpr std::array<int, 4> kCorners = {0, 8, 72, 80};

  GridModel(std::int32_t blocks_x, std::int32_t blocks_z) : bx_(blocks_x), bz_(blocks_z) {}

  static std::int32_t wrap(std::int64_t v, std::int32_t n) {
    return static_cast<std::int32_t>(((v % n) + n) % n);
  }
  // The block at grid row r, column c around a centre.
  std::int32_t block_at(std::int32_t cx, std::int32_t cz, int r, int c) const {
    return wrap(cx - 4 + c, bx_) + bx_ * wrap(cz - 4 + r, bz_);
  }
  std::array<std::int16_t, 81> grid() const {
    std::array<std::int16_t, 81> g{};
    for (int r = 0; r < 9; ++r) {
      for (int c = 0; c < 9; ++c)
        g[9 * r + c] = static_cast<std::int16_t>(block_at(cx_, cz_, r, c));
    }
    return g;
  }
  std::int32_t column_position(std::int32_t block) const {
    return (block % bx_) * bz_ + block / bx_;
  }

  // A reset at a position (20.12): the centre 3 x 3 first, then the rest of the grid.
  std::array<std::vector<ModelRequest>, 2> reset(std::int32_t x, std::int32_t z) {
    cx_ = x / kSpan;
    cz_ = z / kSpan;
    ox_ = x % kSpan;
    oz_ = z % kSpan;
    held_.clear();
    std::array<std::vector<ModelRequest>, 2> lists;
    for (int r = 3; r <= 5; ++r) {
      for (int c = 3; c <= 5; ++c) take(block_at(cx_, cz_, r, c), false, lists[0]);
    }
    for (int k = 0; k < 81; ++k) take(block_at(cx_, cz_, k / 9, k % 9), false, lists[1]);
    return lists;
  }

  struct Move {
    int crossed = 0;
    std::array<std::int16_t, 81> before{};
    std::set<std::int32_t> released;
    std::vector<ModelRequest> requests;  // in the order they are made
  };

  Move move(std::int32_t dx, std::int32_t dz) {
    Move m;
    m.before = grid();
    ox_ += dx;
    oz_ += dz;
    m.crossed |= step_axis(ox_, cx_, bx_, 4, 8);
    m.crossed |= step_axis(oz_, cz_, bz_, 1, 2);
    if (m.crossed == 0) return m;
    const auto now = grid();
    for (const std::int16_t b : m.before) {
      if (held_.contains(b) && std::find(now.begin(), now.end(), b) == now.end())
        m.released.insert(b);
    }
    for (const std::int32_t b : m.released) held_.erase(b);
    bool row_read = false;
    for (const int r : {0, 8}) {
      for (int c = 1; c <= 7; ++c) row_read |= take(now[9 * r + c], false, m.requests);
    }
    for (const int c : {0, 8}) {
      for (int r = 1; r <= 7; ++r) take(now[9 * r + c], true, m.requests);
    }
    for (const int k : kCorners) take(now[k], !row_read, m.requests);
    return m;
  }

  // The camera's window cell: -1, 0 or +1 blocks from the centre, plus 2.
  int window_x() const { return floor_blocks(ox_) + 2; }
  int window_z() const { return floor_blocks(oz_) + 2; }
  std::int32_t origin_x() const { return ox_; }
  std::int32_t origin_z() const { return oz_; }
  const std::set<std::int32_t>& held() const { return held_; }

 private:
  static int floor_blocks(std::int32_t v) { return v < 0 ? -1 : v >= kSpan ? 1 : 0; }

  // The origin left the centre block's reach: the centre moves one block that way.
  static int step_axis(std::int32_t& o, std::int32_t& centre, std::int32_t blocks, int below,
                       int above) {
    if (o < -kSpan) {
      o += kSpan;
      centre = wrap(centre - 1, blocks);
      return below;
    }
    if (o > kSpan) {
      o -= kSpan;
      centre = wrap(centre + 1, blocks);
      return above;
    }
    return 0;
  }

  bool take(std::int32_t block, bool column_file, std::vector<ModelRequest>& list) {
    if (!held_.insert(block).second) return false;
    list.push_back({block, column_file, column_file ? column_position(block) : block});
    return true;
  }

  std::int32_t bx_, bz_;
  std::int32_t cx_ = 0, cz_ = 0, ox_ = 0, oz_ = 0;
  std::set<std::int32_t> held_;
};

}  // namespace worldmap_terrain_test
