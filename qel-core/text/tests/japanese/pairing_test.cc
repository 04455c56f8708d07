/*
 * Checks how English texts are matched with their Japanese counterparts and turned into the stored
 * form. The first tests cover the helpers: transcoding Japanese text, escaping English text,
 * finding speakers and aligning two speaker lists. The others feed names and tables to a Pairing
 * and then call choose, which gives the common rendering of a text under its hash and differing
 * ones under a key for their place. The counts of paired texts and of entries are kept by the
 * Pairing itself.
 */
#include "qel_core/text/japanese/pairing.h"

#include <gtest/gtest.h>

#include "fixture.h"

namespace qel_core::japanese::testing {
namespace {

struct TranscodeCase {
  const char* name;
  kit::Bytes text;
  kit::Bytes bytes;
  std::uint32_t columns;
  std::uint32_t rows;
};

TEST(JapanesePairing, TranscodeCases) {
  // One-byte glyphs are numbered from 0x10 and two-byte glyphs from F8 00. Those numbered below
  // the respective count take 2 columns, the others 3. So 0x10 and F8 05 take 2 while 0x11 takes
  // 3, and "lines" measures max(2 + 2, 3) = 4.
  const Narrow narrow{1, 6};
  // A one-byte glyph gains the prefix 0xF0, and a lead such as 0xF8 is lowered by 7 to 0xF1. Code
  // 1 ends a line and code 2 a page; rows is the height of the tallest page, so pages of 3 and 2
  // lines give 3. A zero right after a lead belongs to that character, which is why F9 00 still
  // gets a terminator of its own.
  const TranscodeCase cases[] = {
      {"lines", bytes({0x10, 0xF8, 0x05, 0x01, 0x11, 0x00}),
       bytes({0xF0, 0x10, 0xF1, 0x05, 0x01, 0xF0, 0x11, 0x00}), 4, 2},
      {"control", bytes({0x0F, 0x03, 0x12, 0x34, 0x20, 0x00}),
       bytes({0x0F, 0x03, 0x12, 0x34, 0xF0, 0x20, 0x00}), 36 + 3, 1},
      {"lead before the terminator", bytes({0xF9, 0x00}), bytes({0xF2, 0x00, 0x00}), 3, 1},
      {"pages of 3 and 2 lines", bytes({0x10, 1, 0x10, 1, 0x10, 2, 0x10, 1, 0x10, 0}),
       bytes({0xF0, 0x10, 1, 0xF0, 0x10, 1, 0xF0, 0x10, 2, 0xF0, 0x10, 1, 0xF0, 0x10, 0}), 2, 3},
      {"wide two-byte glyphs and 0xFF", bytes({0xF8, 0x06, 0xFE, 0x01, 0xFF, 0x41, 0x05, 0}),
       bytes({0xF1, 0x06, 0xF7, 0x01, 0xFF, 0xFF, 0x05, 0}), 9, 1},
      {"control cut at the end", bytes({0x0F, 0x05, 0x02}), bytes({0x0F, 0x05, 0x02, 0}), 16, 1},
      {"bytes after the terminator", bytes({0x10, 0, 0x11}), bytes({0xF0, 0x10, 0}), 2, 1},
      {"one-byte glyph at the narrow count is wide", bytes({0x10, 0x11, 0x01, 0x10, 0x00}),
       bytes({0xF0, 0x10, 0xF0, 0x11, 0x01, 0xF0, 0x10, 0x00}), 2 + 3, 2},
  };
  for (const auto& c : cases) {
    const Encoded got = transcode(c.text, narrow);
    EXPECT_EQ(got.bytes, c.bytes) << c.name;
    EXPECT_EQ(got.columns, c.columns) << c.name;
    EXPECT_EQ(got.rows, c.rows) << c.name;
  }
}

TEST(JapanesePairing, EscapingKeepsControlsAndTwoByteCharacters) {
  // 0xF5 is a character here but would clash with the leads transcode writes, so it gets the
  // prefix 0xF8. Control sequences and two-byte characters are copied unchanged.
  EXPECT_EQ(escape(bytes({0x41, 0xF5, 0x0F, 0x04, 0xFE, 0x20, 0x00})),
            bytes({0x41, 0xF8, 0xF5, 0x0F, 0x04, 0xFE, 0x20, 0x00}));
  // No value means that nothing needed escaping and the English text can stay as it is.
  EXPECT_EQ(escape(bytes({0x41, 0x42, 0x00})), std::nullopt);
  // 0xF0 inside a control sequence or after a two-byte lead is not a character of its own.
  EXPECT_EQ(escape(bytes({0x0F, 0x05, 0xF0, 0xFE, 0xF1, 0x00})), std::nullopt);
  EXPECT_EQ(escape(bytes({0xFD, 0xF0, 0x00})), bytes({0xF8, 0xFD, 0xF8, 0xF0, 0x00}));
}

TEST(JapanesePairing, SpeakersOfFieldTexts) {
  const std::vector<kit::Bytes> names{text({0x41}), text({}), text({0x42, 0x43})};
  // The part before the first line end must equal a whole name; the result is that name's index. A
  // mere beginning of a name, such as 0x42 alone, does not match.
  EXPECT_EQ(us_speaker(bytes({0x42, 0x43, 0x01, 0x50, 0x00}), names), 2u);
  EXPECT_EQ(us_speaker(bytes({0x42, 0x01, 0x50, 0x00}), names), std::nullopt);
  EXPECT_EQ(us_speaker(bytes({0x42, 0x43, 0x00}), names), std::nullopt);  // no line end
  // A Japanese text names its speaker by number: 0x0F, 0x05, the number, then a line end. With
  // another code in place of the line end, or with nothing there, it has no speaker.
  EXPECT_EQ(japanese_speaker(bytes({0x0F, 0x05, 0x07, 0x01, 0x00})), 7u);
  EXPECT_EQ(japanese_speaker(bytes({0x0F, 0x05, 0x07, 0x02, 0x00})), std::nullopt);
  EXPECT_EQ(japanese_speaker(bytes({0x0F, 0x05, 0x07})), std::nullopt);
}

TEST(JapanesePairing, AlignmentFollowsTheSpeakers) {
  // The Japanese text without a speaker is skipped, so that speaker 5 meets speaker 5. Pairing by
  // index would have put the English text 1 with it.
  EXPECT_EQ(align({2, 5}, {2, std::nullopt, 5}), (Pairs{{0, 0}, {1, 2}}));
  EXPECT_EQ(align({2, std::nullopt, 5}, {2, 5}), (Pairs{{0, 0}, {2, 1}}));
  EXPECT_EQ(align({}, {1, 2}), Pairs{});
  // Two texts without a speaker may pair with each other, and then they do so in order.
  EXPECT_EQ(align({std::nullopt, std::nullopt}, {std::nullopt, std::nullopt}),
            (Pairs{{0, 0}, {1, 1}}));
}

// English text k of a table is 0x41 + k; the Japanese renderings are given.
kit::Bytes english_table(std::size_t n, std::uint8_t first = 0x41) {
  std::vector<kit::Bytes> texts;
  // The cast wraps at 256, so in tables of thousands of texts the same texts recur.
  for (std::size_t k = 0; k < n; ++k) texts.push_back(text({static_cast<std::uint8_t>(first + k)}));
  return release::text_table(texts);
}

// The key of a text's common rendering is a hash over all its bytes, including the terminator.
std::uint64_t plain(const kit::Bytes& t) { return locale::fnv1a64(t); }

TEST(JapanesePairing, UnequalCountsOutsideFieldsPairNothingYetCount) {
  Pairing pairing(Narrow{});
  std::vector<kit::Bytes> en;
  for (std::uint8_t k = 0; k < 10; ++k)
    en.push_back(text({static_cast<std::uint8_t>(0xF0 + k % 2), k}));
  const kit::Bytes jp = english_table(11, 0x20);
  const kit::Bytes table = release::text_table(en);
  // Ten English texts stand against eleven Japanese ones. Outside field tables unequal counts
  // leave no way to tell which belong together, so none pair, but the ten still count as entries.
  pairing.table({"s", 3}, table, &jp);
  EXPECT_EQ(pairing.paired(), 0u);
  EXPECT_EQ(pairing.entries(), 10u);
  const Translations got = pairing.choose();
  // Every one of the ten begins with a byte to escape.
  EXPECT_EQ(got.texts.size(), 10u);
  // An unpaired English text that needs escaping is stored in escaped form, with 0 columns and 0
  // rows as it has no Japanese measurements.
  EXPECT_EQ(got.texts.at(plain(en[1])), (Encoded{bytes({0xF8, 0xF1, 0x01, 0}), 0, 0}));
  EXPECT_TRUE(got.entries.empty());
}

TEST(JapanesePairing, TheMostCommonRenderingWinsAndTheOthersKeepTheirPlaces) {
  const kit::Bytes en = release::text_table(std::vector<kit::Bytes>{text({0x41})});
  const kit::Bytes a = release::text_table(std::vector<kit::Bytes>{text({0x21})});
  const kit::Bytes b = release::text_table(std::vector<kit::Bytes>{text({0x22})});
  Pairing three(Narrow{});
  // Rendering 0x21 gets two votes and 0x22 one, so 0x21 is stored under the text's hash, and the
  // third table's 0x22 under the key of its place.
  three.table({"ba", 15}, en, &a);
  three.table({"ba", 37}, en, &a);
  three.table({"bm", 1}, en, &b);
  const Translations got = three.choose();
  EXPECT_EQ(three.paired(), 3u);
  EXPECT_EQ(got.texts.at(plain(text({0x41}))).bytes, bytes({0xF0, 0x21, 0}));
  // Each table has one text, at offset 6, and count 0.
  const std::uint64_t third = locale::place_key(text({0x41}), 0, 6, 0);
  ASSERT_EQ(got.entries.size(), 1u);
  EXPECT_EQ(got.entries.at(third).bytes, bytes({0xF0, 0x22, 0}));

  // With one vote each, the rendering added first wins, here 0x22.
  Pairing tie(Narrow{});
  tie.table({"ba", 15}, en, &b);
  tie.table({"ba", 37}, en, &a);
  const Translations even = tie.choose();
  EXPECT_EQ(even.texts.at(plain(text({0x41}))).bytes, bytes({0xF0, 0x22, 0}));
  EXPECT_EQ(even.entries.begin()->second.bytes, bytes({0xF0, 0x21, 0}));
}

TEST(JapanesePairing, ANameAndTheSameTableTextShareAGroup) {
  std::vector<kit::Bytes> en_names(31, text({}));
  std::vector<kit::Bytes> jp_names(31, text({}));
  en_names[4] = text({0x41});
  jp_names[4] = text({0x23});
  en_names[5] = text({0x42});  // its Japanese name is missing
  Pairing pairing(Narrow{});
  pairing.names(en_names, jp_names);
  const kit::Bytes jp = release::text_table(std::vector<kit::Bytes>{text({0x24})});
  pairing.table({"s", 0}, english_table(1), &jp);
  const Translations got = pairing.choose();
  EXPECT_EQ(pairing.paired(), 1u);  // names are not table texts
  EXPECT_EQ(got.texts.size(), 1u);
  // Each rendering has one vote, and the table's wins although the name was added first. The name
  // keeps its own rendering under the key for entry 4.
  EXPECT_EQ(got.texts.at(plain(text({0x41}))).bytes, bytes({0xF0, 0x24, 0}));
  EXPECT_EQ(got.entries.at(locale::place_key(text({0x41}), 4, 80, 31)).bytes,
            bytes({0xF0, 0x23, 0}));
}

TEST(JapanesePairing, FieldTablesAlignBySpeakerAndTakeTheWindow) {
  std::vector<kit::Bytes> en_names(31, text({}));
  en_names[2] = text({0x50});
  en_names[5] = text({0x51});
  Pairing pairing(Narrow{0xFF, 0});
  // The names come before the table, whose alignment looks up the English speakers in them. The
  // Japanese names can be empty, since Japanese texts give the speaker's number.
  pairing.names(en_names, std::vector<kit::Bytes>(31, text({})));
  const kit::Bytes en =
      release::text_table(std::vector<kit::Bytes>{text({0x50, 1, 0x41}), text({0x51, 1, 0x42})});
  const std::vector<kit::Bytes> jp_texts{text({0x0F, 0x05, 2, 1, 0x30}), text({0x31}),
                                         text({0x0F, 0x05, 5, 1, 0x32})};
  const std::array<std::uint8_t, 2> windows[] = {{40, 4}, {1, 1}, {1, 9}};
  const kit::Bytes jp = release::text_table(jp_texts, windows);
  pairing.table({"f", 0}, en, &jp);
  EXPECT_EQ(pairing.paired(), 2u);
  const Translations got = pairing.choose();
  const Encoded first = got.texts.at(plain(text({0x50, 1, 0x41})));
  EXPECT_EQ(first.bytes, bytes({0x0F, 0x05, 2, 1, 0xF0, 0x30, 0}));
  EXPECT_EQ(first.columns, 40u);  // the window is wider than the text's 16 + 2
  EXPECT_EQ(first.rows, 4u);
  const Encoded second = got.texts.at(plain(text({0x51, 1, 0x42})));
  EXPECT_EQ(second.bytes, bytes({0x0F, 0x05, 5, 1, 0xF0, 0x32, 0}));
  // Columns and rows are each the larger of text and window. This text measures 16 columns against
  // the window's 1, and 2 rows against its 9.
  EXPECT_EQ(second.columns, 16u);
  EXPECT_EQ(second.rows, 9u);
}

TEST(JapanesePairing, AnEmptyJapaneseTextDoesNotReplaceAnEnglishOne) {
  Pairing pairing(Narrow{});
  const kit::Bytes jp = release::text_table(std::vector<kit::Bytes>{text({}), text({0x22})});
  const kit::Bytes en = release::text_table(std::vector<kit::Bytes>{text({0x41}), text({})});
  pairing.table({"s", 1}, en, &jp);
  EXPECT_EQ(pairing.paired(), 1u);  // an empty English text may take any Japanese one
  // The English text 0x41 stays unpaired and has nothing to escape, so it gets no rendering at
  // all.
  EXPECT_EQ(pairing.choose().texts.count(plain(text({0x41}))), 0u);
}

TEST(JapanesePairing, AFieldTableTooLargeToAlignPairsLikeAnyOther) {
  // 4,097 against 4,098 texts would need 4,098 x 4,099 cells, above 2^24.
  Pairing pairing(Narrow{});
  const kit::Bytes en = english_table(4097, 0x20);
  const kit::Bytes jp = english_table(4098, 0x20);
  pairing.table({"f", 0}, en, &jp);
  EXPECT_EQ(pairing.paired(), 0u);
  EXPECT_EQ(pairing.entries(), 4097u);
  Pairing equal(Narrow{});
  const kit::Bytes same = english_table(4097, 0x20);
  // Here 4,098 x 4,098 = 16,793,604 cells are above the limit too, but the counts are equal, so
  // the texts pair by index.
  equal.table({"f", 1}, en, &same);
  EXPECT_EQ(equal.paired(), 4097u);
}

}  // namespace
}  // namespace qel_core::japanese::testing
