// The battle object suites' model: a chain of parts, each showing one triangle, with one small
// image and the header values the object code reads.
#pragma once

#include <cstdint>

#include "qel_testkit/gear_model/gear_files.h"
#include "qel_testkit/models/model_builder.h"

namespace battle_object_models {

inline qel_testkit::models::Model triangle(std::int16_t size) {
  namespace models_kit = qel_testkit::models;
  models_kit::Model m;
  m.vertices = {{0, 0, 0}, {size, 0, 0}, {0, size, 0}};
  m.normals = {{0, 0, -4096}};
  models_kit::Primitive p;
  p.indices = {0, 1, 2, 0};
  p.aux = {0x10, 0x20, 0x30, 0x20};
  m.groups = {{models_kit::kF3, {p}}};
  return m;
}

// A model file of `parts` parts in a chain, each showing model 0 of a one-model group.
inline qel_testkit::gear_model::ModelFile model_file(std::uint32_t parts = 2) {
  namespace gear_kit = qel_testkit::gear_model;
  gear_kit::ModelFile f;
  f.images = {{0x1100, 0, 0, 4, 6, 2, 1, {0x1111, 0x2222}}};
  f.models = {triangle(40)};
  for (std::uint32_t k = 0; k < parts; k++) {
    f.nodes.push_back({0, static_cast<std::uint16_t>(k == 0 ? gear_kit::kNone : k - 1)});
  }
  f.header.h2 = 1000;
  f.header.shadow_half_x = 300;
  f.header.shadow_half_z = 200;
  f.header.scale = 4096;
  f.header.animation_byte = 0;
  return f;
}

}  // namespace battle_object_models
