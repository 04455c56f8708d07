#pragma once

// The JSON layer of every component: parsing with positions and the system's own syntax
// messages, typed readers with one message family, the three writers, strict equality, the
// command layer's argument readers and the one-line diagnostic forms.
//
// The layer's values are its own (value.h); the JSON library it parses with stays inside its
// sources. Read a value with the readers below (`Document::of`) and write it with the writers
// here.

#include <concepts>
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_core/json/value.h"
#include "qel_core/memory/function_ref.h"

namespace qel_core::json {

// At most this many arrays and objects nest; the next one fails with "recursion limit exceeded".
inline constexpr std::size_t kMaxDepth = 127;

// A place in a text: the line from 1, and the column counting the bytes read on that line
// through the one meant (0 before the first).
struct Position {
  std::uint64_t line = 1;
  std::uint64_t column = 0;
  bool operator==(const Position&) const = default;
};

// A reader's failure: its reason and, when it was read from text, the place it names.
struct Error {
  std::string reason;
  std::optional<Position> at;

  // The reason, followed by " at line L column C" when there is a place.
  std::string message() const;
  bool operator==(const Error&) const = default;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

class Document;

// One value of a document: a light handle, valid while its document lives.
class Node {
 public:
  struct Member;
  class Children;

  Kind kind() const;
  bool is_null() const { return kind() == Kind::Null; }
  bool is_number() const;
  bool is_integer() const { return kind() == Kind::Unsigned || kind() == Kind::Signed; }
  bool is_string() const { return kind() == Kind::String; }
  bool is_array() const { return kind() == Kind::Array; }
  bool is_object() const { return kind() == Kind::Object; }

  // The payload of the matching kind; anything for another kind.
  bool boolean() const;
  std::uint64_t unsigned_value() const;
  std::int64_t signed_value() const;
  // Any number as a double.
  double number() const;
  std::string_view string() const;

  // Elements of an array or members of an object, repeats included, in text order.
  std::size_t size() const;
  Children children() const;
  // The value of the last member with the key, when this is an object that has one.
  std::optional<Node> find(std::string_view key) const;

  // Where the value's text ends (its last byte), when it was read from text.
  std::optional<Position> end() const;
  // This value as a generic value; of repeated keys the later wins.
  Value value() const;
  // How messages name the value: null, boolean `true`, integer `5`, floating point `1.5`,
  // string "x", sequence or map.
  std::string describe() const;

 private:
  friend class Document;
  Node(const Document* document, std::uint32_t index) : document_(document), index_(index) {}

  const Document* document_;
  std::uint32_t index_;
};

// An element of an array (without a key) or a member of an object (with its key and the place
// where the key's text ends).
struct Node::Member {
  std::string_view key;
  std::optional<Position> key_end;
  Node value;
};

class Node::Children {
 public:
  class iterator {
   public:
    using value_type = Member;
    using difference_type = std::ptrdiff_t;
    Member operator*() const;
    iterator& operator++();
    iterator operator++(int) {
      iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const iterator&) const = default;

   private:
    friend class Children;
    iterator(const Document* d, std::uint32_t i) : document_(d), index_(i) {}
    const Document* document_ = nullptr;
    std::uint32_t index_ = 0;
  };
  iterator begin() const { return {document_, first_}; }
  iterator end() const { return {document_, last_}; }

 private:
  friend class Node;
  Children(const Document* d, std::uint32_t first, std::uint32_t last)
      : document_(d), first_(first), last_(last) {}
  const Document* document_;
  std::uint32_t first_;
  std::uint32_t last_;
};

// A parsed value as a tree that keeps every key in text order, repeats included, and where each
// value's text ends. A document made from a generic value has no places.
class Document {
 public:
  static Document of(const Value& value);

  Node root() const { return {this, 0}; }
  Value value() const { return root().value(); }

 private:
  friend class Node;
  friend class Node::Children::iterator;
  friend Result<Document> parse(std::string_view text);

  // What fills the entries: from the parser's events, and from a generic value.
  struct Builder;
  struct Flattener;

  // One value, its subtree's entries following it in text order. Offsets count in 32 bits: a
  // text has fewer than 4 GiB bytes, and its pool of strings is no longer.
  struct Entry {
    Kind kind = Kind::Null;
    bool keyed = false;
    std::uint32_t count = 0;   // members or elements
    std::uint32_t extent = 1;  // entries in this value's subtree, itself included
    std::uint32_t key_length = 0;
    std::uint32_t text_length = 0;
    std::uint32_t key = 0;      // offset of the key in the pool
    std::uint32_t key_end = 0;  // offset in the text just past the key
    std::uint32_t end = 0;      // offset in the text just past the value
    union {
      bool boolean;
      std::uint64_t unsigned_value;
      std::int64_t signed_value;
      double number;
      std::uint32_t text;  // offset of a string in the pool
    } data{};
  };

  Position position(std::uint64_t offset) const;

  std::vector<Entry> entries_;
  std::string pool_;
  std::vector<std::uint64_t> newlines_;  // offsets of the text's line feeds
  bool placed_ = false;
};

// Parses one JSON text: a value with only white space (space, tab, line feed, carriage return)
// around it. A syntax error is one of the reasons of the system's list ("EOF while parsing a
// value", "trailing characters", "trailing comma", "recursion limit exceeded", ...) at its place.
Result<Document> parse(std::string_view text);
// `parse`, then the document's generic value.
Result<Value> parse_value(std::string_view text);
// `parse` and `parse_value` of a file's whole text: one of nothing but white space fails with
// "the file is empty", which is what its reader meant, not an end met at line 1 column 0.
Result<Document> parse_file(std::string_view text);
Result<Value> parse_file_value(std::string_view text);

// Writers. None of them throws; text that is not UTF-8 is written with U+FFFD in its place.
// One line without spaces: the command layer's replies (and records kept in their own order).
std::string write_compact(const Value& value);
std::string write_compact(const OrderedValue& value);
// Two spaces a level, "[]" and "{}" when empty, no final line break: keys in ascending byte order
// (the generic form, as of a backup file) ...
std::string write_pretty(const Value& value);
// ... or in the order they were inserted (the settings-file form).
std::string write_pretty(const OrderedValue& value);

// The same value with its objects' keys in ascending byte order: the generic form of a value
// built in declaration order.
Value generic(const OrderedValue& value);

// A 32-bit float as the number whose shortest text is the float's own (28.648, not
// 28.648000717163086); null when it is not finite.
Value f32(float value);

// Equality under which an integer never equals a floating-point number (1 is not 1.0).
bool equal(const Value& a, const Value& b);

// --- The one message family of every reader -------------------------------------------------

// "invalid type: D, expected E", D the node's description.
Error invalid_type(Node node, std::string_view expected);
// "invalid value: D, expected E".
Error invalid_value(Node node, std::string_view expected);
// "invalid length N, expected E" (E "fewer elements in array", "3 elements", ...).
Error invalid_length(Node node, std::size_t length, std::string_view expected);
// "unknown field `k`, expected one of `a`, `b`, `c`" (two names: "`a` or `b`").
Error unknown_field(const Node::Member& member, std::span<const std::string_view> expected);
// "unknown variant `v`, expected `a` or `b`" (three or more: "one of `a`, `b`, `c`").
Error unknown_variant(std::string_view name, std::optional<Position> at,
                      std::span<const std::string_view> expected);
// "missing field `k`", placed at the end of the record that lacks it.
Error missing_field(Node record, std::string_view key);
// "duplicate field `k`", placed at the end of the repeated key.
Error duplicate_field(const Node::Member& member);
// Any other sentence of a reader, placed at the end of the node.
Error invalid(Node node, std::string reason);

// --- Typed readers ---------------------------------------------------------------------------

// Integers of every width from u8 to i64 ("invalid value: integer `300`, expected u8",
// "invalid type: string \"5\", expected u32").
template <std::integral T>
requires(!std::same_as<T, bool>) Result<T> read_integer(Node node);
Result<bool> read_boolean(Node node);
Result<std::string> read_string(Node node);
// Any number, rounded to the nearest 32-bit float.
Result<float> read_f32(Node node);
Result<double> read_f64(Node node);
// null only ("expected unit").
Status read_unit(Node node);

// A choice of named values: the name as a string, or a one-member object whose value is null.
// Gives the position of the name in `names`.
Result<std::size_t> read_choice(Node node, std::span<const std::string_view> names);

// A choice whose values may carry a value: the bare name for a value without one, a one-member
// object {name: value} for a value with one (and {name: null} for one without).
struct VariantShape {
  std::string_view name;
  bool carries_value = false;
};
struct Variant {
  std::size_t index = 0;
  std::optional<Node> value;  // present for a value that carries one
};
Result<Variant> read_variant(Node node, std::span<const VariantShape> shapes);

// The elements of an array, each read in order; anything else is "expected a sequence".
Status read_sequence(Node node, FunctionRef<Status(Node)> element);
// An array of exactly `count` elements ("invalid length 2, expected 3 elements").
Status read_tuple(Node node, std::size_t count, FunctionRef<Status(std::size_t, Node)> element);

// A record read by key (any order, each key at most once) or from an array of its values in
// declaration order. An absent member keeps what its target holds (its default) unless it is
// required; keys that are no member are refused or skipped, as the record says.
struct Field {
  std::string_view key;
  std::function<Status(Node)> read;
  bool required = false;
};
enum class UnknownKeys { Refuse, Skip };
Status read_record(Node node, std::string_view name, std::initializer_list<Field> fields,
                   UnknownKeys unknown = UnknownKeys::Refuse);

// A field read into a target with the reader of its type.
template <class T>
Field field(std::string_view key, T& target, bool required = false);
// A field holding one of the named values of a choice, stored as its position.
template <class E>
Field choice_field(std::string_view key, E& target, std::span<const std::string_view> names) {
  return {key, [&target, names](Node v) -> Status {
            auto k = read_choice(v, names);
            if (!k) return std::unexpected(std::move(k.error()));
            target = static_cast<E>(*k);
            return {};
          }};
}

// --- The command layer's arguments -----------------------------------------------------------
// Each reads one member of a command object; anything but the form named counts as absent.

// The member of an object, when it has one.
const Value* member(const Value& object, std::string_view key);
// A JSON number holding a non-negative integer, as an integer argument reads it.
std::optional<std::uint64_t> integer_value(const Value& value);

// A JSON number holding a non-negative integer (1.0, 1e3, -1, "3" and null are absent).
std::optional<std::uint64_t> integer_argument(const Value& command, std::string_view key);
// As `integer_argument`, and absent from 4294967296 on.
std::optional<std::uint32_t> u32_argument(const Value& command, std::string_view key);
// The literals true and false.
std::optional<bool> boolean_argument(const Value& command, std::string_view key);
// A JSON string.
std::optional<std::string_view> string_argument(const Value& command, std::string_view key);
// Any JSON number, as a 32-bit float.
std::optional<float> coordinate_argument(const Value& command, std::string_view key);
// A value that is a JSON number, as a 32-bit float (an element of a coordinate array).
std::optional<float> coordinate_value(const Value& value);

// --- Integers in text, in the system's own words ---------------------------------------------

// The digits of one integer in the radix (2 to 36), with an optional leading "+" (or "-" for a
// signed type): "cannot parse integer from empty string", "invalid digit found in string",
// "number too large to fit in target type", "number too small to fit in target type".
template <std::integral T>
requires(!std::same_as<T, bool>) std::expected<T, std::string> parse_integer(std::string_view text,
                                                                             unsigned radix = 10);

// --- One-line diagnostic forms ---------------------------------------------------------------

namespace diagnostic {

// Text in double quotes with its escapes: "a \"b\"".
std::string quoted(std::string_view text);
// A number as the record's text shows it: 28.648, 1.0.
std::string number(double value);
std::string number(float value);
// Name { member: value, … }; a record without members is its bare name.
std::string record(std::string_view name,
                   std::initializer_list<std::pair<std::string_view, std::string>> members);
// Name(value): a choice that carries a value.
std::string variant(std::string_view name, std::string_view value);
// [a, b]: the items as given.
std::string list(std::span<const std::string> items);
// {key: value, …}: the entries as given.
std::string map(std::span<const std::pair<std::string, std::string>> entries);

}  // namespace diagnostic

// --- Templates -------------------------------------------------------------------------------

namespace detail {

template <class T>
constexpr std::string_view integer_name() {
  if constexpr (std::is_signed_v<T>) {
    if constexpr (sizeof(T) == 1) return "i8";
    if constexpr (sizeof(T) == 2) return "i16";
    if constexpr (sizeof(T) == 4) return "i32";
    if constexpr (sizeof(T) == 8) return "i64";
  } else {
    if constexpr (sizeof(T) == 1) return "u8";
    if constexpr (sizeof(T) == 2) return "u16";
    if constexpr (sizeof(T) == 4) return "u32";
    if constexpr (sizeof(T) == 8) return "u64";
  }
}

std::expected<std::uint64_t, std::string> parse_magnitude(std::string_view digits, unsigned radix,
                                                          std::uint64_t limit, bool negative);

}  // namespace detail

template <std::integral T>
requires(!std::same_as<T, bool>) Result<T> read_integer(Node node) {
  constexpr std::string_view name = detail::integer_name<T>();
  if (node.kind() == Kind::Unsigned) {
    const std::uint64_t v = node.unsigned_value();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max())) {
      return std::unexpected(invalid_value(node, name));
    }
    return static_cast<T>(v);
  }
  if (node.kind() == Kind::Signed) {
    const std::int64_t v = node.signed_value();
    if constexpr (std::is_unsigned_v<T>) {
      return std::unexpected(invalid_value(node, name));
    } else {
      if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min())) {
        return std::unexpected(invalid_value(node, name));
      }
      return static_cast<T>(v);
    }
  }
  return std::unexpected(invalid_type(node, name));
}

template <class T>
Field field(std::string_view key, T& target, bool required) {
  return {key,
          [&target](Node v) -> Status {
            auto read = [&] {
              if constexpr (std::same_as<T, bool>) {
                return read_boolean(v);
              } else if constexpr (std::integral<T>) {
                return read_integer<T>(v);
              } else if constexpr (std::same_as<T, float>) {
                return read_f32(v);
              } else if constexpr (std::same_as<T, double>) {
                return read_f64(v);
              } else {
                static_assert(std::same_as<T, std::string>, "no reader for this type");
                return read_string(v);
              }
            }();
            if (!read) return std::unexpected(std::move(read.error()));
            target = std::move(*read);
            return {};
          },
          required};
}

template <std::integral T>
requires(!std::same_as<T, bool>) std::expected<T, std::string> parse_integer(std::string_view text,
                                                                             unsigned radix) {
  bool negative = false;
  if (text.size() > 1 && (text[0] == '+' || (std::is_signed_v<T> && text[0] == '-'))) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const std::uint64_t limit =
      negative ? static_cast<std::uint64_t>(-(std::numeric_limits<T>::min() + 1)) + 1
               : static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  auto magnitude = detail::parse_magnitude(text, radix, limit, negative);
  if (!magnitude) return std::unexpected(std::move(magnitude.error()));
  if (negative) return static_cast<T>(-static_cast<std::int64_t>(*magnitude - 1) - 1);
  return static_cast<T>(*magnitude);
}

}  // namespace qel_core::json
