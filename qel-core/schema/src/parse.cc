// The reader of the schema document: keys in any order, unknown keys passed over, an own key
// given twice refused, the later of two equal names in a name-keyed map kept.

#include <algorithm>
#include <array>

#include "qel_core/schema/schema.h"

namespace qel_core::inspect {

namespace {

using json::Field;
using json::Node;
using json::Status;
using Kind = Type::Kind;

// Turns the JSON text of a schema into a `Schema`, building each object from a list of fields that
// pair a key with a reader. `Schema::parse` hands the root's three sections to their fields; each
// entry of `types` goes through `read_type`, which settles the kind, and then `read_variant`,
// which reads the keys of that kind. The fields hold references to their targets, so a target must
// outlive the read that fills it. The first error ends the reading and is passed up to the caller.
constexpr std::array<std::string_view, 9> kKinds = {
    "base", "typedef", "pointer", "array", "struct", "union", "enum", "function", "opaque"};

Status fail(json::Error error) { return std::unexpected(std::move(error)); }

// Every object of the document is read by key; the positional form of records is not taken.
Status read_object(Node node, std::string_view name, std::initializer_list<Field> fields) {
  if (!node.is_object()) return fail(json::invalid_type(node, name));
  return json::read_record(node, name, fields, json::UnknownKeys::Skip);
}

// Calls `each` once per entry in document order and stops at the first failure. Entries stored
// before that stay in the caller's map, which is harmless because `parse` then drops the whole
// schema.
Status read_map(Node node, std::string_view expected, FunctionRef<Status(Node::Member)> each) {
  if (!node.is_object()) return fail(json::invalid_type(node, expected));
  for (const Node::Member m : node.children()) {
    if (auto read = each(m); !read) return read;
  }
  return {};
}

// A null counts as an absent key: both leave the target empty, while a value of another type is an
// error.
Field optional_text(std::string_view key, std::optional<std::string>& target) {
  return {key, [&target](Node v) -> Status {
            if (v.is_null()) return {};
            auto text = json::read_string(v);
            if (!text) return fail(std::move(text.error()));
            target = std::move(*text);
            return {};
          }};
}

// Null is treated as in `optional_text`. `T` comes from the target, so a type index is read as 64
// bits and a bit field's width as 32.
template <class T>
Field optional_integer(std::string_view key, std::optional<T>& target) {
  return {key, [&target](Node v) -> Status {
            if (v.is_null()) return {};
            auto n = json::read_integer<T>(v);
            if (!n) return fail(std::move(n.error()));
            target = *n;
            return {};
          }};
}

Field required_text(std::string_view key, std::string& target) {
  return json::field(key, target, true);
}

Field required_u32(std::string_view key, std::uint32_t& target) {
  return json::field(key, target, true);
}

// Only `offset` is required, so a bit field must give it too. A member without `type` stays
// untyped.
Status read_member(Node node, Member& m) {
  return read_object(node, "struct Member",
                     {optional_text("name", m.name), required_u32("offset", m.offset),
                      optional_integer("type", m.type), optional_integer("bit_size", m.bit_size),
                      optional_integer("bit_offset", m.bit_offset)});
}

Field members_field(std::vector<Member>& members) {
  return {"members",
          [&members](Node v) -> Status {
            return json::read_sequence(v, [&members](Node entry) -> Status {
              // A fresh `Member` for each entry keeps an absent key from inheriting the value of
              // the entry before.
              Member m;
              if (auto read = read_member(entry, m); !read) return read;
              members.push_back(std::move(m));
              return {};
            });
          },
          true};
}

Field values_field(std::map<std::string, std::int64_t, std::less<>>& values) {
  return {"values",
          [&values](Node v) -> Status {
            return read_map(v, "a map of enumerators", [&values](Node::Member m) -> Status {
              auto n = json::read_integer<std::int64_t>(m.value);
              if (!n) return fail(std::move(n.error()));
              // Assigning rather than inserting is what makes the later of two equal names win; a
              // plain insert would keep the first.
              values.insert_or_assign(std::string(m.key), *n);
              return {};
            });
          },
          true};
}

// `kind` is among the keys of every variant, so that a second one is refused like any own key.
Status read_variant(Node node, Type& t) {
  // The reader ignores the value because `read_type` has already turned it into `t.kind`.
  const Field kind{"kind", [](Node) -> Status { return {}; }, true};
  std::string name;  // the required name of a base type or typedef
  Status read;
  switch (t.kind) {
    case Kind::Base:
      read = read_object(node, "struct Type",
                         {kind, required_text("name", name), required_u32("size", t.size),
                          required_text("encoding", t.encoding)});
      break;
    case Kind::Typedef:
      read = read_object(node, "struct Type",
                         {kind, required_text("name", name), optional_integer("type", t.target)});
      break;
    case Kind::Pointer:
      // `to` may be an index, a string or null, so it is stored as it stands and left for
      // `Schema::pointee` to interpret. Without the key, `t.to` keeps its default.
      return read_object(node, "struct Type", {kind, {"to", [&t](Node v) -> Status {
                                                        t.to = v.value();
                                                        return {};
                                                      }}});
    case Kind::Array:
      return read_object(node, "struct Type",
                         {kind, optional_integer("of", t.target), required_u32("count", t.count)});
    // Both kinds have the same keys; `t.kind`, set before this call, keeps them apart.
    case Kind::Struct:
    case Kind::Union:
      return read_object(node, "struct Type",
                         {kind, optional_text("name", t.name), required_u32("size", t.size),
                          members_field(t.members)});
    case Kind::Enum:
      return read_object(node, "struct Type",
                         {kind, optional_text("name", t.name), required_u32("size", t.size),
                          values_field(t.values)});
    case Kind::Function:
      return read_object(node, "struct Type", {kind});
    case Kind::Opaque:
      return read_object(node, "struct Type", {kind, optional_text("name", t.name)});
  }
  // Only base types and typedefs get here, since the other kinds return from their case. Their
  // name is required, so it is read into a plain string and moved into the optional one once the
  // read succeeds.
  if (read) t.name = std::move(name);
  return read;
}

json::Result<Type> read_type(Node node) {
  if (!node.is_object()) return std::unexpected(json::invalid_type(node, "struct Type"));
  // Keys come in any order, so the kind is looked up first: in {"size": 4, "kind": "base"} it
  // decides how `size` is read.
  const std::optional<Node> tag = node.find("kind");
  if (!tag) return std::unexpected(json::missing_field(node, "kind"));
  auto name = json::read_string(*tag);
  if (!name) return std::unexpected(std::move(name.error()));
  const auto found = std::find(kKinds.begin(), kKinds.end(), *name);
  if (found == kKinds.end()) {
    return std::unexpected(json::unknown_variant(*name, tag->end(), kKinds));
  }
  Type t;
  // The position in `kKinds` is the enum value, "array" at 3 being `Kind::Array`, so both lists
  // must keep the same order.
  t.kind = static_cast<Kind>(found - kKinds.begin());
  if (auto read = read_variant(node, t); !read) return std::unexpected(std::move(read.error()));
  return t;
}

Field globals_field(ByName<Global>& globals) {
  return {"globals",
          [&globals](Node v) -> Status {
            return read_map(v, "a map of globals", [&globals](Node::Member m) -> Status {
              Global g;
              auto read =
                  read_object(m.value, "struct Global",
                              {required_u32("address", g.address), optional_text("image", g.image),
                               optional_integer("type", g.type)});
              if (!read) return read;
              globals.insert_or_assign(std::string(m.key), std::move(g));
              return {};
            });
          },
          true};
}

Field types_field(std::vector<Type>& types) {
  return {"types",
          [&types](Node v) -> Status {
            // Only an array is asked for its size; any other node is left to `read_sequence` to
            // refuse.
            if (v.is_array()) types.reserve(v.size());
            return json::read_sequence(v, [&types](Node entry) -> Status {
              auto t = read_type(entry);
              if (!t) return fail(std::move(t.error()));
              // A type's position here is the index that other types, globals and records refer
              // to, so no entry may be skipped or reordered.
              types.push_back(std::move(*t));
              return {};
            });
          },
          true};
}

// Unlike `globals` and `types`, this key is not marked required; without it the map stays empty.
Field records_field(ByName<std::uint64_t>& records) {
  return {"records", [&records](Node v) -> Status {
            return read_map(v, "a map of records", [&records](Node::Member m) -> Status {
              auto index = json::read_integer<std::uint64_t>(m.value);
              if (!index) return fail(std::move(index.error()));
              records.insert_or_assign(std::string(m.key), *index);
              return {};
            });
          }};
}

}  // namespace

// Text that is not valid JSON fails before any field is read. A later error returns without the
// partly filled `Schema`, so a caller gets a complete one or none.
json::Result<Schema> Schema::parse(std::string_view text) {
  auto document = json::parse(text);
  if (!document) return std::unexpected(std::move(document.error()));
  Schema s;
  auto read =
      read_object(document->root(), "struct Schema",
                  {globals_field(s.globals), types_field(s.types), records_field(s.records)});
  if (!read) return std::unexpected(std::move(read.error()));
  return s;
}

}  // namespace qel_core::inspect
