// The readers' one message family, the typed readers and the command layer's arguments.

#include <algorithm>

#include "qel_core/json/json.h"

namespace qel_core::json {

namespace {

// Turns parsed JSON nodes into typed C++ values, words the errors for what does not fit, and picks
// optional arguments out of a command value. A typed reader checks the node's kind, then its
// shape, and hands the children to callbacks; the first error travels back to the caller and ends
// the reading. Errors carry a position taken from the node or from the member's key. The argument
// functions report no reason: an absent key and a value of the wrong kind both give an empty
// optional. Integer parsing from text stands apart and returns a plain message without a position.
std::string ticked(std::string_view name) { return "`" + std::string(name) + "`"; }

// "expected `a`", "expected `a` or `b`", "expected one of `a`, `b`, `c`"; `none` when there is
// nothing to expect.
std::string expecting(std::span<const std::string_view> names, std::string_view none) {
  if (names.empty()) return std::string(none);
  if (names.size() == 1) return "expected " + ticked(names[0]);
  if (names.size() == 2) return "expected " + ticked(names[0]) + " or " + ticked(names[1]);
  std::string out = "expected one of ";
  for (std::size_t k = 0; k < names.size(); k++) {
    if (k > 0) out += ", ";
    out += ticked(names[k]);
  }
  return out;
}

// T has to be named at the call, since nothing in the argument lets the compiler deduce it.
template <class T>
std::expected<T, Error> failed(Error e) {
  return std::unexpected(std::move(e));
}

}  // namespace

// The result lands in the middle of a message, as in "invalid type: integer `5`, expected a
// string", so scalars show their content while arrays and objects give only their shape.
std::string Node::describe() const {
  switch (kind()) {
    case Kind::Null:
      return "null";
    case Kind::Boolean:
      return boolean() ? "boolean `true`" : "boolean `false`";
    case Kind::Unsigned:
      return "integer `" + std::to_string(unsigned_value()) + "`";
    case Kind::Signed:
      return "integer `" + std::to_string(signed_value()) + "`";
    case Kind::Float:
      return "floating point `" + diagnostic::number(number()) + "`";
    case Kind::String:
      return "string " + diagnostic::quoted(string());
    case Kind::Array:
      return "sequence";
    case Kind::Object:
      return "map";
  }
  return "null";
}

// --- Messages --------------------------------------------------------------------------------

Error invalid_type(Node node, std::string_view expected) {
  return {"invalid type: " + node.describe() + ", expected " + std::string(expected), node.end()};
}

// For a node whose kind is acceptable but whose content is not, such as an object with two keys
// where one is wanted; a wrong kind goes to invalid_type.
Error invalid_value(Node node, std::string_view expected) {
  return {"invalid value: " + node.describe() + ", expected " + std::string(expected), node.end()};
}

Error invalid_length(Node node, std::size_t length, std::string_view expected) {
  return {"invalid length " + std::to_string(length) + ", expected " + std::string(expected),
          node.end()};
}

// The position is the end of the key, not of its value, so the error points at the name that was
// not recognised.
Error unknown_field(const Node::Member& member, std::span<const std::string_view> expected) {
  return {"unknown field " + ticked(member.key) + ", " + expecting(expected, "there are no fields"),
          member.key_end};
}

// The caller passes the position because a variant's name can be a string node or an object's key,
// and the two end at different places.
Error unknown_variant(std::string_view name, std::optional<Position> at,
                      std::span<const std::string_view> expected) {
  return {"unknown variant " + ticked(name) + ", " + expecting(expected, "there are no variants"),
          at};
}

// An absent key has no place of its own, so the error points at the end of the record that lacks
// it.
Error missing_field(Node record, std::string_view key) {
  return {"missing field " + ticked(key), record.end()};
}

Error duplicate_field(const Node::Member& member) {
  return {"duplicate field " + ticked(member.key), member.key_end};
}

Error invalid(Node node, std::string reason) { return {std::move(reason), node.end()}; }

// --- Scalars ---------------------------------------------------------------------------------

Result<bool> read_boolean(Node node) {
  if (node.kind() != Kind::Boolean) return failed<bool>(invalid_type(node, "a boolean"));
  return node.boolean();
}

Result<std::string> read_string(Node node) {
  if (!node.is_string()) return failed<std::string>(invalid_type(node, "a string"));
  return std::string(node.string());
}

// The number passes through double and is then narrowed, so precision can be lost without an
// error: 16777217 becomes 16777216.
Result<float> read_f32(Node node) {
  if (!node.is_number()) return failed<float>(invalid_type(node, "f32"));
  return static_cast<float>(node.number());
}

Result<double> read_f64(Node node) {
  if (!node.is_number()) return failed<double>(invalid_type(node, "f64"));
  return node.number();
}

Status read_unit(Node node) {
  if (!node.is_null()) return std::unexpected(invalid_type(node, "unit"));
  return {};
}

// --- Choices ---------------------------------------------------------------------------------

Result<Variant> read_variant(Node node, std::span<const VariantShape> shapes) {
  // Kept in the order of `shapes`, so a position found here also indexes `shapes`; the same list
  // serves the error messages.
  std::vector<std::string_view> names;
  names.reserve(shapes.size());
  for (const VariantShape& s : shapes) names.push_back(s.name);
  auto index_of = [&](std::string_view name) -> std::optional<std::size_t> {
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::nullopt;
    return static_cast<std::size_t>(it - names.begin());
  };

  if (node.is_string()) {
    const auto k = index_of(node.string());
    if (!k) return failed<Variant>(unknown_variant(node.string(), node.end(), names));
    if (shapes[*k].carries_value) {
      return failed<Variant>(
          Error{"invalid type: unit variant, expected newtype variant", node.end()});
    }
    return Variant{*k, std::nullopt};
  }
  if (!node.is_object()) return failed<Variant>(invalid_type(node, "string or map"));
  // This has to precede the access to the first child below, which an empty object does not have.
  if (node.size() != 1) {
    return failed<Variant>(invalid_value(node, "map with a single key"));
  }
  const Node::Member m = *node.children().begin();
  const auto k = index_of(m.key);
  if (!k) return failed<Variant>(unknown_variant(m.key, m.key_end, names));
  if (shapes[*k].carries_value) return Variant{*k, m.value};
  // A variant without a value still accepts the object form, but then null is the one value
  // allowed.
  if (auto unit = read_unit(m.value); !unit) return failed<Variant>(std::move(unit.error()));
  return Variant{*k, std::nullopt};
}

// Runs through read_variant with shapes that carry no value, so the object form {"name": null} is
// accepted here too and the index alone is worth returning.
Result<std::size_t> read_choice(Node node, std::span<const std::string_view> names) {
  std::vector<VariantShape> shapes;
  shapes.reserve(names.size());
  for (const std::string_view n : names) shapes.push_back({n, false});
  auto v = read_variant(node, shapes);
  if (!v) return failed<std::size_t>(std::move(v.error()));
  return v->index;
}

// --- Sequences and records -------------------------------------------------------------------

Status read_sequence(Node node, FunctionRef<Status(Node)> element) {
  if (!node.is_array()) return std::unexpected(invalid_type(node, "a sequence"));
  for (const Node::Member m : node.children()) {
    if (auto read = element(m.value); !read) return read;
  }
  return {};
}

Status read_tuple(Node node, std::size_t count, FunctionRef<Status(std::size_t, Node)> element) {
  if (!node.is_array()) return std::unexpected(invalid_type(node, "a sequence"));
  // The count is checked before the first callback runs, so `element` sees indexes from 0 to count
  // - 1 and a tuple of the wrong length changes nothing.
  if (node.size() != count) {
    return std::unexpected(invalid_length(node, node.size(), std::to_string(count) + " elements"));
  }
  std::size_t k = 0;
  for (const Node::Member m : node.children()) {
    if (auto read = element(k++, m.value); !read) return read;
  }
  return {};
}

namespace {

// Callbacks run in the order of the document, not of `fields`. Missing fields are looked for after
// the members have been read, so a bad value is reported ahead of a missing field.
Status read_keyed(Node node, std::span<const Field> fields, UnknownKeys unknown) {
  // One flag per entry of `fields`, at the same index; it serves both the duplicate check and the
  // search for missing fields.
  std::vector<bool> seen(fields.size(), false);
  for (const Node::Member m : node.children()) {
    const auto it =
        std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.key == m.key; });
    if (it == fields.end()) {
      // A skipped key leaves no mark, so repeating an unknown key is no duplicate error.
      if (unknown == UnknownKeys::Skip) continue;
      std::vector<std::string_view> keys;
      for (const Field& f : fields) keys.push_back(f.key);
      return std::unexpected(unknown_field(m, keys));
    }
    const std::size_t k = static_cast<std::size_t>(it - fields.begin());
    if (seen[k]) return std::unexpected(duplicate_field(m));
    seen[k] = true;
    if (auto read = it->read(m.value); !read) return read;
  }
  for (std::size_t k = 0; k < fields.size(); k++) {
    if (fields[k].required && !seen[k]) return std::unexpected(missing_field(node, fields[k].key));
  }
  return {};
}

// Matches elements to fields by position. Trailing optional fields may be left out: with `a`
// required and `b` optional, [1] is accepted and the callback of `b` does not run, so its target
// keeps what it held.
Status read_positional(Node node, std::span<const Field> fields) {
  std::size_t k = 0;
  for (const Node::Member m : node.children()) {
    if (k == fields.size()) break;
    if (auto read = fields[k++].read(m.value); !read) return read;
  }
  // Checked after the elements that have a field were read, so a bad element is reported before
  // the surplus. Three elements for two fields read two, then give "invalid length 3, expected
  // fewer elements in array".
  if (node.size() > fields.size()) {
    return std::unexpected(invalid_length(node, node.size(), "fewer elements in array"));
  }
  for (; k < fields.size(); k++) {
    if (fields[k].required) {
      return std::unexpected(
          invalid_length(node, node.size(), std::to_string(fields.size()) + " elements"));
    }
  }
  return {};
}

}  // namespace

// A record may be an object or an array; `unknown` matters to the object form alone, and `name` is
// used just in the error. The span refers to the list's own storage, which lasts for the call, so
// it must not be kept.
Status read_record(Node node, std::string_view name, std::initializer_list<Field> fields,
                   UnknownKeys unknown) {
  const std::span<const Field> all(fields.begin(), fields.size());
  if (node.is_object()) return read_keyed(node, all, unknown);
  if (node.is_array()) return read_positional(node, all);
  return std::unexpected(invalid_type(node, "struct " + std::string(name)));
}

// --- Command arguments -----------------------------------------------------------------------

const Value* member(const Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A non-negative signed integer counts as well; a negative one or a float, even 2.0, gives
// nothing.
std::optional<std::uint64_t> integer_value(const Value& value) {
  if (const auto* u = value.get_ptr<const Value::number_unsigned_t*>()) return *u;
  if (const auto* i = value.get_ptr<const Value::number_integer_t*>(); i && *i >= 0) {
    return static_cast<std::uint64_t>(*i);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> integer_argument(const Value& command, std::string_view key) {
  const Value* v = member(command, key);
  if (!v) return std::nullopt;
  return integer_value(*v);
}

std::optional<std::uint32_t> u32_argument(const Value& command, std::string_view key) {
  const auto v = integer_argument(command, key);
  // Refused rather than cut down: 4294967296 would otherwise turn into 0.
  if (!v || *v > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*v);
}

std::optional<bool> boolean_argument(const Value& command, std::string_view key) {
  const Value* v = member(command, key);
  if (!v) return std::nullopt;
  if (const auto* b = v->get_ptr<const Value::boolean_t*>()) return *b;
  return std::nullopt;
}

// The view points into the command's own string, so the command must outlive it and stay
// unchanged.
std::optional<std::string_view> string_argument(const Value& command, std::string_view key) {
  const Value* v = member(command, key);
  if (!v) return std::nullopt;
  if (const auto* s = v->get_ptr<const Value::string_t*>()) return std::string_view(*s);
  return std::nullopt;
}

std::optional<float> coordinate_argument(const Value& command, std::string_view key) {
  const Value* v = member(command, key);
  if (!v) return std::nullopt;
  return coordinate_value(*v);
}

std::optional<float> coordinate_value(const Value& value) {
  if (const auto* f = value.get_ptr<const Value::number_float_t*>()) return static_cast<float>(*f);
  if (const auto* u = value.get_ptr<const Value::number_unsigned_t*>()) {
    return static_cast<float>(*u);
  }
  if (const auto* i = value.get_ptr<const Value::number_integer_t*>()) {
    return static_cast<float>(*i);
  }
  return std::nullopt;
}

// --- Integers in text ------------------------------------------------------------------------

namespace detail {

// `digits` comes without its sign, since a '-' here is an invalid digit; `negative` changes only
// the wording of the overflow error. `limit` is the largest magnitude allowed, inclusive, and must
// be at least radix - 1 so that `limit - d` cannot wrap.
std::expected<std::uint64_t, std::string> parse_magnitude(std::string_view digits, unsigned radix,
                                                          std::uint64_t limit, bool negative) {
  if (digits.empty()) return std::unexpected(std::string("cannot parse integer from empty string"));
  std::uint64_t v = 0;
  for (const char c : digits) {
    // 36 is above any digit value, so a character that matches none of the ranges fails the radix
    // test.
    unsigned d = 36;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'z') d = static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z') d = static_cast<unsigned>(c - 'A' + 10);
    if (d >= radix) return std::unexpected(std::string("invalid digit found in string"));
    // Tests before multiplying, so `v` itself cannot overflow. With limit 255 and radix 10, after
    // "25" a 5 gives (255 - 5) / 10 = 25 and passes, while a 6 gives 249 / 10 = 24 and is refused.
    if (v > (limit - d) / radix) {
      return std::unexpected(std::string(negative ? "number too small to fit in target type"
                                                  : "number too large to fit in target type"));
    }
    v = v * radix + d;
  }
  return v;
}

}  // namespace detail

}  // namespace qel_core::json
