// The prepare routines: the constant part of one primitive's packet (length byte, GPU code,
// texture coordinates with the effective texture page and CLUT, unlit colours, lit colours
// from face or vertex normals), written once when the model is built.
#include "dispatch/routines.h"
#include "models/models.h"
#include "runtime/memory.h"

using namespace models;

namespace {

u32 packet() { return at<u32>(kCurrentPacket); }
u32& cache() { return at<u32>(kLitColorCache); }

void set_length(u32 p, u8 words) { folded<u8>(p + 3) = words; }
void set_code(u32 p, u32 aux) { folded<u8>(p + 7) = folded<u8>(aux + 3); }
void copy_word(u32 p, u32 offset, u32 aux) { folded<u32>(p + offset) = folded<u32>(aux); }
void copy_half(u32 p, u32 offset, u32 from) { folded<u16>(p + offset) = folded<u16>(from); }

// The first UV word carries the CLUT, the second the texture page.
void set_uv_words(u32 p, u32 first, u32 second, u32 aux) {
  folded<u32>(p + first) = static_cast<u32>(at<u16>(kEffectiveClut)) << 16 | folded<u16>(aux + 4);
  folded<u32>(p + second) = static_cast<u32>(at<u16>(kEffectiveTpage)) << 16 | folded<u16>(aux + 6);
}

u16 index(u32 record, u32 i) { return folded<u16>(record + 2 * i); }
u32 vertex(u32 record, u32 i) { return at<u32>(kCurrentVertices) + 8u * index(record, i); }
u32 normal(u32 record, u32 i) { return at<u32>(kCurrentNormals) + 8u * index(record, i); }

void face_normal(u32 record, u32 out) {
  model_compute_face_normal(vertex(record, 0), vertex(record, 1), vertex(record, 2), out);
}

// The flat textured lit colour: a face normal computed now (into the cache when it is stored)
// or read from the cache, lit with NormalColor; the cache entry is stepped over in every mode.
void light_textured_face(u32 p, u32 record, u32 mode) {
  SVECTOR local;
  if (mode & kModeCompute) {
    const u32 n = (mode & kModeStore) ? cache() : reinterpret_cast<u32>(&local);
    face_normal(record, n);
    NormalColor(n, p + 4);
  } else if (mode & kModeFromCache) {
    NormalColor(cache(), p + 4);
  }
  cache() += 8;
}

// Gouraud colours of vertices 0 to 2 at packet offsets 4, 4 + step, 4 + 2 step: the aux
// colour word lit by the vertex normals (NCCT), or plain vertex light (NCT) without one.
void lit_corners(u32 p, u32 record, u32 aux, u32 step) {
  NormalColorCol3(normal(record, 0), normal(record, 1), normal(record, 2), aux, p + 4, p + 4 + step,
                  p + 4 + 2 * step);
}
void plain_lit_corners(u32 p, u32 record, u32 step) {
  NormalColor3(normal(record, 0), normal(record, 1), normal(record, 2), p + 4, p + 4 + step,
               p + 4 + 2 * step);
}

}  // namespace

extern "C" {

u32 model_prepare_f3_plain(u32 aux) {
  const u32 p = packet();
  set_length(p, 4);
  copy_word(p, 4, aux);
  return 1;
}

u32 model_prepare_f4_plain(u32 aux) {
  const u32 p = packet();
  set_length(p, 5);
  copy_word(p, 4, aux);
  return 1;
}

u32 model_prepare_f3_lit(u32 aux, u32 record, u32 mode) {
  const u32 p = packet();
  set_length(p, 4);
  if (mode == 0) {
    copy_word(p, 4, aux);
    return 1;
  }
  SVECTOR local;
  u32 n = reinterpret_cast<u32>(&local);
  if ((mode & kModeCompute) && (mode & kModeStore)) {
    copy_word(cache(), 0, aux);
    n = cache() + 4;
    face_normal(record, n);
    cache() += 12;
  } else if (mode & kModeCompute) {
    face_normal(record, n);
  } else if (mode & kModeFromCache) {
    n = cache() + 4;
    cache() += 12;
  }
  NormalColorCol(n, aux, p + 4);
  set_code(p, aux);
  return 1;
}

u32 model_prepare_ft3_plain(u32 aux) {
  if (model_apply_override_command(aux) == 0) return 0;
  const u32 p = packet();
  set_length(p, 7);
  set_uv_words(p, 12, 20, aux);
  copy_half(p, 28, aux);
  set_code(p, aux);
  return 1;
}

u32 model_prepare_ft4_plain(u32 aux) {
  if (model_apply_override_command(aux) == 0) return 0;
  const u32 p = packet();
  set_length(p, 9);
  copy_word(p, 4, aux);
  set_uv_words(p, 12, 20, aux);
  copy_half(p, 28, aux + 8);
  copy_half(p, 36, aux + 10);
  return 1;
}

u32 model_prepare_ft3_lit(u32 aux, u32 record, u32 mode) {
  if (model_apply_override_command(aux) == 0) return 0;
  const u32 p = packet();
  set_length(p, 7);
  set_uv_words(p, 12, 20, aux);
  copy_half(p, 28, aux);
  light_textured_face(p, record, mode);
  set_code(p, aux);
  return 1;
}

u32 model_prepare_ft4_lit(u32 aux, u32 record, u32 mode) {
  if (model_apply_override_command(aux) == 0) return 0;
  const u32 p = packet();
  set_length(p, 9);
  set_uv_words(p, 12, 20, aux);
  copy_half(p, 28, aux + 8);
  copy_half(p, 36, aux + 10);
  light_textured_face(p, record, mode);
  set_code(p, aux);
  return 1;
}

u32 model_prepare_g3_lit(u32 aux, u32 record, u32 mode) {
  const u32 p = packet();
  set_length(p, 6);
  if (mode & kModeStore) {
    copy_word(cache(), 0, aux);
    cache() += 4;
  }
  lit_corners(p, record, aux, 8);
  set_code(p, aux);
  return 1;
}

u32 model_prepare_g3_lit_uncached(u32 aux, u32 record) {
  const u32 p = packet();
  set_length(p, 6);
  lit_corners(p, record, aux, 8);
  set_code(p, aux);
  return 1;
}

u32 model_prepare_g4_lit(u32 aux, u32 record) {
  const u32 p = packet();
  set_length(p, 8);
  lit_corners(p, record, aux, 8);
  NormalColorCol(normal(record, 3), aux, p + 28);
  set_code(p, aux);
  return 1;
}

u32 model_prepare_gt3_lit(u32 aux, u32 record) {
  if (model_apply_override_command(aux) == 0) return 0;
  const u32 p = packet();
  set_length(p, 9);
  plain_lit_corners(p, record, 12);
  set_uv_words(p, 12, 24, aux);
  copy_half(p, 36, aux);
  set_code(p, aux);
  return 1;
}

u32 model_prepare_gt4_lit(u32 aux, u32 record) {
  if (model_apply_override_command(aux) == 0) return 0;
  const u32 p = packet();
  set_length(p, 12);
  plain_lit_corners(p, record, 12);
  NormalColor(normal(record, 3), p + 40);
  set_uv_words(p, 12, 24, aux);
  copy_half(p, 36, aux + 8);
  copy_half(p, 48, aux + 10);
  set_code(p, aux);
  return 1;
}

}  // extern "C"
