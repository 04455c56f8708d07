// A host reference of the wide-view tests, written from their rules, for random agreement.
#pragma once

#include <cstdint>

namespace scene_hooks_test::reference {

struct Settings {
  std::uint32_t reach_x = 0, reach_y = 0, pull_back = 0, around = 0, margin = 0;
};

struct Projection {
  std::uint32_t sz = 0, h = 0;
  std::int32_t screen_x = 0, screen_y = 0;  // 16.16
  std::int32_t offset_x = 0, offset_y = 0;
  std::int32_t view_x = 0, view_y = 0, view_z = 0;
};

// `vertices` are the face's entries in order; `age` is the ring's count minus projection_count.
bool face_visible(const Settings& s, const Projection* vertices, std::uint32_t vertex_count,
                  std::uint32_t age, std::int32_t x_limit, std::int32_t y_limit);
bool points_visible(const Settings& s, const Projection* points, std::uint32_t age);
bool square_visible(const Settings& s, std::int32_t x, std::int32_t y, std::int32_t z,
                    std::int32_t half, std::int32_t height, std::int32_t extra_x,
                    std::int32_t extra_y, std::uint32_t h, std::int32_t ofx, std::int32_t ofy);

}  // namespace scene_hooks_test::reference
