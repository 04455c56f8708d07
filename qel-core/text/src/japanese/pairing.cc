// Japanese texts rewritten into the installed font's codes and paired with the English ones they
// translate.
#include "qel_core/text/japanese/pairing.h"

#include <algorithm>
#include <array>

#include "qel_core/memory/little_endian.h"

namespace qel_core::japanese {

namespace {

using presentation::u16_at;

using Span = std::span<const std::uint8_t>;

// The widths of control codes 3 to 15.
constexpr std::array<std::uint32_t, 13> kControlWidths{36, 36, 16, 36, 36, 36, 12,
                                                       12, 0,  14, 0,  0,  16};

// A code outside the table adds no width. Code 5 takes element 2, which is 16.
std::uint32_t control_width(std::uint8_t code) {
  return code >= 3 && code <= 15 ? kControlWidths[code - 3] : 0;
}

enum class Move : std::uint8_t { Diagonal, Up, Left };

// A table's offsets and its texts, viewed in the table.
struct Texts {
  std::vector<std::uint16_t> offsets;
  std::vector<std::optional<Span>> texts;
};

// A table that entries() refuses gives no offsets and no texts. The texts point into the table,
// which must outlive the result.
Texts texts_of(Span table, std::uint8_t lead) {
  Texts out;
  out.offsets = entries(table).value_or(std::vector<std::uint16_t>{});
  out.texts = texts_at(table, out.offsets, lead);
  return out;
}

}  // namespace

// Rewrites one Japanese text and measures it on the way: w is the width of the current line,
// widest the widest closed line, lines the lines since the last code 2, most the largest such
// number. Widths are counted in the same units as the control widths.
Encoded transcode(Span text, Narrow narrow) {
  Encoded out;
  // The worst case is two bytes out for one byte in, plus the closing 0.
  out.bytes.reserve(2 * text.size() + 1);
  std::uint32_t w = 0, widest = 0, lines = 1, most = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::uint8_t b = text[i];
    // Both codes close the current line, but code 2 also restarts the count of lines. A text of a,
    // 1, b, 2, c has two rows, from its first part.
    if (b == 1 || b == 2) {
      out.bytes.push_back(b);
      widest = std::max(widest, w);
      w = 0;
      if (b == 1) {
        lines += 1;
      } else {
        most = std::max(most, lines);
        lines = 1;
      }
      i += 1;
    } else if (b == 0x0F) {
      const std::uint8_t code = i + 1 < text.size() ? text[i + 1] : 0;
      // A control is copied whole, so its argument bytes are not taken for characters. One that is
      // cut off by the end of the text is copied as far as it goes.
      const std::size_t end = std::min(i + control_length(code), text.size());
      out.bytes.insert(out.bytes.end(), text.begin() + static_cast<std::ptrdiff_t>(i),
                       text.begin() + static_cast<std::ptrdiff_t>(end));
      w += control_width(code);
      i = end;
    } else if (b == 0) {
      break;
    } else if (b < 0x10) {
      out.bytes.push_back(b);
      i += 1;
    } else if (b < 0xF8) {
      // A one-byte character gains the lead 0xF0 and keeps its own value: 0x20 becomes F0 20. Its
      // width is 2 when 0x20 - 0x10 = 16 is below the font's one-byte limit, otherwise 3.
      out.bytes.push_back(0xF0);
      out.bytes.push_back(b);
      w += b - 0x10 < narrow.one_byte ? 2 : 3;
      i += 1;
    } else {
      const std::uint8_t c = i + 1 < text.size() ? text[i + 1] : 0;
      // Two-byte leads move down by 7 to follow the new 0xF0: F8 becomes F1 and FE becomes F7. A
      // lead of FF gives FF FF whatever byte comes after it.
      out.bytes.push_back(b == 0xFF ? 0xFF : static_cast<std::uint8_t>(b - 7));
      out.bytes.push_back(b == 0xFF ? 0xFF : c);
      w += b == 0xF8 && c < narrow.first_page ? 2 : 3;
      i += 2;
    }
  }
  // The last line and the last part have no closing code, so they are compared here.
  out.columns = std::max(widest, w);
  out.rows = std::max(most, lines);
  // The loop stops before the text's own 0, so the end is written once here, also for a text that
  // had none.
  out.bytes.push_back(0);
  return out;
}

// Puts 0xF8 before each character byte from 0xF0 to 0xFD. Controls and pairs led by 0xFE or 0xFF
// are copied whole, so a byte inside them gains no prefix. The result is none when nothing had to
// change, and the caller then stores no copy.
std::optional<Bytes> escape(Span english) {
  Bytes out;
  out.reserve(2 * english.size());
  bool escaped = false;
  for (std::size_t i = 0; i < english.size();) {
    const std::uint8_t b = english[i];
    std::size_t length = 1;
    if (b == 0x0F) {
      length = control_length(i + 1 < english.size() ? english[i + 1] : 0);
    } else if (b >= 0xF0 && b <= 0xFD) {
      out.push_back(0xF8);
      escaped = true;
    } else if (b >= 0xFE) {
      length = 2;
    }
    const std::size_t end = std::min(i + length, english.size());
    out.insert(out.end(), english.begin() + static_cast<std::ptrdiff_t>(i),
               english.begin() + static_cast<std::ptrdiff_t>(end));
    i = end;
  }
  if (!escaped) return std::nullopt;
  return out;
}

// The speaker is the name that equals the whole first line, up to code 1. Names carry a closing 0,
// which the line lacks, so the last byte is left out of the comparison. Where two names are equal
// the lower index wins.
std::optional<std::size_t> us_speaker(Span text, std::span<const Bytes> names) {
  const auto line_end = std::find(text.begin(), text.end(), std::uint8_t{1});
  if (line_end == text.end()) return std::nullopt;
  const Span first(text.begin(), line_end);
  for (std::size_t k = 0; k < names.size(); ++k) {
    const Bytes& name = names[k];
    if (name.empty()) continue;
    if (std::ranges::equal(first, Span(name).first(name.size() - 1))) return k;
  }
  return std::nullopt;
}

// The Japanese text gives its speaker by number: control 5 with the number as its argument,
// followed at once by a line break. 0F 05 02 01 is speaker 2.
std::optional<std::uint8_t> japanese_speaker(Span text) {
  if (text.size() >= 4 && text[0] == 0x0F && text[1] == 0x05 && text[3] == 0x01) return text[2];
  return std::nullopt;
}

// Global alignment by dynamic programming: cell (i, j) holds the best score for the first i
// English and first j Japanese texts. A skipped text costs 2, equal speakers earn 4 and an unknown
// speaker on either side earns 1. Differing speakers cost 5, more than the 4 for skipping both, so
// they are never paired.
Pairs align(const Speakers& english, const Speakers& japanese) {
  const std::size_t n = english.size(), m = japanese.size();
  const std::size_t width = m + 1;
  std::vector<std::int32_t> score((n + 1) * width);
  std::vector<Move> move((n + 1) * width, Move::Diagonal);
  // The borders have a single way back, up or left, which keeps the walk below from stepping under
  // 0 in either index.
  for (std::size_t i = 1; i <= n; ++i) {
    score[i * width] = -2 * static_cast<std::int32_t>(i);
    move[i * width] = Move::Up;
  }
  for (std::size_t j = 1; j <= m; ++j) {
    score[j] = -2 * static_cast<std::int32_t>(j);
    move[j] = Move::Left;
  }
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const auto& e = english[i - 1];
      const auto& jp = japanese[j - 1];
      const std::int32_t match = e && jp ? (*e == *jp ? 4 : -5) : 1;
      const std::int32_t diagonal = score[(i - 1) * width + j - 1] + match;
      const std::int32_t up = score[(i - 1) * width + j] - 2;
      const std::int32_t left = score[i * width + j - 1] - 2;
      std::int32_t& s = score[i * width + j];
      // On a tie pairing goes before skipping, and skipping an English text before skipping a
      // Japanese one, so equal input gives equal pairs.
      if (diagonal >= up && diagonal >= left) {
        s = diagonal;
        move[i * width + j] = Move::Diagonal;
      } else if (up >= left) {
        s = up;
        move[i * width + j] = Move::Up;
      } else {
        s = left;
        move[i * width + j] = Move::Left;
      }
    }
  }
  Pairs pairs;
  // Walks back from the last cell; only diagonal moves yield a pair. The pairs come out last first
  // and are reversed afterwards.
  for (std::size_t i = n, j = m; i > 0 || j > 0;) {
    switch (move[i * width + j]) {
      case Move::Diagonal:
        pairs.emplace_back(i - 1, j - 1);
        i -= 1;
        j -= 1;
        break;
      case Move::Up:
        i -= 1;
        break;
      case Move::Left:
        j -= 1;
        break;
    }
  }
  std::reverse(pairs.begin(), pairs.end());
  return pairs;
}

// Groups every reading of the same English text under its hash, with the place it came from, for
// choose() to compare.
void Pairing::add(Span english, std::uint64_t place, Encoded encoded) {
  groups_[locale::fnv1a64(english)].push_back({place, std::move(encoded)});
}

// Must run before table(), which finds the English speakers of field texts among the names stored
// here.
void Pairing::names(std::span<const Bytes> english, std::span<const Bytes> japanese) {
  english_names_.assign(english.begin(), english.end());
  for (std::size_t k = 0; k < kDefaultNames && k < english.size() && k < japanese.size(); ++k) {
    // A name of one byte is just its closing 0, so there is nothing to translate.
    if (english[k].size() <= 1 || japanese[k].size() <= 1) continue;
    const auto index = static_cast<std::uint16_t>(k);
    add(english[k], locale::place_key(english[k], index, static_cast<std::uint16_t>(20 * k), 31),
        transcode(japanese[k], narrow_));
  }
}

// Counts the English texts and stores their escaped copies even when there is no Japanese table,
// so that choose() can fall back on them.
void Pairing::table(const TableKey& key, Span english, const Bytes* japanese) {
  const Texts en = texts_of(english, kEnglishLead);
  for (const auto& text : en.texts) {
    if (!text) continue;
    entries_ += 1;
    if (auto copy = escape(*text)) escaped_[locale::fnv1a64(*text)] = {std::move(*copy), 0, 0};
  }
  if (!japanese) return;
  const Texts jp = texts_of(*japanese, kJapaneseLead);
  const bool field = key.name == "f";
  // The size of the grid that align would allocate, with its border row and column. It is worked
  // out in 64 bits and checked before align runs.
  const std::uint64_t cells = (en.offsets.size() + std::uint64_t{1}) * (jp.offsets.size() + 1);
  Pairs pairs;
  if (field && cells <= kMostAlignmentCells) {
    Speakers english_speakers, japanese_speakers;
    for (const auto& text : en.texts) {
      english_speakers.push_back(text ? us_speaker(*text, english_names_) : std::nullopt);
    }
    for (const auto& text : jp.texts) {
      const auto s = text ? japanese_speaker(*text) : std::nullopt;
      japanese_speakers.push_back(s ? std::optional<std::size_t>(*s) : std::nullopt);
    }
    pairs = align(english_speakers, japanese_speakers);
  } else if (en.offsets.size() == jp.offsets.size()) {
    // Without alignment, texts pair by position, and only when both tables have the same number of
    // offsets. Otherwise the pairs stay empty and the English remains.
    for (std::size_t i = 0; i < en.offsets.size(); ++i) pairs.emplace_back(i, i);
  }
  const std::uint16_t count = english.size() >= 2 ? u16_at(english, 0) : 0;
  for (const auto& [i, j] : pairs) {
    const auto& e = en.texts[i];
    const auto& t = jp.texts[j];
    // An empty Japanese text must not blank out an English one that has content. Two empty texts
    // still count as a pair.
    if (!e || !t || (e->size() > 1 && t->size() <= 1)) continue;
    Encoded encoded = transcode(*t, narrow_);
    if (field) {
      // Two bytes for each text follow the 4-byte header and the offsets. With 10 offsets, text 3
      // has its pair at 4 + 2 * 13 = 30. The larger of the stored and the measured size is kept.
      const std::size_t at = 4 + 2 * (jp.offsets.size() + j);
      if (at < japanese->size())
        encoded.columns = std::max<std::uint32_t>(encoded.columns, (*japanese)[at]);
      if (at + 1 < japanese->size())
        encoded.rows = std::max<std::uint32_t>(encoded.rows, (*japanese)[at + 1]);
    }
    add(*e, locale::place_key(*e, static_cast<std::uint16_t>(i), en.offsets[i], count),
        std::move(encoded));
    paired_ += 1;
  }
}

// The commonest reading of an English text becomes its general translation, and each differing one
// is stored for its own place. With readings A, A and B, A goes to texts and B to entries.
Translations Pairing::choose() const {
  Translations out;
  std::map<std::uint64_t, Encoded> escaped = escaped_;
  for (const auto& [plain, candidates] : groups_) {
    std::map<Bytes, std::size_t> counts;
    for (const Candidate& c : candidates) counts[c.encoded.bytes] += 1;
    const Bytes* winner = nullptr;
    std::size_t best = 0;
    for (const auto& [bytes, n] : counts) {
      // The map is sorted by bytes, so on a tie the greatest byte sequence wins, whatever order
      // the candidates were added in.
      if (n >= best) {
        best = n;
        winner = &bytes;
      }
    }
    bool placed = false;
    for (const Candidate& c : candidates) {
      if (c.encoded.bytes != *winner) {
        out.entries[c.place] = c.encoded;
      } else if (!placed) {
        // The first candidate with the winning bytes also supplies the columns and rows.
        out.texts[plain] = c.encoded;
        placed = true;
      }
    }
    // A text with a Japanese reading needs no escaped copy. What is left in the map after the loop
    // has none, and is added below.
    escaped.erase(plain);
  }
  for (auto& [plain, encoded] : escaped) out.texts[plain] = std::move(encoded);
  return out;
}

}  // namespace qel_core::japanese
