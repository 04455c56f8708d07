// The document tree: the parser over the library's SAX interface, the nodes' accessors, and
// the conversions between documents and generic values.

#include <algorithm>
#include <cstring>
#include <iterator>
#include <nlohmann/json.hpp>

#include "qel_core/json/json.h"
#include "syntax.h"

namespace qel_core::json {

namespace {

// Hands the library the text byte by byte and keeps how far it has read, which is where each
// value it reports ends (a number's end is one byte further: the library reads one ahead).
class TrackedInput {
 public:
  using iterator_category = std::input_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // Both ends of the range are built over one shared `read`, and only stepping writes to it. Since
  // the library may copy its iterators, the progress has to live outside them.
  TrackedInput(const char* p, const char** read) : p_(p), read_(read) {}
  const char& operator*() const { return *p_; }
  TrackedInput& operator++() {
    *read_ = ++p_;
    return *this;
  }
  TrackedInput operator++(int) {
    TrackedInput before = *this;
    ++*this;
    return before;
  }
  bool operator==(const TrackedInput& other) const { return p_ == other.p_; }

 private:
  const char* p_;
  const char** read_;
};

// The bytes that can occur inside a JSON number. `number_end` uses this to tell whether the last
// byte read belongs to the number or came after it.
bool number_byte(char c) {
  return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

}  // namespace

// Builds a document from the library's events; stops at the first value nested too deeply.
struct Document::Builder {
  using Sax = nlohmann::json_sax<nlohmann::json>;

  // `parse` fills these fields by position, so their order matters. `read` starts at `begin`, and
  // the input iterators move it on while the events arrive.
  Document& d;
  const char* begin;
  const char* end;
  const char* read;
  // Indices into `entries_` of the containers not yet closed, outermost first. They are indices
  // because the vector moves its entries when it grows.
  std::vector<std::uint32_t> open;
  std::string pending_key;
  std::uint32_t key_end = 0;

  std::uint32_t here() const { return static_cast<std::uint32_t>(read - begin); }
  // A number is reported after the byte that ends it has been read, unless the text ended.
  std::uint32_t number_end() const {
    // In `[12,3]` the 12 is reported once the comma has been read: `here()` is 4, the last byte is
    // no number byte, and the end is 3. In the bare text `12` nothing follows, the last byte is
    // `2`, and the end stays 2.
    return read > begin && !number_byte(read[-1]) ? here() - 1 : here();
  }

  // Appends an entry and links it to the innermost open container. The parent is looked up only
  // after the append, which may move all entries; for the same reason the returned reference holds
  // only until the next `add`. The key goes into the pool as an offset and a length, since the
  // pool's bytes move too. A repeated key gets its own entry and is counted again.
  Document::Entry& add(Kind kind, std::uint32_t at) {
    Document::Entry& e = d.entries_.emplace_back();
    e.kind = kind;
    e.end = at;
    if (!open.empty()) {
      Document::Entry& parent = d.entries_[open.back()];
      parent.count += 1;
      if (parent.kind == Kind::Object) {
        e.keyed = true;
        e.key = static_cast<std::uint32_t>(d.pool_.size());
        e.key_length = static_cast<std::uint32_t>(pending_key.size());
        e.key_end = key_end;
        d.pool_ += pending_key;
      }
    }
    return e;
  }
  bool scalar(Kind kind, std::uint32_t at, auto set) {
    set(add(kind, at).data);
    return true;
  }
  // Returning false makes the library stop, so a container beyond `kMaxDepth` open ones is never
  // stored. The index is pushed after `add`, or the container would be taken for its own parent.
  // The end stored here is provisional; `finish` replaces it.
  bool start(Kind kind) {
    if (open.size() >= kMaxDepth) return false;
    add(kind, here());
    open.push_back(static_cast<std::uint32_t>(d.entries_.size() - 1));
    return true;
  }
  bool finish() {
    Document::Entry& e = d.entries_[open.back()];
    // The extent counts the container itself and everything below it. `[1,[2,3]]` gives five
    // entries: the inner array sits at index 2 and closes with 5 - 2 = 3, the outer one with 5 - 0
    // = 5.
    e.extent = static_cast<std::uint32_t>(d.entries_.size() - open.back());
    e.end = here();
    open.pop_back();
    return true;
  }

  bool null() {
    return scalar(Kind::Null, here(), [](auto&) {});
  }
  bool boolean(bool v) {
    return scalar(Kind::Boolean, here(), [v](auto& data) { data.boolean = v; });
  }
  bool number_integer(Sax::number_integer_t v) {
    // Keeps the rule that `Signed` holds only negative numbers: `-0` arrives here as 0 and is
    // stored as `Unsigned`.
    if (v >= 0) return number_unsigned(static_cast<std::uint64_t>(v));
    return scalar(Kind::Signed, number_end(), [v](auto& data) { data.signed_value = v; });
  }
  bool number_unsigned(Sax::number_unsigned_t v) {
    return scalar(Kind::Unsigned, number_end(), [v](auto& data) { data.unsigned_value = v; });
  }
  bool number_float(Sax::number_float_t v, const std::string&) {
    return scalar(Kind::Float, number_end(), [v](auto& data) { data.number = v; });
  }
  bool string(std::string& v) {
    // `add` must run first, because it puts the member's key into the pool. For `{"a":"xy"}` the
    // key takes offset 0 and the text then starts at 1 with length 2. Growing the pool leaves `e`
    // valid, as it refers into the entries.
    Document::Entry& e = add(Kind::String, here());
    e.data.text = static_cast<std::uint32_t>(d.pool_.size());
    e.text_length = static_cast<std::uint32_t>(v.size());
    d.pool_ += v;
    return true;
  }
  bool binary(Sax::binary_t&) { return false; }
  bool start_object(std::size_t) { return start(Kind::Object); }
  bool key(std::string& k) {
    // Held until the member's value arrives. A nested object's own `add` uses its key before any
    // inner key overwrites it, so one pending key is enough for every depth.
    pending_key = std::move(k);
    key_end = here();
    return true;
  }
  bool end_object() { return finish(); }
  bool start_array(std::size_t) { return start(Kind::Array); }
  bool end_array() { return finish(); }
  // The library's message is dropped; `parse` finds the reason and the place with its own scan.
  bool parse_error(std::size_t, const std::string&, const nlohmann::json::exception&) {
    return false;
  }
};

namespace {

// The offsets come out in ascending order, which the binary search in `place` relies on. After a
// final line feed the scan runs over zero bytes and ends the loop.
std::vector<std::uint64_t> line_feeds(std::string_view text) {
  std::vector<std::uint64_t> out;
  const char* p = text.data();
  const char* end = p + text.size();
  while (const void* hit = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
    const char* at = static_cast<const char*>(hit);
    out.push_back(static_cast<std::uint64_t>(at - text.data()));
    p = at + 1;
  }
  return out;
}

Position place(std::span<const std::uint64_t> newlines, std::uint64_t offset) {
  const auto* after = std::lower_bound(newlines.data(), newlines.data() + newlines.size(), offset);
  const std::uint64_t lines = static_cast<std::uint64_t>(after - newlines.data());
  const std::uint64_t line_start = lines == 0 ? 0 : newlines[lines - 1] + 1;
  return {lines + 1, offset - line_start};
}

// The nodes count in 32 bits, so a text has fewer than 4 GiB bytes.
constexpr std::uint64_t kMaxText = 0xFFFFFFFF;

}  // namespace

std::string Error::message() const {
  if (!at) return reason;
  return reason + " at line " + std::to_string(at->line) + " column " + std::to_string(at->column);
}

Position Document::position(std::uint64_t offset) const { return place(newlines_, offset); }

Result<Document> parse(std::string_view text) {
  // An empty view may hold no pointer at all (an empty file's bytes), which the C library's
  // scans must never be given.
  if (text.empty()) text = std::string_view("", 0);
  // Entries keep offsets and lengths in 32 bits, so a longer text would wrap them. This is checked
  // before anything is built, and the error carries no position.
  if (text.size() > kMaxText) return std::unexpected(Error{"document exceeds 4 GiB", {}});
  Document d;
  // Marks that the entries' ends refer to a real text. `Node::end` and a member's `key_end` give
  // positions only when this is set.
  d.placed_ = true;
  d.newlines_ = line_feeds(text);
  // Room for a value every few bytes, so that a large text seldom moves its nodes.
  d.entries_.reserve(text.size() / 8 + 1);
  Document::Builder events{d, text.data(), text.data() + text.size(), text.data(), {}, {}, 0};
  // The library skips a byte-order mark and ends the text at a zero byte; the system's syntax
  // refuses both.
  const bool marked = text.size() >= 3 && std::memcmp(text.data(), "\xEF\xBB\xBF", 3) == 0;
  const bool zero = std::memchr(text.data(), 0, text.size()) != nullptr;
  bool parsed = false;
  if (!marked && !zero) {
    try {
      // The last two arguments make the library require that the whole text is one value and
      // refuse comments.
      parsed =
          nlohmann::json::sax_parse(TrackedInput(text.data(), &events.read),
                                    TrackedInput(text.data() + text.size(), &events.read), &events,
                                    nlohmann::json::input_format_t::json, true, false);
    } catch (const nlohmann::json::exception&) {
      parsed = false;
    }
  }
  if (parsed && !d.entries_.empty()) return d;
  // The library only tells that the text is not JSON; the system's own scan names the fault.
  const syntax::Fault f =
      syntax::find_fault(text, kMaxDepth).value_or(syntax::Fault{"expected value", events.here()});
  // When the scan finds no fault, the fallback places a general reason where the library stopped
  // reading, which is offset 0 if it never ran.
  return std::unexpected(Error{std::string(f.reason), place(d.newlines_, f.through)});
}

Result<Value> parse_value(std::string_view text) {
  auto d = parse(text);
  if (!d) return std::unexpected(std::move(d.error()));
  return d->value();
}

Result<Document> parse_file(std::string_view text) {
  // Also true for a text of no bytes at all. The four characters are JSON's whole whitespace set,
  // so a file of blank lines gets this plainer reason and not a syntax error.
  if (text.find_first_not_of(" \t\n\r") == std::string_view::npos) {
    return std::unexpected(Error{"the file is empty", {}});
  }
  return parse(text);
}

Result<Value> parse_file_value(std::string_view text) {
  auto d = parse_file(text);
  if (!d) return std::unexpected(std::move(d.error()));
  return d->value();
}

// --- Nodes -------------------------------------------------------------------------------------

Kind Node::kind() const { return document_->entries_[index_].kind; }
bool Node::is_number() const {
  const Kind k = kind();
  return k == Kind::Unsigned || k == Kind::Signed || k == Kind::Float;
}
// This and the two integer accessors read the payload without looking at the kind, so check
// `kind()` first. `number` and `string` do check and fall back to 0.0 and an empty view.
bool Node::boolean() const { return document_->entries_[index_].data.boolean; }
std::uint64_t Node::unsigned_value() const {
  return document_->entries_[index_].data.unsigned_value;
}
std::int64_t Node::signed_value() const { return document_->entries_[index_].data.signed_value; }
double Node::number() const {
  const Document::Entry& e = document_->entries_[index_];
  // An integer above 2^53 in size may be rounded here; read it through the integer accessors when
  // it must be exact.
  if (e.kind == Kind::Unsigned) return static_cast<double>(e.data.unsigned_value);
  if (e.kind == Kind::Signed) return static_cast<double>(e.data.signed_value);
  return e.kind == Kind::Float ? e.data.number : 0.0;
}
std::string_view Node::string() const {
  const Document::Entry& e = document_->entries_[index_];
  if (e.kind != Kind::String) return {};
  // The view points into the document's pool, so it must not outlive the document.
  return std::string_view(document_->pool_).substr(e.data.text, e.text_length);
}
std::size_t Node::size() const {
  const Document::Entry& e = document_->entries_[index_];
  return e.kind == Kind::Array || e.kind == Kind::Object ? e.count : 0;
}
// Entries lie in document order, a container directly before its contents. The children therefore
// run from the next index to the end of the extent, and a scalar or an empty container gives an
// empty range.
Node::Children Node::children() const {
  const Document::Entry& e = document_->entries_[index_];
  const bool container = e.kind == Kind::Array || e.kind == Kind::Object;
  return {document_, index_ + 1, container ? index_ + e.extent : index_ + 1};
}
std::optional<Node> Node::find(std::string_view key) const {
  if (!is_object()) return std::nullopt;
  // The scan goes on after a match, so the last of several equal keys wins, as it does in `value`.
  // Each call walks all the members.
  std::optional<Node> found;
  for (const Member m : children()) {
    if (m.key == key) found = m.value;
  }
  return found;
}
std::optional<Position> Node::end() const {
  if (!document_->placed_) return std::nullopt;
  return document_->position(document_->entries_[index_].end);
}

Node::Member Node::Children::iterator::operator*() const {
  const Document::Entry& e = document_->entries_[index_];
  Member m{{}, std::nullopt, Node(document_, index_)};
  if (e.keyed) {
    m.key = std::string_view(document_->pool_).substr(e.key, e.key_length);
    if (document_->placed_) m.key_end = document_->position(e.key_end);
  }
  return m;
}
Node::Children::iterator& Node::Children::iterator::operator++() {
  // Adding the extent skips a child's whole subtree. In `[1,[2,3]]` the steps go from index 1 to 2
  // and then to 5, which is the end.
  index_ += document_->entries_[index_].extent;
  return *this;
}

Value Node::value() const {
  switch (kind()) {
    case Kind::Null:
      return nullptr;
    case Kind::Boolean:
      return boolean();
    case Kind::Unsigned:
      return unsigned_value();
    case Kind::Signed:
      return signed_value();
    case Kind::Float:
      return number();
    case Kind::String:
      return std::string(string());
    case Kind::Array: {
      Value out = Value::array();
      out.get_ref<Value::array_t&>().reserve(size());
      for (const Member m : children()) out.push_back(m.value.value());
      return out;
    }
    case Kind::Object: {
      Value out = Value::object();
      // A repeated key overwrites the earlier value: `{"a":1,"a":2}` has `size()` 2 as a node but
      // becomes an object with one member, 2. The keys also come out sorted and no longer in text
      // order.
      for (const Member m : children()) out[m.key] = m.value.value();
      return out;
    }
  }
  return nullptr;
}

// --- From a generic value ----------------------------------------------------------------------

struct Document::Flattener {
  std::vector<Document::Entry>& entries;
  std::string& pool;

  // Looks the entry up afresh on each use. `walk` adds entries while it recurses, so a reference
  // kept across that call could be left dangling.
  Document::Entry& at(std::uint32_t i) { return entries[i]; }

  // Writes the same layout as the parser's builder: the entry first, its key in the pool, then its
  // contents. `key` is null for the root and for array elements.
  void walk(const Value& v, const std::string* key) {
    const std::uint32_t index = static_cast<std::uint32_t>(entries.size());
    entries.emplace_back();
    if (key) {
      at(index).keyed = true;
      at(index).key = static_cast<std::uint32_t>(pool.size());
      at(index).key_length = static_cast<std::uint32_t>(key->size());
      pool += *key;
    }
    if (v.is_array()) {
      at(index).kind = Kind::Array;
      at(index).count = static_cast<std::uint32_t>(v.size());
      for (const Value& element : *v.get_ptr<const Value::array_t*>()) walk(element, nullptr);
    } else if (v.is_object()) {
      at(index).kind = Kind::Object;
      at(index).count = static_cast<std::uint32_t>(v.size());
      for (const auto& [k, element] : *v.get_ptr<const Value::object_t*>()) walk(element, &k);
    } else {
      scalar(at(index), v);
    }
    // Known only once all the contents are appended; a scalar gets 1.
    at(index).extent = static_cast<std::uint32_t>(entries.size() - index);
  }

  void scalar(Document::Entry& e, const Value& v) {
    switch (v.kind()) {
      case Kind::Boolean:
        e.kind = Kind::Boolean;
        e.data.boolean = *v.get_ptr<const Value::boolean_t*>();
        return;
      case Kind::Unsigned:
        e.kind = Kind::Unsigned;
        e.data.unsigned_value = *v.get_ptr<const Value::number_unsigned_t*>();
        return;
      case Kind::Signed: {
        const std::int64_t i = *v.get_ptr<const Value::number_integer_t*>();
        // A C++ `int` of 5 is `Signed` in the generic value but is stored as `Unsigned`, just as
        // if 5 had been parsed; -5 stays `Signed`.
        e.kind = i < 0 ? Kind::Signed : Kind::Unsigned;
        if (i < 0) {
          e.data.signed_value = i;
        } else {
          e.data.unsigned_value = static_cast<std::uint64_t>(i);
        }
        return;
      }
      case Kind::Float:
        e.kind = Kind::Float;
        e.data.number = *v.get_ptr<const Value::number_float_t*>();
        return;
      case Kind::String: {
        const std::string& text = *v.get_ptr<const Value::string_t*>();
        e.kind = Kind::String;
        e.data.text = static_cast<std::uint32_t>(pool.size());
        e.text_length = static_cast<std::uint32_t>(text.size());
        pool += text;
        return;
      }
      default:
        e.kind = Kind::Null;
    }
  }
};

// Sets neither `placed_` nor the line feeds, since there is no text behind the entries. Object
// members follow the generic value's ascending key order.
Document Document::of(const Value& value) {
  Document d;
  Flattener{d.entries_, d.pool_}.walk(value, nullptr);
  return d;
}

}  // namespace qel_core::json
