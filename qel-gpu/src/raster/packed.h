/*
 * Narrows a draw's shader and primitive into small plain structs and widens them again on the way
 * out. The check comes first: packing casts without looking, so a value outside the widths would
 * lose its high bits silently and another draw would come back. Shader and primitive are packed
 * and unpacked separately, the primitive by visiting a variant whose alternatives match the wide
 * ones. A fill travels in its wide form in both directions.
 */
#pragma once

// A draw as the drawing thread's ring holds it: its shader and primitive in the widths the
// processor's registers and command words give them (coordinates within +-2048, colours and
// texture coordinates bytes, pages and tables within video memory), so that a job is two cache
// lines instead of five; what the ring's two sides hand over is then what each draw costs. A
// packed draw unpacks to the one packed.

#include <cstdint>
#include <variant>

#include "qel_gpu/pixels.h"

namespace qel_gpu::raster::packed {

// The 16-bit fields come first and the bytes after them, so no padding falls between members.
struct Shader {
  std::uint16_t page_x, page_y, clut_x, clut_y;
  std::uint8_t window_and_u, window_and_v, window_or_u, window_or_v;
  std::uint8_t blend_mode, texture_depth;
  std::uint8_t flags;  // the Flag bits below
};

// Each value is a bit of its own, so any combination fits the one byte: textured and dithered is 2
// | 16 = 18. The last one stands for a mask value of 0x8000, not for a boolean of the wide shader.
enum Flag : std::uint8_t {
  kSemiTransparent = 1,
  kTextured = 2,
  kRawTexture = 4,
  kGouraud = 8,
  kDither = 16,
  kCheckMask = 32,
  kMaskOr = 64,
};

// Ten bytes with its padding, as the five bytes after the coordinates are rounded up to a multiple
// of two.
struct Vertex {
  std::int16_t x, y;
  std::uint8_t r, g, b, u, v;
};

// The area travels with the vertices instead of being worked out again on the other side.
struct Triangle {
  Vertex vertices[3];
  std::int32_t area;
};

// The texture steps are signed, since a sprite may walk its texture backwards.
struct Sprite {
  std::int16_t x, y;
  std::uint8_t r, g, b, u, v;
  std::int8_t du, dv;
};

// Holds deltas, not a second end. prepare_line limits them to 1023 and 511 either way, well inside
// 16 bits.
struct Line {
  std::int16_t x0, y0, dx, dy;
  std::uint8_t colour0[3], colour1[3];
};

using Op = std::variant<raster::Fill, Triangle, Sprite, Line>;

// Whether a draw lies within the widths above (every draw the processor makes does).
inline bool fits(const raster::Shader& s, const PixelsOp& op) {
  // Taking 64 bits keeps a large unsigned value large: 0xFFFFFFFF arrives as 4294967295 and is
  // refused, where a 32-bit signed parameter would see -1.
  const auto byte = [](std::int64_t v) { return v >= 0 && v <= 255; };
  const auto half = [](std::int64_t v) { return v >= -32768 && v <= 32767; };
  // The mask value has to be one of the two that a single flag can bring back; a value of 1 would
  // return as 0x8000.
  if (s.page_x > 0xFFFF || s.page_y > 0xFFFF || s.clut_x > 0xFFFF || s.clut_y > 0xFFFF ||
      !byte(s.window_and_u) || !byte(s.window_and_v) || !byte(s.window_or_u) ||
      !byte(s.window_or_v) || !byte(s.blend_mode) || !byte(s.texture_depth) ||
      (s.mask_or != 0 && s.mask_or != 0x8000)) {
    return false;
  }
  // A local struct cannot use the function's local variables, so the two range checks are handed
  // in as members.
  struct Fits {
    decltype(byte) in_byte;
    decltype(half) in_half;
    // Stored unnarrowed, so there is nothing that could be lost.
    bool operator()(const raster::Fill&) const { return true; }
    bool operator()(const raster::Triangle& t) const {
      for (const raster::Vertex& v : t.vertices) {
        if (!in_half(v.x) || !in_half(v.y) || !in_byte(v.r) || !in_byte(v.g) || !in_byte(v.b) ||
            !in_byte(v.u) || !in_byte(v.v)) {
          return false;
        }
      }
      return t.area >= 0 && t.area <= INT32_MAX;
    }
    bool operator()(const raster::Sprite& p) const {
      return in_half(p.x) && in_half(p.y) && in_byte(p.r) && in_byte(p.g) && in_byte(p.b) &&
             in_byte(p.u) && in_byte(p.v) && p.du >= -128 && p.du <= 127 && p.dv >= -128 &&
             p.dv <= 127;
    }
    bool operator()(const raster::Line& l) const {
      for (int i = 0; i < 3; ++i) {
        if (!in_byte(l.colour0[i]) || !in_byte(l.colour1[i])) return false;
      }
      return in_half(l.x0) && in_half(l.y0) && in_half(l.dx) && in_half(l.dy);
    }
  };
  return std::visit(Fits{byte, half}, op);
}

// Requires that fits accepted the shader; the casts drop high bits without a sign.
inline Shader pack(const raster::Shader& s) {
  // Mixing the enum with 0 makes the result an int, hence the cast back to a byte around the
  // combined flags.
  const auto flag = [](bool on, Flag f) { return on ? f : 0; };
  return {
      static_cast<std::uint16_t>(s.page_x),
      static_cast<std::uint16_t>(s.page_y),
      static_cast<std::uint16_t>(s.clut_x),
      static_cast<std::uint16_t>(s.clut_y),
      static_cast<std::uint8_t>(s.window_and_u),
      static_cast<std::uint8_t>(s.window_and_v),
      static_cast<std::uint8_t>(s.window_or_u),
      static_cast<std::uint8_t>(s.window_or_v),
      static_cast<std::uint8_t>(s.blend_mode),
      static_cast<std::uint8_t>(s.texture_depth),
      static_cast<std::uint8_t>(flag(s.semi_transparent, kSemiTransparent) |
                                flag(s.textured, kTextured) | flag(s.raw_texture, kRawTexture) |
                                flag(s.gouraud, kGouraud) | flag(s.dither, kDither) |
                                flag(s.check_mask, kCheckMask) | flag(s.mask_or != 0, kMaskOr))};
}

inline raster::Shader unpack(const Shader& p) {
  raster::Shader s;
  s.semi_transparent = (p.flags & kSemiTransparent) != 0;
  s.blend_mode = p.blend_mode;
  s.page_x = p.page_x;
  s.page_y = p.page_y;
  s.clut_x = p.clut_x;
  s.clut_y = p.clut_y;
  s.window_and_u = p.window_and_u;
  s.window_and_v = p.window_and_v;
  s.window_or_u = p.window_or_u;
  s.window_or_v = p.window_or_v;
  s.texture_depth = p.texture_depth;
  // Restores the full mask value from its bit, the reverse of the test against zero in pack.
  s.mask_or = (p.flags & kMaskOr) != 0 ? 0x8000 : 0;
  s.textured = (p.flags & kTextured) != 0;
  s.raw_texture = (p.flags & kRawTexture) != 0;
  s.gouraud = (p.flags & kGouraud) != 0;
  s.dither = (p.flags & kDither) != 0;
  s.check_mask = (p.flags & kCheckMask) != 0;
  return s;
}

// Like the shader's pack, only for draws that fits accepted. std::visit needs an overload here for
// each alternative, so a new kind of primitive has to be added to Fits, Packer and Unpacker
// together.
inline Op pack(const PixelsOp& op) {
  struct Packer {
    Op operator()(const raster::Fill& f) const { return f; }
    Op operator()(const raster::Triangle& t) const {
      Triangle out{};
      for (int i = 0; i < 3; ++i) {
        const raster::Vertex& v = t.vertices[i];
        out.vertices[i] = {static_cast<std::int16_t>(v.x), static_cast<std::int16_t>(v.y),
                           static_cast<std::uint8_t>(v.r), static_cast<std::uint8_t>(v.g),
                           static_cast<std::uint8_t>(v.b), static_cast<std::uint8_t>(v.u),
                           static_cast<std::uint8_t>(v.v)};
      }
      out.area = static_cast<std::int32_t>(t.area);
      return out;
    }
    Op operator()(const raster::Sprite& s) const {
      return Sprite{static_cast<std::int16_t>(s.x), static_cast<std::int16_t>(s.y),
                    static_cast<std::uint8_t>(s.r), static_cast<std::uint8_t>(s.g),
                    static_cast<std::uint8_t>(s.b), static_cast<std::uint8_t>(s.u),
                    static_cast<std::uint8_t>(s.v), static_cast<std::int8_t>(s.du),
                    static_cast<std::int8_t>(s.dv)};
    }
    Op operator()(const raster::Line& l) const {
      Line out{static_cast<std::int16_t>(l.x0),
               static_cast<std::int16_t>(l.y0),
               static_cast<std::int16_t>(l.dx),
               static_cast<std::int16_t>(l.dy),
               {},
               {}};
      for (int i = 0; i < 3; ++i) {
        out.colour0[i] = static_cast<std::uint8_t>(l.colour0[i]);
        out.colour1[i] = static_cast<std::uint8_t>(l.colour1[i]);
      }
      return out;
    }
  };
  return std::visit(Packer{}, op);
}

// Every conversion here widens, so nothing needs checking on this side.
inline PixelsOp unpack(const Op& op) {
  struct Unpacker {
    PixelsOp operator()(const raster::Fill& f) const { return f; }
    PixelsOp operator()(const Triangle& t) const {
      raster::Triangle out;
      for (int i = 0; i < 3; ++i) {
        const Vertex& v = t.vertices[i];
        // Filled by position, so this order has to follow the members of the wide vertex.
        out.vertices[i] = {v.x, v.y, v.r, v.g, v.b, v.u, v.v};
      }
      out.area = t.area;
      return out;
    }
    PixelsOp operator()(const Sprite& s) const {
      // The wide sprite begins with its colour and the packed one with its position. Both lists
      // are positional, and a swapped pair could compile and draw wrongly.
      return raster::Sprite{s.r, s.g, s.b, s.x, s.y, s.u, s.v, s.du, s.dv};
    }
    PixelsOp operator()(const Line& l) const {
      return raster::Line{l.x0,
                          l.y0,
                          l.dx,
                          l.dy,
                          {l.colour0[0], l.colour0[1], l.colour0[2]},
                          {l.colour1[0], l.colour1[1], l.colour1[2]}};
    }
  };
  return std::visit(Unpacker{}, op);
}

}  // namespace qel_gpu::raster::packed
