// Translated texts in the game's codes, measured as the game lays them out.
#include "qel_core/text/locale/encode.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "qel_core/json/json.h"
#include "qel_core/memory/utf8.h"

namespace qel_core::locale {

namespace {

// Turns a translated text into the game's byte codes and measures it in the same pass. `encode`
// walks the text character by character, hands each brace to `encode_brace` and looks other
// characters up as glyph codes, with both paths appending to one byte vector and updating one
// `Measure`. A first failure abandons the whole text with a message. The helpers that split text
// into lines and words, trim it and count characters share one definition of white space and step
// by decoded UTF-8 characters; the glyph and translation readers use several of them too.
struct Control {
  std::string_view name;
  std::array<std::uint8_t, 2> bytes;
  std::uint8_t byte_count;
  std::uint8_t operands;
  std::uint8_t width;
};

// Both are sentinels rather than widths, so `encode_brace` must test for them before it adds a
// width to the line.
constexpr std::uint8_t kLineWidth = 0xFE;  // marks the controls that end a line or a page
constexpr std::uint8_t kPageWidth = 0xFF;

// The second byte of a one-byte control is padding that `byte_count` keeps out of the text. For
// example, `{num 5}` gives the bytes 0F 09 05 and adds 12 columns.
constexpr std::array<Control, 19> kControls{{
    {"n", {0x01, 0}, 1, 0, kLineWidth}, {"p", {0x02, 0}, 1, 0, kPageWidth},
    {"pause", {0x03, 0}, 1, 0, 0},      {"wait", {0x0F, 0x00}, 2, 1, 0},
    {"speed", {0x0F, 0x01}, 2, 1, 0},   {"done", {0x0F, 0x02}, 2, 1, 0},
    {"res", {0x0F, 0x03}, 2, 2, 36},    {"item", {0x0F, 0x04}, 2, 0, 36},
    {"name", {0x0F, 0x05}, 2, 1, 16},   {"res23", {0x0F, 0x06}, 2, 1, 36},
    {"res24", {0x0F, 0x07}, 2, 1, 36},  {"res25", {0x0F, 0x08}, 2, 1, 36},
    {"num", {0x0F, 0x09}, 2, 1, 12},    {"num1", {0x0F, 0x0A}, 2, 1, 12},
    {"set6d", {0x0F, 0x0B}, 2, 0, 0},   {"signed", {0x0F, 0x0C}, 2, 1, 14},
    {"skip", {0x0F, 0x0D}, 2, 1, 0},    {"slow", {0x0F, 0x0E}, 2, 1, 0},
    {"button", {0x0F, 0x0F}, 2, 1, 16},
}};

// The running measure of a text: the line's width, the line on its page, the widest line and
// the tallest page so far.
struct Measure {
  // `line` starts at 1 because even an empty text takes up one row. The line and page still open
  // at the end are not yet in `widest` and `tallest`, so `encode` folds them in itself.
  std::uint32_t col = 0;
  std::uint32_t line = 1;
  std::uint32_t widest = 0;
  std::uint32_t tallest = 0;

  // The page's height needs no update here, as `line` only grows until the page ends.
  void end_line() {
    widest = std::max(widest, col);
    line++;
    col = 0;
  }
  // Ending a page also ends its last line, so the width is recorded before both counters go back
  // to their start.
  void end_page() {
    widest = std::max(widest, col);
    tallest = std::max(tallest, line);
    line = 1;
    col = 0;
  }
};

// Codes above 0xFF take two bytes, high byte first: 0x0123 becomes 01 23, while 0x45 stays a
// single byte.
void append_code(std::vector<std::uint8_t>& out, std::uint32_t code) {
  if (code > 0xFF) out.push_back(static_cast<std::uint8_t>(code >> 8));
  out.push_back(static_cast<std::uint8_t>(code));
}

// Upper case only. The control names are lower case, so a four-letter name such as `done` cannot
// be taken for an escape.
bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// An escape is a single word of two or four hex digits. Any other shape is no error here but gives
// nullopt, and the caller goes on to try the control names.
std::optional<std::uint16_t> hex_escape(const std::vector<std::string_view>& words) {
  if (words.size() != 1) return std::nullopt;
  const std::string_view word = words[0];
  if (word.size() != 2 && word.size() != 4) return std::nullopt;
  if (!std::all_of(word.begin(), word.end(), hex_digit)) return std::nullopt;
  // Digits sort before letters in ASCII, so `c <= '9'` tells them apart. For `1F` the value goes
  // 1, then 1 * 16 + 15 = 31. Four digits at most fit the 16 bits.
  std::uint16_t value = 0;
  for (const char c : word)
    value = static_cast<std::uint16_t>(value * 16 + (c <= '9' ? c - '0' : c - 'A' + 10));
  return value;
}

// The pointer leads into the constant table, so it stays valid and the caller must not free it;
// null means there is no such name.
const Control* control_named(std::string_view name) {
  const auto* found = std::find_if(kControls.begin(), kControls.end(),
                                   [&](const Control& c) { return c.name == name; });
  return found != kControls.end() ? found : nullptr;
}

// One brace's content: its bytes appended and its width counted.
std::expected<void, std::string> encode_brace(std::string_view content,
                                              std::vector<std::uint8_t>& out, Measure& measure,
                                              const Added& added) {
  // The words are views into `content`, which itself views the caller's text.
  const std::vector<std::string_view> words = words_of(content);
  if (words.empty()) return std::unexpected(std::string("empty braces"));
  // Escapes are tried before names and may hold any code, even one that no letter maps to. They
  // count in the measure like the glyph of that code.
  if (const auto escape = hex_escape(words)) {
    append_code(out, *escape);
    measure.col += added.columns(*escape);
    return {};
  }
  const Control* control = control_named(words[0]);
  const auto braced = [&] { return "{" + std::string(content) + "}"; };
  if (!control) return std::unexpected("unknown control " + braced());
  // The first word is the control's name, so the rest are operands; the check for empty braces
  // above keeps this subtraction from wrapping. `{res 1 2}` passes, `{res 1}` and `{n 1}` do not.
  if (words.size() - 1 != control->operands) {
    return std::unexpected(braced() + " takes " + std::to_string(control->operands) +
                           " operand(s)");
  }
  // The control's own bytes go out before the operands are checked. A bad operand leaves them in
  // `out`, which does no harm because `encode` then drops the whole result.
  out.insert(out.end(), control->bytes.begin(), control->bytes.begin() + control->byte_count);
  for (std::size_t k = 1; k < words.size(); k++) {
    // Each operand becomes exactly one byte, hence the limit of 255.
    const auto operand = json::parse_integer<std::uint8_t>(words[k]);
    if (!operand) {
      return std::unexpected(braced() + ": " + json::diagnostic::quoted(words[k]) +
                             " is not 0-255");
    }
    out.push_back(*operand);
  }
  // The sentinels come first; added as plain widths they would widen the line by 254 or 255
  // columns.
  if (control->width == kLineWidth) {
    measure.end_line();
  } else if (control->width == kPageWidth) {
    measure.end_page();
  } else {
    measure.col += control->width;
  }
  return {};
}

}  // namespace

// One-byte codes are 2 columns inside the narrow range and 3 outside it. Added codes are 2 unless
// listed in `wide`, and all other two-byte codes are 3.
std::uint32_t Added::columns(std::uint16_t code) const {
  if (code < 0x100) return code >= kFirstNarrowCode && code <= kLastNarrowCode ? 2 : 3;
  if (code >= kFirstAddedCode && code <= kLastAddedCode) return wide.contains(code) ? 3 : 2;
  return 3;
}

// These are the characters with Unicode's White_Space property. The zero-width space U+200B is not
// among them, so it counts as part of a word.
bool is_whitespace(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

namespace {

// A malformed sequence decodes as U+FFFD one byte long; the character itself takes three.
bool malformed(const Decoded& decoded) {
  return decoded.character == 0xFFFD && decoded.length == 1;
}

}  // namespace

// Gives the byte offset of the first malformed sequence, counted from 0, or nullopt when the text
// decodes throughout, as an empty one does.
std::optional<std::string> utf8_error(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Decoded decoded = decode_utf8(text, at);
    if (malformed(decoded)) return "invalid UTF-8 at byte " + std::to_string(at);
    at += decoded.length;
  }
  return std::nullopt;
}

// A final newline does not open another line: `a\r\nb\n` gives `a` and `b`, and an empty text
// gives none. Empty lines in between are kept, so an index plus one is the line's number in
// messages.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  for (std::size_t start = 0; start < text.size();) {
    // `find` gives npos on a last line without a newline; the minimum turns that into the end of
    // the text.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    // A carriage return is dropped only in front of a newline; one at the very end of the text
    // stays in the line.
    if (end < text.size() && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The views point into `text`, which must outlive them. Runs of white space produce no empty
// words.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  // npos means that no word is open; otherwise this is the offset where the current word began.
  std::size_t start = std::string_view::npos;
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = decode_utf8(text, at);
    if (is_whitespace(d.character)) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, at - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = at;
    }
    at += d.length;
  }
  // A word that reaches the end of the text has no white space after it to close it.
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Decoded decoded = decode_utf8(text, begin);
    if (!is_whitespace(decoded.character)) break;
    begin += decoded.length;
  }
  // `end` moves only past characters that are not white space, so inner gaps are kept and trailing
  // ones are left out. For a text of nothing but white space it stays at `begin` and the result is
  // empty.
  std::size_t end = begin;
  for (std::size_t at = begin; at < text.size();) {
    const Decoded decoded = decode_utf8(text, at);
    at += decoded.length;
    if (!is_whitespace(decoded.character)) end = at;
  }
  return text.substr(begin, end - begin);
}

// Counts code points, not what a reader sees as letters: a letter followed by a combining mark
// counts as two.
std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += decode_utf8(text, at).length) count++;
  return count;
}

std::string quoted_character(char32_t c) {
  switch (c) {
    case '\t':
      return "'\\t'";
    case '\n':
      return "'\\n'";
    case '\r':
      return "'\\r'";
    case '\0':
      return "'\\0'";
    case '\'':
      return "'\\''";
    case '\\':
      return "'\\\\'";
    default:
      break;
  }
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
    char text[16];
    std::snprintf(text, sizeof text, "'\\u{%x}'", static_cast<unsigned>(c));
    return text;
  }
  std::string quoted = "'";
  append_utf8(quoted, c);
  return quoted + "'";
}

// The result ends in a zero byte and carries its widest line and tallest page. An empty text gives
// just the zero byte, 0 columns and 1 row.
std::expected<Encoded, std::string> encode(std::string_view text, const Added& added) {
  Encoded encoded;
  std::vector<std::uint8_t>& out = encoded.bytes;
  out.reserve(text.size() + 1);
  Measure measure;
  for (std::size_t at = 0; at < text.size();) {
    const Decoded d = decode_utf8(text, at);
    at += d.length;
    if (d.character == '{') {
      // Searching for the single byte is enough, since in UTF-8 no byte of a longer character can
      // equal `}`. Without a closing brace the rest of the text is taken as the content.
      const std::size_t close = text.find('}', at);
      const std::size_t end = close == std::string_view::npos ? text.size() : close;
      if (auto done = encode_brace(text.substr(at, end - at), out, measure, added); !done) {
        return std::unexpected(std::move(done.error()));
      }
      at = close == std::string_view::npos ? text.size() : close + 1;
      continue;
    }
    if (d.character == '}') return std::unexpected(std::string("a } without its {"));
    std::uint16_t code = 0;
    // The font's one-byte codes win over added ones, so an added glyph for a character already in
    // `ONE_BYTE` is not used here.
    if (const auto one = ONE_BYTE.find(d.character)) {
      code = *one;
    } else if (const auto found = added.codes.find(d.character); found != added.codes.end()) {
      code = found->second;
    } else {
      return std::unexpected("no glyph for " + quoted_character(d.character));
    }
    append_code(out, code);
    measure.col += added.columns(code);
  }
  out.push_back(0);
  // The last line and page usually have no control to end them. In `a{n}b` the width of `b` is
  // still in `col` and the second row still in `line`, so both are compared here.
  encoded.columns = std::max(measure.widest, measure.col);
  encoded.rows = std::max(measure.tallest, measure.line);
  return encoded;
}

}  // namespace qel_core::locale
