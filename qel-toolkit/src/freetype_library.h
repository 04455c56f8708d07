#pragma once

// FreeType's library for the text engine's faces, with the memory FreeType takes for it. The
// engine and each face it made hold it: Cairo lets go of a face when its own caches do, perhaps
// after the engine has gone, and the library must outlive every face.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace qel_toolkit {

class FreeTypeLibrary {
 public:
  // None where FreeType cannot start.
  static std::shared_ptr<FreeTypeLibrary> make();
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
  // Ends the library, then frees what it still holds: Cairo 1.16 drops its pointer to the axis
  // record it asks of a variable face without giving it back.
  ~FreeTypeLibrary();

  FT_Library get() const { return library_; }
  // Blocks FreeType holds now.
  std::size_t blocks() const;
  // Libraries not yet ended, in every thread.
  static std::size_t alive();

 private:
  FreeTypeLibrary();
  static void* allocate(FT_Memory memory, long size);
  static void release(FT_Memory memory, void* block);
  static void* reallocate(FT_Memory memory, long size, long new_size, void* block);

  FT_MemoryRec_ memory_{};
  // Faces may end on whichever thread Cairo lets go of them.
  mutable std::mutex mutex_;
  std::unordered_set<void*> blocks_;
  FT_Library library_ = nullptr;
};

}  // namespace qel_toolkit
