#pragma once

// The inspection schema of the game's globals and types, and path access over it: a path such as
// game_data.entry[2] or field_current_event_actor->layer_flags becomes a console address and a
// type, and the bytes there become a JSON value. Memory is read only through `GameMemory`;
// nothing here keeps state. The boot reads the built-in document once; tests build schemas of
// their own.

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "qel_core/json/json.h"
#include "qel_core/memory/memory.h"

namespace qel_core::inspect {

// An index into the schema's type list; absent means untyped.
using TypeRef = std::optional<std::uint64_t>;

struct Member {
  std::optional<std::string> name;
  std::uint32_t offset = 0;  // 0 for a bit field
  TypeRef type;
  // A bit field's width and the place of its lowest bit, counted from the record's first bit.
  std::optional<std::uint32_t> bit_size;
  std::optional<std::uint32_t> bit_offset;
};

struct Type {
  enum class Kind : std::uint8_t {
    Base,
    Typedef,
    Pointer,
    Array,
    Struct,
    Union,
    Enum,
    Function,
    Opaque
  };

  Kind kind = Kind::Opaque;
  std::optional<std::string> name;  // base, typedef, struct, union, enum, opaque
  std::uint32_t size = 0;           // base, struct, union, enum
  std::string encoding;             // base: "signed" or "unsigned"
  TypeRef target;                   // what a typedef names, or an array's element (`of`)
  std::uint32_t count = 0;          // array
  json::Value to;                   // pointer: a type index, "record " and a name, or null
  std::vector<Member> members;      // struct, union, in declared order
  std::map<std::string, std::int64_t, std::less<>> values;  // enum

  static Type base(std::string name, std::uint32_t size, std::string encoding);
  static Type typedef_of(std::string name, TypeRef type);
  static Type pointer(json::Value to);
  static Type array(TypeRef of, std::uint32_t count);
  static Type structure(std::optional<std::string> name, std::uint32_t size,
                        std::vector<Member> members);
  static Type union_of(std::optional<std::string> name, std::uint32_t size,
                       std::vector<Member> members);
  static Type enumeration(std::optional<std::string> name, std::uint32_t size,
                          std::map<std::string, std::int64_t, std::less<>> values);
  static Type function();
  static Type opaque(std::optional<std::string> name);
};

struct Global {
  std::uint32_t address = 0;
  std::optional<std::string> image;  // the program image that defines it
  TypeRef type;
};

// A place in game memory and the type found there (typedefs not yet followed). A bit field's
// place is its storage word.
struct Location {
  TypeRef type;
  std::uint32_t address = 0;
  bool operator==(const Location&) const = default;
};

class InspectError {
 public:
  enum class Kind { NoGlobal, BadPath, Memory };

  static InspectError no_global(std::string name) { return {Kind::NoGlobal, std::move(name), {}}; }
  static InspectError bad_path(std::string detail) {
    return {Kind::BadPath, std::move(detail), {}};
  }
  static InspectError memory(memory::OutOfBounds bounds) { return {Kind::Memory, {}, bounds}; }

  Kind kind() const { return kind_; }
  // "no global named " and the name, "bad path: " and the detail, or the bounds text.
  std::string message() const;
  bool operator==(const InspectError&) const = default;

 private:
  InspectError(Kind kind, std::string text, memory::OutOfBounds bounds)
      : kind_(kind), text_(std::move(text)), bounds_(bounds) {}
  Kind kind_;
  std::string text_;
  memory::OutOfBounds bounds_;
};

template <class T>
using Found = std::expected<T, InspectError>;

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class T>
using ByName = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

class Schema {
 public:
  ByName<Global> globals;
  std::vector<Type> types;
  ByName<std::uint64_t> records;  // record name to its struct's index

  // Reads a schema document: keys in any order, unknown keys skipped, an own key given twice
  // refused, the last of two equal names in `globals`, `records` or `values` kept. References
  // are not checked. The error is the JSON reader's, with its place.
  static json::Result<Schema> parse(std::string_view text);

  // The place a path names: a global's name, then member (.name), pointer (->name) and index
  // ([n]) steps; pointers on the way are read from memory.
  Found<Location> locate(std::string_view path, memory::GameMemory& memory) const;
  // The named member of the record at a place.
  Found<Location> member(Location record, std::string_view name) const;
  // What a pointer's `to` names.
  TypeRef pointee(const json::Value& to) const;
  std::uint32_t size_of(TypeRef type) const;
  // The value at a place, with `depth` levels of arrays and records expanded.
  Found<json::Value> decode(Location at, memory::GameMemory& memory, std::uint32_t depth) const;
  // The type reached by following typedefs; none for untyped (or a typedef to nothing).
  const Type* resolve(TypeRef type) const;

 private:
  std::uint32_t size_within(TypeRef type, std::size_t budget) const;
  Found<json::Value> decode_within(Location at, memory::GameMemory& memory,
                                   std::uint32_t depth) const;
  Found<json::Value> decode_record(const Type& record, std::uint32_t address,
                                   memory::GameMemory& memory, std::uint32_t depth) const;
  Found<Location> index(Location at, std::uint32_t i, memory::GameMemory& memory) const;
};

}  // namespace qel_core::inspect
