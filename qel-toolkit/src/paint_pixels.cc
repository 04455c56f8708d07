#include <cstdlib>
#include <cstring>
#include <vector>

#include "paint.h"

namespace qel_toolkit {
namespace {

// A fade's layer and what lies beneath it are window-sized and made afresh each time a dialog
// opens. Memory that large comes fresh from the system, or not, as the allocator's state left
// by all that ran before decides, and fresh pages cost more to touch than the drawing into
// them: the last few such buffers released are kept, so that the next of their size reuses one.
constexpr std::size_t kSmallest = std::size_t{128} << 10;
constexpr std::size_t kKeptBuffers = 4;
constexpr std::size_t kKeptBytes = std::size_t{64} << 20;

struct Buffer {
  void* data = nullptr;
  std::size_t bytes = 0;
};

struct Pool {
  std::vector<Buffer> kept;  // the one released last at the back
  std::size_t bytes = 0;
  ~Pool();
};

// Surfaces may outlive the thread's pool (an element destroyed at exit): past its end a
// released buffer is freed.
thread_local bool pool_gone = false;

Pool& pool() {
  thread_local Pool pool;
  return pool;
}

Pool::~Pool() {
  for (const Buffer& buffer : kept) std::free(buffer.data);
  kept.clear();
  pool_gone = true;
}

void* take(std::size_t bytes, bool cleared) {
  if (bytes >= kSmallest && !pool_gone) {
    Pool& p = pool();
    for (auto it = p.kept.rbegin(); it != p.kept.rend(); ++it) {
      if (it->bytes != bytes) continue;
      void* data = it->data;
      p.bytes -= bytes;
      p.kept.erase(std::next(it).base());
      if (cleared) std::memset(data, 0, bytes);
      return data;
    }
  }
  return std::calloc(bytes, 1);
}

struct Owned {
  void* data;
  std::size_t bytes;
};

void give_back(void* closure) {
  auto* owned = static_cast<Owned*>(closure);
  const Buffer buffer{owned->data, owned->bytes};
  delete owned;
  if (!buffer.data) return;
  if (buffer.bytes < kSmallest || buffer.bytes > kKeptBytes || pool_gone) {
    std::free(buffer.data);
    return;
  }
  Pool& p = pool();
  while (!p.kept.empty() && (p.kept.size() >= kKeptBuffers || p.bytes + buffer.bytes > kKeptBytes)) {
    p.bytes -= p.kept.front().bytes;
    std::free(p.kept.front().data);
    p.kept.erase(p.kept.begin());
  }
  p.kept.push_back(buffer);
  p.bytes += buffer.bytes;
}

const cairo_user_data_key_t kOwnedKey{};

}  // namespace

cairo_surface_t* make_pixels(int width, int height, bool cleared) {
  constexpr int kLargestSide = 32767;  // cairo's
  if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide)
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
  const std::size_t bytes = std::size_t(stride) * std::size_t(height);
  auto* owned = new Owned{take(bytes, cleared), bytes};
  cairo_surface_t* surface =
      owned->data ? cairo_image_surface_create_for_data(static_cast<unsigned char*>(owned->data),
                                                        CAIRO_FORMAT_ARGB32, width, height, stride)
                  : nullptr;
  if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface, &kOwnedKey, owned, give_back) != CAIRO_STATUS_SUCCESS) {
    if (surface) cairo_surface_destroy(surface);
    give_back(owned);
    return cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, -1);  // an error surface
  }
  return surface;
}

}  // namespace qel_toolkit
