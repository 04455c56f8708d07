// The inspection schema's document read, and paths over it turned into addresses, types and JSON
// values.
#include "qel_core/schema/schema.h"

#include <algorithm>
#include <array>

namespace qel_core::inspect {

namespace {

using Kind = Type::Kind;

// Longer arrays are cut here without a marker, which bounds both the memory reads and the size of
// the JSON result.
constexpr std::uint32_t kMaxElements = 256;

// A name runs to the next accessor.
std::size_t name_length(std::string_view rest) {
  // The hyphen alone ends a name, so "game_data-map" stops after "game_data" and the leftover is
  // refused as an accessor. A path that starts with an accessor, or is empty, gives length 0.
  const std::size_t end = rest.find_first_of("-.[]");
  return end == std::string_view::npos ? rest.size() : end;
}

// Text that is all white space becomes an empty view, so the index "[ ]" reaches the integer
// parser with nothing in it.
std::string_view trimmed(std::string_view s) {
  constexpr std::string_view kWhite = " \t\n\r\f\v";
  const std::size_t first = s.find_first_not_of(kWhite);
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(kWhite) - first + 1);
}

// Little-endian bytes, sign-extended from their top bit when asked.
std::uint64_t integer_of(std::span<const std::uint8_t> bytes, bool sign_extend) {
  std::uint64_t v = 0;
  for (std::size_t k = 0; k < bytes.size(); k++) v |= std::uint64_t{bytes[k]} << (8 * k);
  const unsigned bits = static_cast<unsigned>(8 * bytes.size());
  // The test for fewer than 64 bits matters because shifting a 64-bit value by 64 is undefined,
  // and eight bytes need no extension anyway. For the signed bytes FF FE, v is 0xFEFF and bit 15
  // is set, so the upper 48 bits are filled and the result is -257. The bytes must not be empty,
  // since the top bit is found at bits - 1.
  if (sign_extend && bits < 64 && (v >> (bits - 1)) & 1) v |= ~std::uint64_t{0} << bits;
  return v;
}

}  // namespace

// --- Types -------------------------------------------------------------------------------------

Type Type::base(std::string name, std::uint32_t size, std::string encoding) {
  // The factories set just the fields their kind uses; the others keep the defaults of the struct.
  return {
      .kind = Kind::Base, .name = std::move(name), .size = size, .encoding = std::move(encoding)};
}
Type Type::typedef_of(std::string name, TypeRef type) {
  return {.kind = Kind::Typedef, .name = std::move(name), .target = type};
}
// The target stays as raw JSON because it may be a type index or a record's name; pointee() turns
// it into a type when it is needed.
Type Type::pointer(json::Value to) { return {.kind = Kind::Pointer, .to = std::move(to)}; }
Type Type::array(TypeRef of, std::uint32_t count) {
  return {.kind = Kind::Array, .target = of, .count = count};
}
Type Type::structure(std::optional<std::string> name, std::uint32_t size,
                     std::vector<Member> members) {
  return {
      .kind = Kind::Struct, .name = std::move(name), .size = size, .members = std::move(members)};
}
Type Type::union_of(std::optional<std::string> name, std::uint32_t size,
                    std::vector<Member> members) {
  return {
      .kind = Kind::Union, .name = std::move(name), .size = size, .members = std::move(members)};
}
Type Type::enumeration(std::optional<std::string> name, std::uint32_t size,
                       std::map<std::string, std::int64_t, std::less<>> values) {
  return {.kind = Kind::Enum, .name = std::move(name), .size = size, .values = std::move(values)};
}
Type Type::function() { return {.kind = Kind::Function}; }
Type Type::opaque(std::optional<std::string> name) {
  return {.kind = Kind::Opaque, .name = std::move(name)};
}

std::string InspectError::message() const {
  // Inside this member function Kind means the error's own enumeration, which class scope finds
  // before the alias for Type::Kind above.
  switch (kind_) {
    case Kind::NoGlobal:
      return "no global named " + text_;
    case Kind::BadPath:
      return "bad path: " + text_;
    case Kind::Memory:
      return bounds_.message();
  }
  return text_;
}

// --- Resolving and sizes -----------------------------------------------------------------------

// A typedef chain longer than the type list loops; it resolves to untyped, as does an index
// beyond the list.
const Type* Schema::resolve(TypeRef type) const {
  // The bound lets a chain visit each entry of the list once and still look at where the last one
  // leads. Only typedefs are followed; an array also has a target, but the walk stops at the array
  // itself.
  for (std::size_t step = 0; step <= types.size(); step++) {
    if (!type || *type >= types.size()) return nullptr;
    const Type& t = types[*type];
    if (t.kind != Kind::Typedef) return &t;
    type = t.target;
  }
  return nullptr;
}

// Gives no type for null, negative or fractional numbers, other text, and names absent from the
// records. An index is returned unchecked, because resolve() handles one beyond the list.
TypeRef Schema::pointee(const json::Value& to) const {
  if (const auto* u = to.get_ptr<const json::Value::number_unsigned_t*>()) return *u;
  // Integers built from signed C++ values are stored as signed JSON numbers, so non-negative ones
  // are accepted here as well.
  if (const auto* i = to.get_ptr<const json::Value::number_integer_t*>(); i && *i >= 0) {
    return static_cast<std::uint64_t>(*i);
  }
  const auto* text = to.get_ptr<const json::Value::string_t*>();
  constexpr std::string_view kRecord = "record ";
  if (!text || !text->starts_with(kRecord)) return std::nullopt;
  const auto found = records.find(std::string_view(*text).substr(kRecord.size()));
  if (found == records.end()) return std::nullopt;
  return found->second;
}

// The starting budget exceeds the number of types, so arrays that nest without looping never run
// out of it.
std::uint32_t Schema::size_of(TypeRef type) const { return size_within(type, types.size() + 1); }

// Arrays nest no deeper than the type list is long, unless the list loops.
std::uint32_t Schema::size_within(TypeRef type, std::size_t budget) const {
  const Type* t = resolve(type);
  // Untyped places count as one 32-bit word, as do pointers, functions and opaque types below.
  // This is also the step used when indexing through an untyped pointer.
  if (!t) return 4;
  switch (t->kind) {
    case Kind::Base:
    case Kind::Struct:
    case Kind::Union:
    case Kind::Enum:
      return t->size;
    case Kind::Array:
      if (budget == 0) return 0;
      // Nested arrays multiply outwards: for s32[4][3] the inner row is 4 * 3 = 12 bytes and the
      // whole is 12 * 4 = 48.
      return size_within(t->target, budget - 1) * t->count;
    default:
      return 4;
  }
}

// --- Paths -------------------------------------------------------------------------------------

Found<Location> Schema::member(Location record, std::string_view name) const {
  const Type* t = resolve(record.type);
  if (!t || (t->kind != Kind::Struct && t->kind != Kind::Union)) {
    return std::unexpected(InspectError::bad_path("." + std::string(name) + " on a non-record"));
  }
  // The first member with the name wins, in declaration order. Unnamed members are skipped, so a
  // path cannot reach them.
  for (const Member& m : t->members) {
    if (m.name && *m.name == name) return Location{m.type, record.address + m.offset};
  }
  return std::unexpected(InspectError::bad_path("no member " + std::string(name)));
}

// An array is indexed in place, without touching memory, while a pointer is first read and the
// step is taken from the address it holds. Only the array has a count to check against.
Found<Location> Schema::index(Location at, std::uint32_t i, memory::GameMemory& memory) const {
  const Type* t = resolve(at.type);
  if (t && t->kind == Kind::Array) {
    if (i >= t->count) {
      return std::unexpected(
          InspectError::bad_path("index " + std::to_string(i) + " >= " + std::to_string(t->count)));
    }
    return Location{t->target, at.address + i * size_of(t->target)};
  }
  if (t && t->kind == Kind::Pointer) {
    const auto base = memory.read_u32(at.address);
    if (!base) return std::unexpected(InspectError::memory(base.error()));
    const TypeRef to = pointee(t->to);
    // With a pointer holding 0x80123400 to a record of 312 bytes, index 2 gives 0x80123400 + 624 =
    // 0x80123670.
    return Location{to, *base + i * size_of(to)};
  }
  return std::unexpected(
      InspectError::bad_path("not an array or pointer before [" + std::to_string(i) + "]"));
}

// Walks the path from left to right, with the location so far in at and the unread text in rest.
// Each turn either consumes at least one character or returns an error, so the loop ends. Memory
// is read only to follow a pointer; the final address itself is not checked here.
Found<Location> Schema::locate(std::string_view path, memory::GameMemory& memory) const {
  const std::size_t n = name_length(path);
  const auto global = globals.find(path.substr(0, n));
  if (global == globals.end()) {
    return std::unexpected(InspectError::no_global(std::string(path.substr(0, n))));
  }
  Location at{global->second.type, global->second.address};
  std::string_view rest = path.substr(n);
  while (!rest.empty()) {
    if (rest.front() == '[') {
      const std::size_t close = rest.find(']');
      if (close == std::string_view::npos)
        return std::unexpected(InspectError::bad_path("missing ]"));
      // White space is allowed around the number only, not around names, so "[ 2 ]" is index 2
      // while "game_data .map" looks for a global whose name ends in a space.
      const auto i = json::parse_integer<std::uint32_t>(trimmed(rest.substr(1, close - 1)));
      if (!i) return std::unexpected(InspectError::bad_path("index"));
      auto stepped = index(at, *i, memory);
      if (!stepped) return stepped;
      at = *stepped;
      rest.remove_prefix(close + 1);
      continue;
    }
    std::size_t skip = 0;
    if (rest.starts_with("->")) {
      const Type* t = resolve(at.type);
      if (!t || t->kind != Kind::Pointer) {
        return std::unexpected(InspectError::bad_path("-> on a non-pointer"));
      }
      const auto target = memory.read_u32(at.address);
      if (!target) return std::unexpected(InspectError::memory(target.error()));
      // The arrow only moves to the pointed-at place; the member lookup below then handles the
      // name as it does after a dot. If the target type is unknown, that lookup reports a
      // non-record.
      at = {pointee(t->to), *target};
      skip = 2;
    } else if (rest.front() == '.') {
      skip = 1;
    } else {
      return std::unexpected(InspectError::bad_path("unexpected " + std::string(rest)));
    }
    rest.remove_prefix(skip);
    const std::size_t length = name_length(rest);
    auto found = member(at, rest.substr(0, length));
    if (!found) return found;
    at = *found;
    rest.remove_prefix(length);
  }
  return at;
}

// --- Decoding ----------------------------------------------------------------------------------

// Deeper than the type list is long, only a looping list would still have levels to expand.
Found<json::Value> Schema::decode(Location at, memory::GameMemory& memory,
                                  std::uint32_t depth) const {
  // The minimum is taken in 64 bits and cannot exceed depth, so the cast back loses nothing. A
  // huge depth from the caller thus cannot drive the recursion further than the type list
  // justifies.
  const std::uint32_t levels =
      static_cast<std::uint32_t>(std::min<std::uint64_t>(depth, types.size() + 1));
  return decode_within(at, memory, levels);
}

// Depth counts the levels of arrays and records still to be opened. At 0 they become a short text
// with their address, which also keeps the depth - 1 in the recursive calls from wrapping.
Found<json::Value> Schema::decode_within(Location at, memory::GameMemory& memory,
                                         std::uint32_t depth) const {
  const Type* t = resolve(at.type);
  auto word = [&]() -> Found<std::uint32_t> {
    const auto w = memory.read_u32(at.address);
    if (!w) return std::unexpected(InspectError::memory(w.error()));
    return *w;
  };
  if (!t) {
    const auto w = word();
    if (!w) return std::unexpected(w.error());
    return json::Value(*w);
  }
  switch (t->kind) {
    case Kind::Base:
    case Kind::Enum: {
      std::array<std::uint8_t, 8> bytes{};
      // Size 0 still reads one byte, so integer_of never gets an empty span, and larger types are
      // read by their lowest eight bytes, the most a 64-bit value holds.
      const std::size_t n = t->size == 0 ? 1 : std::min<std::size_t>(t->size, 8);
      if (auto read = memory.read(at.address, std::span(bytes.data(), n)); !read) {
        return std::unexpected(InspectError::memory(read.error()));
      }
      // Enumerations are always sign-extended so that a stored byte 0xFF equals the enumerator -1
      // in the comparison below.
      const bool signed_value = t->kind == Kind::Enum || t->encoding == "signed";
      const std::uint64_t v = integer_of(std::span(bytes.data(), n), signed_value);
      if (t->kind == Kind::Enum) {
        // The map is ordered by name, so when several enumerators share a value the alphabetically
        // first is shown. A value without an enumerator falls through to the plain number.
        for (const auto& [name, value] : t->values) {
          if (static_cast<std::uint64_t>(value) == v) return json::Value(name);
        }
      }
      if (signed_value) return json::Value(static_cast<std::int64_t>(v));
      return json::Value(v);
    }
    case Kind::Pointer: {
      const auto w = word();
      if (!w) return std::unexpected(w.error());
      // A pointer is shown as its address and not followed, so pointer cycles in memory cannot
      // cause recursion here.
      return json::Value(memory::hex_word(*w));
    }
    case Kind::Array: {
      if (depth == 0) {
        return json::Value("[" + std::to_string(t->count) + "] @" + memory::hex_word(at.address));
      }
      json::Value out = json::Value::array();
      const std::uint32_t step = size_of(t->target);
      for (std::uint32_t i = 0; i < std::min(t->count, kMaxElements); i++) {
        auto element = decode_within({t->target, at.address + i * step}, memory, depth - 1);
        // One unreadable element fails the whole array; no partial result is returned.
        if (!element) return element;
        out.push_back(std::move(*element));
      }
      return out;
    }
    case Kind::Struct:
    case Kind::Union:
      if (depth == 0) return json::Value("{..} @" + memory::hex_word(at.address));
      return decode_record(*t, at.address, memory, depth);
    // Functions and opaque types have no readable contents, so only the address is given and
    // memory is not touched.
    default:
      return json::Value("@" + memory::hex_word(at.address));
  }
}

// A bit field is read from the 32-bit word of the record that holds its lowest bit.
Found<json::Value> Schema::decode_record(const Type& record, std::uint32_t address,
                                         memory::GameMemory& memory, std::uint32_t depth) const {
  json::Value out = json::Value::object();
  for (std::size_t k = 0; k < record.members.size(); k++) {
    const Member& m = record.members[k];
    // An unnamed member gets its position in the member list as its key, so the fifth becomes
    // "_4". When a key repeats, the later member overwrites the earlier one.
    const std::string key = m.name ? *m.name : "_" + std::to_string(k);
    if (m.bit_size) {
      const std::uint32_t bit = m.bit_offset.value_or(0);
      // Bit offsets may pass 32: offset 36 selects the next word and then its bit 4. With 0xA5 in
      // that word and a width of 4, the value is 0xA5 >> 4 = 10.
      const auto w = memory.read_u32(address + m.offset + 4 * (bit / 32));
      if (!w) return std::unexpected(InspectError::memory(w.error()));
      const std::uint32_t width = *m.bit_size;
      const std::uint32_t shifted = *w >> (bit % 32);
      // A width of 32 must skip the mask, since shifting a 32-bit one by 32 is undefined.
      out[key] = width >= 32 ? shifted : shifted & ((std::uint32_t{1} << width) - 1);
      continue;
    }
    auto value = decode_within({m.type, address + m.offset}, memory, depth - 1);
    if (!value) return value;
    out[key] = std::move(*value);
  }
  return out;
}

}  // namespace qel_core::inspect
