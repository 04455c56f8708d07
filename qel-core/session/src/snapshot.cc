// The save-state format's writer and reader: primitives, memory runs, the identity record and the
// SHA-256 seal.
#include "qel_core/session/snapshot.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

#include "qel_core/memory/utf8.h"

namespace qel_core::snapshot {

namespace {

// Turns session state into little-endian bytes and back, and guards the result with a digest.
// Writer appends to a vector it is given, while Reader moves a position through a span and returns
// an error when bytes run out or break a limit. The paired write and read functions must agree on
// field order and width, since the stream carries no field names. seal appends a SHA-256 digest to
// finished content, and checked verifies it before handing the content back. The identity travels
// as a small JSON object, and difference compares two of them to explain why a state does not fit
// the session.
constexpr std::array<std::uint8_t, 8> kMagic{'Q', 'E', 'L', 'S', 'N', 'A', 'P', 0};
// The top bit of a run header marks zeros and the low 31 bits give the length, so a single run
// must stay below 2 GiB.
constexpr std::uint32_t kZeroRun = 0x80000000;
// Cutting a zero run out of a literal costs up to two 4-byte headers, so a run of 16 still saves
// at least 8 bytes.
constexpr std::size_t kMinZeroRun = 16;

// Loads in host byte order, which is enough because callers only compare the result with zero.
std::uint64_t word_at(const std::uint8_t* p) {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

// The end of the zero stretch that starts at `from`: 64-byte blocks, then words, then bytes.
std::size_t zero_end(std::span<const std::uint8_t> r, std::size_t from) {
  std::size_t i = from;
  const std::uint8_t* p = r.data();
  while (i + 64 <= r.size()) {
    std::uint64_t any = 0;
    for (std::size_t k = 0; k < 64; k += 8) any |= word_at(p + i + k);
    // The block holds a set bit somewhere, so the finer loops below find where within it.
    if (any != 0) break;
    i += 64;
  }
  while (i + 8 <= r.size() && word_at(p + i) == 0) i += 8;
  while (i < r.size() && p[i] == 0) i += 1;
  return i;
}

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
      out += buffer;
      continue;
    }
    out += c;
  }
  return out + "\"";
}

std::string listed(const std::vector<std::string>& list, const char* separator) {
  std::string out = "[";
  for (std::size_t i = 0; i < list.size(); i++) {
    if (i > 0) out += separator;
    out += quoted(list[i]);
  }
  return out + "]";
}

// Just enough JSON for the identity record: an object of strings and lists of strings.
class JsonText {
 public:
  explicit JsonText(std::string_view text) : text_(text) {}

  std::expected<void, std::string> expect(char c) {
    skip();
    // On failure the position stays on the offending character, so fail reports its column,
    // counted from 1.
    if (i_ >= text_.size() || text_[i_] != c) return fail(std::string("expected '") + c + "'");
    i_ += 1;
    return {};
  }
  // Skips whitespace but leaves the character itself unread; callers step over it themselves.
  bool next_is(char c) {
    skip();
    return i_ < text_.size() && text_[i_] == c;
  }
  std::expected<std::string, std::string> string() {
    skip();
    if (i_ >= text_.size() || text_[i_] != '"') return fail("expected a string");
    i_ += 1;
    std::string out;
    while (i_ < text_.size() && text_[i_] != '"') {
      char c = text_[i_++];
      if (static_cast<unsigned char>(c) < 0x20) return fail("control character in a string");
      if (c == '\\') {
        // A backslash as the last character falls through to the unterminated string error, and
        // escape can rely on having a character to read.
        if (i_ >= text_.size()) break;
        auto escaped = escape(out);
        if (!escaped) return std::unexpected(escaped.error());
        continue;
      }
      out += c;
    }
    if (i_ >= text_.size()) return fail("unterminated string");
    i_ += 1;
    return out;
  }
  std::expected<std::vector<std::string>, std::string> strings() {
    if (auto open = expect('['); !open) return std::unexpected(open.error());
    std::vector<std::string> out;
    if (next_is(']')) {
      i_ += 1;
      return out;
    }
    for (;;) {
      // After a comma another string is required, so a trailing comma as in ["a",] is an error.
      auto s = string();
      if (!s) return std::unexpected(s.error());
      out.push_back(std::move(*s));
      if (next_is(',')) {
        i_ += 1;
        continue;
      }
      if (auto close = expect(']'); !close) return std::unexpected(close.error());
      return out;
    }
  }
  bool at_end() {
    skip();
    return i_ == text_.size();
  }
  std::unexpected<std::string> fail(std::string what) const {
    return std::unexpected(what + " at column " + std::to_string(i_ + 1));
  }

 private:
  void skip() {
    while (i_ < text_.size() &&
           (text_[i_] == ' ' || text_[i_] == '\n' || text_[i_] == '\t' || text_[i_] == '\r')) {
      i_ += 1;
    }
  }
  std::expected<void, std::string> escape(std::string& out) {
    const char c = text_[i_++];
    switch (c) {
      case '"':
        out += '"';
        return {};
      case '\\':
        out += '\\';
        return {};
      case '/':
        out += '/';
        return {};
      case 'b':
        out += '\b';
        return {};
      case 'f':
        out += '\f';
        return {};
      case 'n':
        out += '\n';
        return {};
      case 'r':
        out += '\r';
        return {};
      case 't':
        out += '\t';
        return {};
      case 'u':
        return unicode(out);
      default:
        return fail("invalid escape");
    }
  }
  std::expected<void, std::string> unicode(std::string& out) {
    // Checked once for all four digits, so the loop can read without further tests.
    if (i_ + 4 > text_.size()) return fail("invalid escape");
    unsigned code = 0;
    for (int k = 0; k < 4; k++) {
      const char h = text_[i_++];
      const int digit = h >= '0' && h <= '9'   ? h - '0'
                        : h >= 'a' && h <= 'f' ? h - 'a' + 10
                        : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                               : -1;
      if (digit < 0) return fail("invalid escape");
      // Each digit shifts the earlier ones up by four bits: 00e9 runs through 0, 0, 14 and ends at
      // 14 * 16 + 9 = 233.
      code = code * 16 + static_cast<unsigned>(digit);
    }
    // Surrogates are not needed by identities; they stay as written.
    append_utf8(out, code);
    return {};
  }

  std::string_view text_;
  std::size_t i_ = 0;
};

// Accepts the three fields in any order, but each must appear exactly once and no others may. A
// trailing comma fails because a key has to follow it.
std::expected<StateIdentity, std::string> parse_identity(std::string_view json) {
  JsonText t(json);
  StateIdentity id;
  std::array<bool, 3> seen{};
  if (auto open = t.expect('{'); !open) return std::unexpected(open.error());
  bool first = true;
  while (!t.next_is('}')) {
    if (!first) {
      if (auto comma = t.expect(','); !comma) return std::unexpected(comma.error());
    }
    first = false;
    auto key = t.string();
    if (!key) return std::unexpected(key.error());
    if (auto colon = t.expect(':'); !colon) return std::unexpected(colon.error());
    const int which = *key == "module" ? 0 : *key == "disc" ? 1 : *key == "packages" ? 2 : -1;
    // Must come before seen is indexed, since an unknown key gives -1.
    if (which < 0) return t.fail("unknown field `" + *key + "`");
    if (seen[which]) return t.fail("duplicate field `" + *key + "`");
    seen[which] = true;
    if (which == 2) {
      auto list = t.strings();
      if (!list) return std::unexpected(list.error());
      id.packages = std::move(*list);
    } else {
      auto s = t.string();
      if (!s) return std::unexpected(s.error());
      (which == 0 ? id.module : id.disc) = std::move(*s);
    }
  }
  if (auto close = t.expect('}'); !close) return std::unexpected(close.error());
  // Text after the closing brace is refused, so one record cannot hide a second one behind it.
  if (!t.at_end()) return t.fail("trailing characters");
  constexpr std::array<const char*, 3> kNames{"module", "disc", "packages"};
  for (std::size_t k = 0; k < 3; k++) {
    if (!seen[k]) return t.fail(std::string("missing field `") + kNames[k] + "`");
  }
  return id;
}

bool japanese_entry(const std::string& p) { return p.size() > 8 && p.starts_with("japanese "); }

}  // namespace

// found and expected are used only by the size and version messages. The size limits are spelled
// out in the text, so a change to kTrailer or kMaxState has to be repeated here.
std::string SnapshotError::message() const {
  switch (kind) {
    case Kind::Malformed:
      return "bad snapshot: " + detail;
    case Kind::Size:
      return "bad snapshot: state size " + std::to_string(found) +
             " bytes, outside 32 bytes to 64 MiB";
    case Kind::Version:
      return "bad snapshot: " + detail + " version " + std::to_string(found) + ", expected " +
             std::to_string(expected);
    case Kind::Identity:
      return "bad snapshot: identity: " + detail;
    case Kind::Incompatible:
      return "incompatible state: " + detail;
    case Kind::Memory:
      return "snapshot memory: " + detail;
    case Kind::Device:
      return "snapshot device state: " + detail;
    case Kind::TooLarge:
      return "state exceeds 64 MiB";
  }
  return detail;
}

// Shifts fix the byte order whatever the host uses: 0x12345678 is written as 78 56 34 12.
void Writer::u32(std::uint32_t v) {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16),
                             static_cast<std::uint8_t>(v >> 24)};
  out_.insert(out_.end(), b, b + 4);
}

void Writer::u64(std::uint64_t v) {
  u32(static_cast<std::uint32_t>(v));
  u32(static_cast<std::uint32_t>(v >> 32));
}

void Writer::bytes(std::span<const std::uint8_t> data) {
  u32(static_cast<std::uint32_t>(data.size()));
  out_.insert(out_.end(), data.begin(), data.end());
}

// Writes the size, then runs that together cover the region. For 40 bytes with zeros at 5 to 31
// only, the runs are a literal of 5, zeros of 27 and a literal of 8, 29 bytes in all with the
// headers and the size.
void Writer::memory(std::span<const std::uint8_t> r) {
  u32(static_cast<std::uint32_t>(r.size()));
  std::size_t literal = 0;  // where the pending literal data begins
  const auto emit_literal = [&](std::size_t end) {
    // An empty literal writes no header, because memory_limit rejects runs of length zero.
    if (end <= literal) return;
    u32(static_cast<std::uint32_t>(end - literal));
    out_.insert(out_.end(), r.begin() + static_cast<std::ptrdiff_t>(literal),
                r.begin() + static_cast<std::ptrdiff_t>(end));
  };
  std::size_t scan = 0;
  if (r.size() >= 8) {
    while (scan + 8 <= r.size()) {
      if (word_at(r.data() + scan) != 0) {
        // Steps of 8 cannot miss a run worth coding: 16 zeros in a row always cover one whole word
        // of the scan.
        scan += 8;
        continue;
      }
      std::size_t start = scan;
      while (start > literal && r[start - 1] == 0) start -= 1;
      const std::size_t end = zero_end(r, scan + 8);
      // Zeros in a shorter run stay in the pending literal, because literal is not moved.
      if (end - start >= kMinZeroRun) {
        emit_literal(start);
        u32(kZeroRun | static_cast<std::uint32_t>(end - start));
        literal = end;
      }
      scan = end;
    }
  }
  emit_literal(r.size());
}

void Writer::section(const std::function<void(std::vector<std::uint8_t>&)>& fill) {
  // Kept as an offset, not a pointer, since fill may make the vector reallocate. fill must only
  // append.
  const std::size_t at = out_.size();
  u32(0);
  fill(out_);
  // The length leaves out its own four bytes: starting at 100 and ending at 130 stores 26.
  const auto n = static_cast<std::uint32_t>(out_.size() - at - 4);
  for (int k = 0; k < 4; k++) out_[at + k] = static_cast<std::uint8_t>(n >> (8 * k));
}

// A failed take does not move the position. The result is a view into the input, not a copy.
Result<std::span<const std::uint8_t>> Reader::take(std::size_t n) {
  if (remaining() < n) return std::unexpected(SnapshotError::bad("truncated"));
  auto out = data_.subspan(position_, n);
  position_ += n;
  return out;
}

Result<std::uint32_t> Reader::u32() {
  auto b = take(4);
  if (!b) return std::unexpected(b.error());
  const auto& s = *b;
  // Each byte is widened before its shift; as a plain int, a high byte shifted by 24 would reach
  // the sign bit.
  return std::uint32_t{s[0]} | std::uint32_t{s[1]} << 8 | std::uint32_t{s[2]} << 16 |
         std::uint32_t{s[3]} << 24;
}

Result<std::uint64_t> Reader::u64() {
  auto lo = u32();
  if (!lo) return std::unexpected(lo.error());
  auto hi = u32();
  if (!hi) return std::unexpected(hi.error());
  return std::uint64_t{*lo} | std::uint64_t{*hi} << 32;
}

Result<std::span<const std::uint8_t>> Reader::bytes() {
  auto n = u32();
  if (!n) return std::unexpected(n.error());
  return take(*n);
}

Result<void> Reader::memory_limit(std::uint32_t limit, std::vector<std::uint8_t>& out) {
  auto size = u32();
  if (!size) return std::unexpected(size.error());
  // Checked before the allocation, so a damaged size cannot ask for more than limit.
  if (*size > limit) return std::unexpected(SnapshotError::bad("memory size exceeds limit"));
  out.assign(*size, 0);
  std::size_t filled = 0;
  while (filled < *size) {
    auto header = u32();
    if (!header) return std::unexpected(header.error());
    const std::uint32_t n = *header & ~kZeroRun;
    // A run of zero length would make no progress, and a longer one than the space left would
    // write past out. The subtraction cannot wrap, as filled is below the size here.
    if (n == 0 || n > *size - filled) {
      return std::unexpected(SnapshotError::bad("invalid memory run"));
    }
    if ((*header & kZeroRun) == 0) {
      auto literal = take(n);
      if (!literal) return std::unexpected(literal.error());
      std::memcpy(out.data() + filled, literal->data(), n);
    }
    // Zero runs carry no data; out was filled with zeros beforehand, so skipping ahead is enough.
    filled += n;
  }
  return {};
}

Result<std::uint32_t> Reader::count(std::size_t item_size, std::uint32_t limit) {
  auto n = u32();
  if (!n) return std::unexpected(n.error());
  // Dividing avoids the overflow a product could have: with 100 bytes left and items of 12, at
  // most 8 are accepted. The max keeps an item size of 0 from dividing by zero.
  if (*n > limit || *n > remaining() / std::max<std::size_t>(item_size, 1)) {
    return std::unexpected(SnapshotError::bad("record count exceeds limit"));
  }
  return *n;
}

void write_header(Writer& w) {
  for (std::size_t k = 0; k < 8; k += 4) {
    // Packed low byte first to match u32, so the magic comes out in array order.
    w.u32(std::uint32_t{kMagic[k]} | std::uint32_t{kMagic[k + 1]} << 8 |
          std::uint32_t{kMagic[k + 2]} << 16 | std::uint32_t{kMagic[k + 3]} << 24);
  }
  w.u32(kVersion);
}

Result<std::uint32_t> read_header(Reader& r) {
  // Covers both words of the magic, which lets the loop dereference u32 directly. An input this
  // short is reported as bad magic, not as truncated.
  if (r.remaining() < 8) return std::unexpected(SnapshotError::bad("magic"));
  for (std::size_t k = 0; k < 8; k += 4) {
    const std::uint32_t word = *r.u32();
    for (std::size_t b = 0; b < 4; b++) {
      if (static_cast<std::uint8_t>(word >> (8 * b)) != kMagic[k + b]) {
        return std::unexpected(SnapshotError::bad("magic"));
      }
    }
  }
  auto version = r.u32();
  if (!version) return std::unexpected(version.error());
  if (*version < kOldestVersion || *version > kVersion) {
    return std::unexpected(
        SnapshotError{SnapshotError::Kind::Version, "format", *version, kVersion});
  }
  return *version;
}

void write_clock(Writer& w, const clock::Clock& c) {
  w.u64(c.cycles);
  w.u64(c.vblanks);
  w.u64(c.audio_clock);
  w.u64(c.music_tick);
  for (const clock::RootCounter& k : c.counters) {
    w.u32(k.target);
    w.u32(k.mode);
    w.u32(k.active ? 1 : 0);
    w.u64(k.base);
    w.u64(k.deadline);
  }
}

Result<clock::Clock> read_clock(Reader& r) {
  // One check for the whole record: four u64 make 32 bytes and three counters of 28 make 84. It
  // has to change along with write_clock, because the reads below are dereferenced unchecked.
  if (r.remaining() < 116) return std::unexpected(SnapshotError::bad("truncated"));
  clock::Clock c;
  c.cycles = *r.u64();
  c.vblanks = *r.u64();
  c.audio_clock = *r.u64();
  c.music_tick = *r.u64();
  for (clock::RootCounter& k : c.counters) {
    k.target = *r.u32();
    k.mode = *r.u32();
    k.active = *r.u32() != 0;
    k.base = *r.u64();
    k.deadline = *r.u64();
  }
  // These two are not in the record, so a loaded clock gets fixed values for them.
  c.speed = 1;
  c.music_detached = false;
  return c;
}

void write_pads(Writer& w, const pad::Pads& pads) {
  for (const pad::Pad& p : pads.ports) {
    w.u32(p.connected ? 1 : 0);
    w.u32(p.buttons);
  }
}

Result<pad::Pads> read_pads(Reader& r) {
  // Two ports of two u32 each; the reads below depend on this check.
  if (r.remaining() < 16) return std::unexpected(SnapshotError::bad("truncated"));
  pad::Pads pads;
  for (pad::Pad& p : pads.ports) {
    p.connected = *r.u32() != 0;
    p.buttons = static_cast<std::uint16_t>(*r.u32());
  }
  return pads;
}

Result<std::array<std::vector<std::uint8_t>, 4>> read_memory(Reader& r) {
  std::array<std::vector<std::uint8_t>, 4> regions;
  for (std::size_t k = 0; k < kRegions.size(); k++) {
    if (auto read = r.memory_limit(kRegions[k].size, regions[k]); !read) {
      return std::unexpected(read.error());
    }
    // memory_limit has already refused anything larger, so each region ends up exactly its full
    // size.
    if (regions[k].size() < kRegions[k].size) {
      return std::unexpected(SnapshotError::bad("region size"));
    }
  }
  return regions;
}

Digest digest(std::span<const std::uint8_t> bytes) {
  Digest out{};
  unsigned length = 0;
  EVP_Digest(bytes.data(), bytes.size(), out.data(), &length, EVP_sha256(), nullptr);
  return out;
}

std::vector<std::uint8_t> seal(std::vector<std::uint8_t> content) {
  // The digest is taken before it is appended, so it covers the content alone, as checked expects.
  const Digest d = digest(content);
  content.insert(content.end(), d.begin(), d.end());
  return content;
}

Result<void> size_check(std::size_t size) {
  if (size < kTrailer || size > kMaxState) {
    return std::unexpected(SnapshotError{SnapshotError::Kind::Size, "", size, 0});
  }
  return {};
}

Result<std::span<const std::uint8_t>> checked(std::span<const std::uint8_t> file) {
  // Must run first: a file shorter than the trailer would make the subtraction below wrap.
  if (auto sized = size_check(file.size()); !sized) return std::unexpected(sized.error());
  const auto content = file.first(file.size() - kTrailer);
  const Digest d = digest(content);
  if (!std::equal(d.begin(), d.end(), file.end() - kTrailer)) {
    return std::unexpected(SnapshotError::bad("checksum"));
  }
  // A view into the caller's buffer without the trailer; it lasts only as long as that buffer.
  return content;
}

// Writes no whitespace and a fixed field order, so equal identities give equal text.
std::string identity_json(const StateIdentity& id) {
  return "{\"module\":" + quoted(id.module) + ",\"disc\":" + quoted(id.disc) +
         ",\"packages\":" + listed(id.packages, ",") + "}";
}

Result<StateIdentity> read_identity(std::string_view json) {
  auto id = parse_identity(json);
  // Wraps the parser's plain text, column included, in an identity error.
  if (!id) return std::unexpected(SnapshotError{SnapshotError::Kind::Identity, id.error()});
  return *id;
}

// Returns nothing when the two match, otherwise one sentence for each mismatch, joined by
// semicolons.
std::optional<std::string> difference(const StateIdentity& running, const StateIdentity& saved) {
  std::vector<std::string> sentences;
  if (running.module != saved.module) {
    sentences.push_back("the state's game module is " + quoted(saved.module) +
                        ", this session's is " + quoted(running.module));
  }
  if (running.disc != saved.disc) {
    sentences.push_back("the state's disc is " + quoted(saved.disc) + ", this session's is " +
                        quoted(running.disc));
  }
  std::vector<std::string> kept;
  for (const std::string& p : running.packages) {
    const bool saved_has =
        std::find(saved.packages.begin(), saved.packages.end(), p) != saved.packages.end();
    // Forgiven in one direction only: running packages "a" and "japanese b" match a state saved
    // with just "a", but a saved entry the session lacks still counts as a difference.
    if (japanese_entry(p) && !saved_has) continue;
    kept.push_back(p);
  }
  // Compares order as well as content, so the same packages in another order are reported.
  if (kept != saved.packages) {
    sentences.push_back("the state's packages are " + listed(saved.packages, ", ") +
                        ", this session's are " + listed(running.packages, ", "));
  }
  if (sentences.empty()) return std::nullopt;
  std::string out = sentences[0];
  for (std::size_t k = 1; k < sentences.size(); k++) out += "; " + sentences[k];
  return out;
}

}  // namespace qel_core::snapshot
