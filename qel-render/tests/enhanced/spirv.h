#pragma once

// What a SPIR-V module declares, read from its words: the vertex inputs by location, the
// members of its uniform block with their offsets, and its resources by binding.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace qel_render::enhanced::spirv {

struct Input {
  char kind = '?';  // 'f' float, 'u' unsigned integer, 'i' signed integer
  std::uint32_t components = 0;
  bool operator==(const Input&) const = default;
};

struct Module {
  std::map<std::uint32_t, Input> inputs;       // by location
  std::map<std::string, std::uint32_t> block;  // uniform block member -> byte offset
  // By binding (set 0): "uniform", "utexture", "texture" or "sampler".
  std::map<std::uint32_t, std::string> resources;
};

inline Module read(std::span<const std::uint32_t> words) {
  enum Op : std::uint32_t {
    Name = 5,
    MemberName = 6,
    TypeInt = 21,
    TypeFloat = 22,
    TypeVector = 23,
    TypeImage = 25,
    TypeSampler = 26,
    TypeStruct = 30,
    TypePointer = 32,
    Variable = 59,
    Decorate = 71,
    MemberDecorate = 72,
  };
  constexpr std::uint32_t kLocation = 30, kBinding = 33, kOffset = 35;
  std::map<std::uint32_t, Input> scalars;           // int and float types, and vectors of them
  std::map<std::uint32_t, std::uint32_t> image_of;  // image type -> sampled type
  std::map<std::uint32_t, bool> samplers;
  std::map<std::uint32_t, std::uint32_t> pointee;
  std::map<std::uint32_t, std::uint32_t> location, binding;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::uint32_t> offsets;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::string> member_names;
  std::map<std::uint32_t, std::uint32_t> members;  // struct -> member count
  struct Var {
    std::uint32_t id, type, storage;
  };
  std::vector<Var> variables;
  const auto text = [](std::span<const std::uint32_t> w) {
    std::string s;
    for (std::uint32_t word : w)
      for (int b = 0; b < 4; b++) {
        const char c = static_cast<char>(word >> (8 * b));
        if (c == 0) return s;
        s.push_back(c);
      }
    return s;
  };
  for (std::size_t at = 5; at < words.size();) {
    const std::uint32_t count = words[at] >> 16, op = words[at] & 0xFFFF;
    if (count == 0 || at + count > words.size()) break;
    const std::span<const std::uint32_t> w = words.subspan(at + 1, count - 1);
    switch (op) {
      case MemberName:
        member_names[{w[0], w[1]}] = text(w.subspan(2));
        break;
      case TypeInt:
        scalars[w[0]] = {w[2] ? 'i' : 'u', 1};
        break;
      case TypeFloat:
        scalars[w[0]] = {'f', 1};
        break;
      case TypeVector:
        scalars[w[0]] = {scalars[w[1]].kind, w[2]};
        break;
      case TypeImage:
        image_of[w[0]] = w[1];
        break;
      case TypeSampler:
        samplers[w[0]] = true;
        break;
      case TypeStruct:
        members[w[0]] = static_cast<std::uint32_t>(w.size() - 1);
        break;
      case TypePointer:
        pointee[w[0]] = w[2];
        break;
      case Variable:
        variables.push_back({w[1], w[0], w[2]});
        break;
      case Decorate:
        if (w[1] == kLocation) location[w[0]] = w[2];
        if (w[1] == kBinding) binding[w[0]] = w[2];
        break;
      case MemberDecorate:
        if (w[2] == kOffset) offsets[{w[0], w[1]}] = w[3];
        break;
      default:
        break;
    }
    at += count;
  }
  Module module;
  for (const Var& v : variables) {
    const std::uint32_t type = pointee[v.type];
    if (v.storage == 1 && location.contains(v.id) && scalars.contains(type))
      module.inputs[location[v.id]] = scalars[type];
    if (!binding.contains(v.id)) continue;
    const std::uint32_t at = binding[v.id];
    if (v.storage == 2 && members.contains(type)) {
      module.resources[at] = "uniform";
      for (std::uint32_t m = 0; m < members[type]; m++)
        module.block[member_names[{type, m}]] = offsets[{type, m}];
    } else if (image_of.contains(type)) {
      module.resources[at] = scalars[image_of[type]].kind == 'u' ? "utexture" : "texture";
    } else if (samplers.contains(type)) {
      module.resources[at] = "sampler";
    }
  }
  return module;
}

}  // namespace qel_render::enhanced::spirv
