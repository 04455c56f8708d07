// The writers, 32-bit floats, strict equality and the one-line diagnostic forms.

#include <algorithm>
#include <charconv>
#include <cmath>

#include "qel_core/json/json.h"
#include "qel_core/memory/utf8.h"

namespace qel_core::json {

namespace {

template <class T>
void integer(std::string& out, T value) {
  char buffer[24];
  const auto made = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, made.ptr);
}

// Text written as is: printable ASCII without a quote or backslash, which is nearly all of it.
bool plain(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return c >= 0x20 && c < 0x7F && c != '"' && c != '\\'; });
}

// A quote, a backslash and the control characters escaped, the short forms where JSON has them;
// every other character as its UTF-8, and each byte that starts no whole sequence as U+FFFD, as
// the readers of outside text mend it.
void quote(std::string& out, std::string_view text) {
  out += '"';
  if (plain(text)) {
    out += text;
    out += '"';
    return;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x80) {
      const Utf8Sequence sequence = utf8_sequence(text, at);
      out += sequence.whole ? text.substr(at, sequence.length) : "\xEF\xBF\xBD";
      at += sequence.whole ? sequence.length : 1;
      continue;
    }
    ++at;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

// The shortest digits that read back as the value (std::to_chars), laid out with a point from
// 1e-4 up to below 1e15 ("0.001", "28.648", "1.0"), otherwise with an exponent of at least two
// digits ("1e+15", "1.5e-05").
void number(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char buffer[32];
  const auto made =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(made.ptr - buffer));
  // d[.ddd]e±x: the digits, and where the point falls among them.
  const std::size_t e = text.find('e');
  const bool minus = text[0] == '-';
  std::string digits(text.substr(minus, e - minus));
  if (digits.size() > 1) digits.erase(1, 1);
  int exponent = 0;
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  const int length = static_cast<int>(digits.size());
  const int point = exponent + 1;  // the digits before the point
  if (minus) out += '-';
  if (value == 0) {
    out += "0.0";
  } else if (length <= point && point <= 15) {
    out += digits;
    out.append(static_cast<std::size_t>(point - length), '0');
    out += ".0";
  } else if (0 < point && point <= 15) {
    out.append(digits, 0, static_cast<std::size_t>(point));
    out += '.';
    out.append(digits, static_cast<std::size_t>(point));
  } else if (-4 < point && point <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-point), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += exponent < 0 ? "e-" : "e+";
    const int magnitude = exponent < 0 ? -exponent : exponent;
    if (magnitude < 10) out += '0';
    integer(out, magnitude);
  }
}

// The library's layout: `indent` spaces a level, or one line when it is negative.
template <class V>
void write(std::string& out, const V& value, int indent, int depth) {
  const bool pretty = indent >= 0;
  const auto open_line = [&](int level) {
    if (!pretty) return;
    out += '\n';
    out.append(static_cast<std::size_t>(indent * level), ' ');
  };
  switch (value.kind()) {
    case Kind::Null:
      out += "null";
      return;
    case Kind::Boolean:
      out += *value.template get_ptr<const bool*>() ? "true" : "false";
      return;
    case Kind::Unsigned:
      integer(out, *value.template get_ptr<const std::uint64_t*>());
      return;
    case Kind::Signed:
      integer(out, *value.template get_ptr<const std::int64_t*>());
      return;
    case Kind::Float:
      number(out, *value.template get_ptr<const double*>());
      return;
    case Kind::String:
      quote(out, *value.template get_ptr<const std::string*>());
      return;
    case Kind::Array: {
      const auto& elements = *value.template get_ptr<const typename V::array_t*>();
      if (elements.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const V& element : elements) {
        if (!first) out += ',';
        first = false;
        open_line(depth + 1);
        write(out, element, indent, depth + 1);
      }
      open_line(depth);
      out += ']';
      return;
    }
    case Kind::Object: {
      const auto& members = *value.template get_ptr<const typename V::object_t*>();
      if (members.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (const auto& [key, member] : members) {
        if (!first) out += ',';
        first = false;
        open_line(depth + 1);
        quote(out, key);
        out += pretty ? ": " : ":";
        write(out, member, indent, depth + 1);
      }
      open_line(depth);
      out += '}';
      return;
    }
  }
}

template <class V>
std::string written(const V& value, int indent) {
  std::string out;
  write(out, value, indent, 0);
  return out;
}

// Shortest text that reads back as the value, with ".0" on a whole number and no "+" or
// leading zeros in an exponent: 28.648, 1.0, 1e21, 1e-7.
template <class F>
std::string shortest(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buffer[64];
  const auto made = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::string text(buffer, made.ptr);
  const std::size_t e = text.find('e');
  if (e == std::string::npos) {
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
  }
  std::string exponent = text.substr(e + 1);
  const bool minus = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) exponent.erase(0, 1);
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return text.substr(0, e) + "e" + (minus ? "-" : "") + exponent;
}

// The double nearest a number's text when one rounded operation finds it: its digits m below
// 2^53 and 10^|e| a double's exact value (|e| at most 22), so m · 10^e or m / 10^-e rounds
// once, exactly as the text's value does. A float's shortest text nearly always is such a text.
std::optional<double> exact_decimal(std::string_view text) {
  static constexpr double kPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                       1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
  std::size_t k = 0;
  const bool minus = !text.empty() && text[0] == '-';
  if (minus) ++k;
  std::uint64_t digits = 0;
  std::uint32_t count = 0;
  std::int32_t exponent = 0;
  bool point = false;
  for (; k < text.size() && text[k] != 'e'; ++k) {
    if (text[k] == '.') {
      point = true;
      continue;
    }
    if (++count > 15) return std::nullopt;
    digits = digits * 10 + static_cast<std::uint64_t>(text[k] - '0');
    if (point) --exponent;
  }
  if (k < text.size()) {
    std::int32_t written = 0;
    const auto read = std::from_chars(text.data() + k + 1 + (text[k + 1] == '+'),
                                      text.data() + text.size(), written);
    if (read.ec != std::errc()) return std::nullopt;
    exponent += written;
  }
  if (exponent < -22 || exponent > 22) return std::nullopt;
  const double magnitude = exponent >= 0 ? static_cast<double>(digits) * kPowers[exponent]
                                         : static_cast<double>(digits) / kPowers[-exponent];
  return minus ? -magnitude : magnitude;
}

}  // namespace

std::string write_compact(const Value& value) { return written(value, -1); }
std::string write_compact(const OrderedValue& value) { return written(value, -1); }
std::string write_pretty(const Value& value) { return written(value, 2); }
std::string write_pretty(const OrderedValue& value) { return written(value, 2); }

Value generic(const OrderedValue& value) { return Value(value); }

Value f32(float value) {
  if (!std::isfinite(value)) return nullptr;
  // A whole number below 2^24 reads the same as a float and as a double, with no text between;
  // field positions mostly are.
  if (std::fabs(value) < 16777216.0f && std::truncf(value) == value) {
    return static_cast<double>(value);
  }
  char buffer[32];
  const auto made = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (const auto quick = exact_decimal(std::string_view(buffer, made.ptr))) return *quick;
  double widened = 0;
  std::from_chars(buffer, made.ptr, widened);
  return widened;
}

bool equal(const Value& a, const Value& b) {
  if (a.is_number() && b.is_number()) {
    return a.is_number_float() == b.is_number_float() && a == b;
  }
  if (a.kind() != b.kind()) return false;
  if (a.is_array()) {
    const auto& x = *a.get_ptr<const Value::array_t*>();
    const auto& y = *b.get_ptr<const Value::array_t*>();
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), equal);
  }
  if (a.is_object()) {
    const auto& x = *a.get_ptr<const Value::object_t*>();
    const auto& y = *b.get_ptr<const Value::object_t*>();
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const auto& p, const auto& q) {
      return p.first == q.first && equal(p.second, q.second);
    });
  }
  return a == b;
}

namespace diagnostic {

std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          static constexpr char kHex[] = "0123456789abcdef";
          const unsigned v = static_cast<unsigned char>(c);
          out += "\\u{";
          if (v >= 0x10) out += kHex[v >> 4];
          out += kHex[v & 15];
          out += "}";
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

std::string number(double value) { return shortest(value); }
std::string number(float value) { return shortest(value); }

std::string record(std::string_view name,
                   std::initializer_list<std::pair<std::string_view, std::string>> members) {
  std::string out(name);
  if (members.size() == 0) return out;
  out += " { ";
  bool first = true;
  for (const auto& [key, value] : members) {
    if (!first) out += ", ";
    first = false;
    out += key;
    out += ": ";
    out += value;
  }
  return out + " }";
}

std::string variant(std::string_view name, std::string_view value) {
  return std::string(name) + "(" + std::string(value) + ")";
}

std::string list(std::span<const std::string> items) {
  std::string out = "[";
  for (std::size_t k = 0; k < items.size(); k++) {
    if (k > 0) out += ", ";
    out += items[k];
  }
  return out + "]";
}

std::string map(std::span<const std::pair<std::string, std::string>> entries) {
  std::string out = "{";
  for (std::size_t k = 0; k < entries.size(); k++) {
    if (k > 0) out += ", ";
    out += entries[k].first + ": " + entries[k].second;
  }
  return out + "}";
}

}  // namespace diagnostic

}  // namespace qel_core::json
