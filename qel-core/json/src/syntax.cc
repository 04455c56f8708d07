// The system's own account of why a text is not JSON: its first fault, reason and place.
#include "syntax.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "qel_core/memory/utf8.h"

namespace qel_core::json::syntax {

namespace {

// Walks a text once, by recursive descent, and returns the first place where it stops being JSON,
// or nothing when it is one whole value. The scan builds no values; its methods share one cursor,
// which moves only forward, and each grammar method starts with the cursor on the first byte of
// its construct and leaves it just after. An empty result means success, so a fault found deep
// down is returned through the callers at once. Reasons are views of string literals, so a fault
// can outlive the scan.
constexpr std::string_view kEofValue = "EOF while parsing a value";
constexpr std::string_view kEofList = "EOF while parsing a list";
constexpr std::string_view kEofObject = "EOF while parsing an object";
constexpr std::string_view kEofString = "EOF while parsing a string";

using Found = std::optional<Fault>;

// JSON allows these four alone; std::isspace would also let vertical tab and form feed through.
bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool digit(char c) { return c >= '0' && c <= '9'; }
bool hex_digit(char c) { return digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Holds only for a character that passed hex_digit. Setting bit 0x20 folds upper case into lower,
// so 'F' becomes 'f' and gives 15.
unsigned hex_value(char c) {
  if (digit(c)) return static_cast<unsigned>(c - '0');
  return static_cast<unsigned>((c | 0x20) - 'a' + 10);
}

class Scan {
 public:
  Scan(std::string_view text, std::size_t max_depth) : t_(text), max_depth_(max_depth) {}

  Found run() {
    if (Found f = value(0)) return f;
    skip();
    // A value ends as soon as its grammar does, so in "nullx" the literal succeeds and the x is
    // caught here, with 5 bytes read.
    if (!at_end()) return at("trailing characters");
    return std::nullopt;
  }

 private:
  bool at_end() const { return i_ >= t_.size(); }
  char peek() const { return t_[i_]; }
  void skip() {
    while (!at_end() && white(peek())) i_++;
  }
  // The fault lies at the byte in hand (it counts as read).
  Fault at(std::string_view reason) const { return {reason, i_ + 1}; }
  // At the end no byte is in hand, so the count is the text's size with nothing added.
  Fault at_eof(std::string_view reason) const { return {reason, t_.size()}; }

  // Skips leading white space itself, so callers need not do so before it; white space after the
  // value is left to them.
  Found value(std::size_t depth) {
    skip();
    if (at_end()) return at_eof(kEofValue);
    switch (peek()) {
      case 'n':
        return literal("null");
      case 't':
        return literal("true");
      case 'f':
        return literal("false");
      case '"':
        return string();
      case '[':
      case '{':
        // `depth` counts the containers already open. With a limit of 2, "[[1]]" passes and "[[["
        // fails at its third bracket. The check also bounds the recursion, and with it the stack.
        if (depth + 1 > max_depth_) return at("recursion limit exceeded");
        return peek() == '[' ? array(depth + 1) : object(depth + 1);
      default:
        if (peek() == '-' || digit(peek())) return number();
        return at("expected value");
    }
  }

  // A text that ends inside the word is an EOF fault, one that departs from it is not: "nul" ends
  // early, "nulx" fails at the x.
  Found literal(std::string_view word) {
    for (const char c : word) {
      if (at_end()) return at_eof(kEofValue);
      if (peek() != c) return at("expected ident");
      i_++;
    }
    return std::nullopt;
  }

  Found array(std::size_t depth) {
    i_++;
    skip();
    if (at_end()) return at_eof(kEofList);
    if (peek() == ']') {
      i_++;
      return std::nullopt;
    }
    while (true) {
      if (Found f = value(depth)) return f;
      skip();
      if (at_end()) return at_eof(kEofList);
      if (peek() == ']') {
        i_++;
        return std::nullopt;
      }
      if (peek() != ',') return at("expected `,` or `]`");
      i_++;
      skip();
      // After a comma a value is due, so the end of the text is reported as a missing value and
      // not as an unfinished list.
      if (at_end()) return at_eof(kEofValue);
      // Caught here because value() would meet the bracket and say "expected value".
      if (peek() == ']') return at("trailing comma");
    }
  }

  Found object(std::size_t depth) {
    i_++;
    skip();
    if (at_end()) return at_eof(kEofObject);
    if (peek() == '}') {
      i_++;
      return std::nullopt;
    }
    while (true) {
      // The cursor is inside the text on both ways into the loop, as the end was ruled out before
      // the first pass and after each comma; peek() depends on that.
      if (peek() != '"') return at("key must be a string");
      if (Found f = string()) return f;
      skip();
      if (at_end()) return at_eof(kEofObject);
      if (peek() != ':') return at("expected `:`");
      i_++;
      if (Found f = value(depth)) return f;
      skip();
      if (at_end()) return at_eof(kEofObject);
      if (peek() == '}') {
        i_++;
        return std::nullopt;
      }
      if (peek() != ',') return at("expected `,` or `}`");
      i_++;
      skip();
      if (at_end()) return at_eof(kEofValue);
      if (peek() == '}') return at("trailing comma");
    }
  }

  // One or more digits; in the integer part a leading zero stands alone.
  Found digits(bool integer_part) {
    if (at_end()) return at_eof(kEofValue);
    if (!digit(peek())) return at("invalid number");
    const bool zero = peek() == '0';
    i_++;
    if (integer_part && zero) {
      // "01" fails at its second digit, whereas the fraction of 0.05 may start with a zero.
      if (!at_end() && digit(peek())) return at("invalid number");
      return std::nullopt;
    }
    while (!at_end() && digit(peek())) i_++;
    return std::nullopt;
  }

  // Stops at the first byte that cannot continue the number, so "1.5.2" leaves ".2" for the caller
  // to reject.
  Found number() {
    const std::size_t start = i_;
    if (peek() == '-') i_++;
    if (Found f = digits(true)) return f;
    // Stays true only without fraction and exponent; 1e2 counts as a float though its value is an
    // integer.
    bool whole = true;
    if (!at_end() && peek() == '.') {
      whole = false;
      i_++;
      if (Found f = digits(false)) return f;
    }
    if (!at_end() && (peek() == 'e' || peek() == 'E')) {
      whole = false;
      i_++;
      if (!at_end() && (peek() == '+' || peek() == '-')) i_++;
      if (Found f = digits(false)) return f;
    }
    return in_range(t_.substr(start, i_ - start), whole);
  }

  // An integer beyond 64 bits is read as a float, as any number with a fraction or exponent;
  // a float beyond the double range is out of range (one below it rounds to zero).
  Found in_range(std::string_view token, bool whole) const {
    if (whole) {
      const bool negative = token.front() == '-';
      const std::string_view magnitude = negative ? token.substr(1) : token;
      constexpr std::string_view kMaxUnsigned = "18446744073709551615";
      constexpr std::string_view kMinSigned = "9223372036854775808";
      const std::string_view limit = negative ? kMinSigned : kMaxUnsigned;
      // Compares the numbers as text: the shorter is smaller, and equal lengths compare digit by
      // digit. This works because digits() has ruled out leading zeros.
      if (magnitude.size() < limit.size() ||
          (magnitude.size() == limit.size() && magnitude <= limit)) {
        return std::nullopt;
      }
    }
    // strtod needs a terminating zero, which a view into the middle of the text does not have.
    const std::string copy(token);
    if (std::isinf(std::strtod(copy.c_str(), nullptr))) {
      // The whole token is already read, so `i_` is the count as it stands; at() would add a byte
      // that does not belong to the number.
      return Fault{"number out of range", i_};
    }
    return std::nullopt;
  }

  Found string() {
    i_++;
    while (true) {
      if (at_end()) return at_eof(kEofString);
      // Where char is signed, a byte of 0x80 or more is negative and would pass for a control
      // character without this cast.
      const unsigned char c = static_cast<unsigned char>(peek());
      if (c == '"') {
        i_++;
        return std::nullopt;
      }
      if (c == '\\') {
        if (Found f = escape()) return f;
      } else if (c < 0x20) {
        return at("control character (\\u0000-\\u001F) found while parsing a string");
      } else if (c >= 0x80) {
        if (Found f = utf8()) return f;
      } else {
        i_++;
      }
    }
  }

  Found escape() {
    i_++;
    if (at_end()) return at_eof(kEofString);
    const char e = peek();
    if (e != 'u') {
      if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) {
        return at("invalid escape");
      }
      i_++;
      return std::nullopt;
    }
    i_++;
    unsigned first = 0;
    if (Found f = hex4(first)) return f;
    if (first >= 0xDC00 && first <= 0xDFFF)
      return Fault{"lone leading surrogate in hex escape", i_};
    if (first < 0xD800 || first > 0xDBFF) return std::nullopt;
    for (const char c : {'\\', 'u'}) {
      if (at_end()) return at_eof(kEofString);
      if (peek() != c) return at("unexpected end of hex escape");
      i_++;
    }
    unsigned second = 0;
    if (Found f = hex4(second)) return f;
    if (second < 0xDC00 || second > 0xDFFF) {
      return Fault{"lone leading surrogate in hex escape", i_};
    }
    return std::nullopt;
  }

  // Adds digits onto `out`, which must therefore start at 0: "00e9" goes 0, 0, 14, 14 * 16 + 9 =
  // 233.
  Found hex4(unsigned& out) {
    for (int k = 0; k < 4; k++) {
      if (at_end()) return at_eof(kEofString);
      if (!hex_digit(peek())) return at("invalid escape");
      out = out * 16 + hex_value(peek());
      i_++;
    }
    return std::nullopt;
  }

  // A byte of 0x80 or more: the sequence it leads, or the byte that breaks it.
  Found utf8() {
    const Utf8Sequence sequence = utf8_sequence(t_, i_);
    i_ += sequence.length;
    if (sequence.whole) return std::nullopt;
    // A sequence cut off by the end of the text counts as an unfinished string, not as a bad code
    // point.
    if (at_end()) return at_eof(kEofString);
    return at("invalid unicode code point");
  }

  std::string_view t_;
  std::size_t max_depth_;
  std::size_t i_ = 0;
};

}  // namespace

std::optional<Fault> find_fault(std::string_view text, std::size_t max_depth) {
  return Scan(text, max_depth).run();
}

}  // namespace qel_core::json::syntax
