/*
 * Gives FreeType a library whose memory comes from malloc and is recorded block by block, so that
 * blocks still recorded after its shutdown are freed with the object. FreeType calls the static
 * functions back, and they find their object through memory->user. A mutex guards the record, and
 * an atomic counts the live objects.
 */
#include "freetype_library.h"

#include FT_MODULE_H

#include <atomic>
#include <cstdlib>
#include <new>

namespace qel_toolkit {
namespace {

std::atomic<std::size_t> libraries_alive{0};

}  // namespace

std::shared_ptr<FreeTypeLibrary> FreeTypeLibrary::make() {
  std::shared_ptr<FreeTypeLibrary> made(new FreeTypeLibrary);
  if (FT_New_Library(&made->memory_, &made->library_) != 0) return nullptr;
  FT_Add_Default_Modules(made->library_);
  FT_Set_Default_Properties(made->library_);
  return made;
}

FreeTypeLibrary::FreeTypeLibrary() {
  memory_.user = this;
  memory_.alloc = allocate;
  memory_.free = release;
  memory_.realloc = reallocate;
  ++libraries_alive;
}

FreeTypeLibrary::~FreeTypeLibrary() {
  // FreeType shuts down first: it calls release, which still needs blocks_ and the mutex. The loop
  // then frees what is left.
  if (library_) FT_Done_Library(library_);
  for (void* block : blocks_) std::free(block);
  --libraries_alive;
}

std::size_t FreeTypeLibrary::blocks() const {
  std::lock_guard lock(mutex_);
  return blocks_.size();
}

std::size_t FreeTypeLibrary::alive() { return libraries_alive; }

void* FreeTypeLibrary::allocate(FT_Memory memory, long size) {
  auto* self = static_cast<FreeTypeLibrary*>(memory->user);
  void* block = std::malloc(static_cast<std::size_t>(size));
  if (!block) return nullptr;
  std::lock_guard lock(self->mutex_);
  try {
    self->blocks_.insert(block);
  } catch (const std::bad_alloc&) {
    std::free(block);
    return nullptr;
  }
  return block;
}

void FreeTypeLibrary::release(FT_Memory memory, void* block) {
  auto* self = static_cast<FreeTypeLibrary*>(memory->user);
  {
    std::lock_guard lock(self->mutex_);
    // Erased before the free: another thread may be given a freed address at once, and a late
    // erase would drop its new entry.
    self->blocks_.erase(block);
  }
  std::free(block);
}

void* FreeTypeLibrary::reallocate(FT_Memory memory, long, long new_size, void* block) {
  auto* self = static_cast<FreeTypeLibrary*>(memory->user);
  std::lock_guard lock(self->mutex_);
  void* moved = std::realloc(block, static_cast<std::size_t>(new_size));
  // A failed realloc leaves the old block valid, so it stays recorded.
  if (!moved) return nullptr;
  self->blocks_.erase(block);
  try {
    self->blocks_.insert(moved);
  } catch (const std::bad_alloc&) {
    // Untracked, it is still FreeType's to free.
  }
  return moved;
}

}  // namespace qel_toolkit
