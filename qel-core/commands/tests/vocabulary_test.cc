// The command layer's vocabulary: its readers, hexadecimal text and reply elements.
#include "qel_core/commands/vocabulary.h"

#include <gtest/gtest.h>

#include "qel_core/memory/hash.h"

namespace qel_core::control {
namespace {

// A text that fails to parse is reported with its content, but the test goes on with a
// default-constructed value, since EXPECT_TRUE does not stop the caller.
json::Value v(std::string_view text) {
  auto parsed = json::parse_value(text);
  EXPECT_TRUE(parsed) << text;
  return parsed ? *parsed : json::Value();
}

TEST(Vocabulary, ButtonNamesMakeAPadMask) {
  // Each name sets one bit: cross is 16384 (bit 14) and up is 16 (bit 4), which gives 16400. A
  // repeated name sets the same bit again, so nothing is added twice. The list is read from the
  // front and the first bad element decides the error: ["up", 3] gets as far as the number, while
  // ["Up", 3] stops at the name.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"(["cross", "up"])", "16400"},
      {R"(["cross", "cross"])", "16384"},
      {"[]", "0"},
      {R"(["Cross"])", "unknown button Cross"},
      {R"("cross")", "buttons must be a list of names"},
      {R"(["up", 3])", "button names are strings"},
      {R"(["Up", 3])", "unknown button Up"},
  };
  for (const auto& [text, expected] : cases) {
    const auto mask = buttons_of(v(text));
    // A mask and an error text are compared as one string, so a single table covers both outcomes.
    EXPECT_EQ(mask ? std::to_string(*mask) : mask.error(), expected) << text;
  }
  // Names come out from the lowest bit upwards: 0x8001 has bits 0 and 15, hence select before
  // square.
  EXPECT_EQ(names_of(0x8001), (std::vector<std::string_view>{"select", "square"}));
  EXPECT_TRUE(names_of(0).empty());
  // All sixteen bits have a name, so no set bit is dropped from the list.
  EXPECT_EQ(names_of(0xFFFF).size(), 16u);
}

TEST(Vocabulary, LanguagesAndVoicesByTheirExactCodes) {
  EXPECT_EQ(language_of(v(R"({"language": "pt-BR"})")), locale::Language::BrazilianPortuguese);
  EXPECT_EQ(language_of(v(R"({"language": "en-x-qm"})")), locale::Language::Quillmark);
  // Codes match in their exact case only, and a number, a missing key or an array in place of the
  // object gives nothing instead of a default.
  for (const std::string_view none : {R"({"language": "pt-br"})", R"({"language": "EN"})",
                                      R"({"language": 1})", R"({})", R"(["en"])"}) {
    EXPECT_EQ(language_of(v(none)), std::nullopt) << none;
  }
  EXPECT_EQ(language_codes(), R"("en", "en-x-qm", "pt-BR", "fr", "it", "es", "ja")");
  EXPECT_EQ(voices_of(v(R"({"language": "ja"})")), Voices::Japanese);
  EXPECT_EQ(voices_of(v(R"({"language": "en"})")), Voices::English);
  // "fr" is a valid language code but selects no voices; of the codes tried here only "ja" and
  // "en" do.
  for (const std::string_view none :
       {R"({"language": "JA"})", R"({"language": "fr"})", R"({"language": true})", "5"}) {
    EXPECT_EQ(voices_of(v(none)), std::nullopt) << none;
  }
}

TEST(Vocabulary, CardPresenceAndRandomBattleMaps) {
  EXPECT_EQ(card_presence(v(R"({"slot": 1, "present": false})")), (CardPresence{1, false}));
  // Slots are 0 and 1. A float is refused even when its value is whole, as 0.0 is, and the present
  // flag must be a real boolean.
  for (const std::string_view none :
       {R"({"slot": 2, "present": true})", R"({"slot": 0, "present": "no"})",
        R"({"slot": -1, "present": true})", R"({"slot": 0.0, "present": true})",
        R"({"present": true})"}) {
    EXPECT_EQ(card_presence(v(none)), std::nullopt) << none;
  }
  using Maps = std::optional<std::vector<std::uint16_t>>;
  // The numbers keep the order they were given in, and 4095 is the highest one taken; 4096 below
  // is the first refused.
  EXPECT_EQ(random_battle_maps(v(R"({"off": [4095, 3]})")), (Maps{{4095, 3}}));
  // An empty list is a valid answer and differs from nullopt, which means that the request could
  // not be read.
  EXPECT_EQ(random_battle_maps(v(R"({"off": []})")), (Maps{std::vector<std::uint16_t>{}}));
  for (const std::string_view none : {R"({"off": [4096]})", R"({"off": [1.0]})", R"({"off": [-1]})",
                                      R"({"off": 3})", R"({})", "[]"}) {
    EXPECT_EQ(random_battle_maps(v(none)), std::nullopt) << none;
  }
}

TEST(Vocabulary, TapSummaryRunsOfEqualBlocks) {
  TapJournal journal;
  journal.frames = 500;
  journal.lead = 17;
  // Source 5 with bits 1 and 2 set, which the summary writes as "5":[1,2].
  const std::vector<std::pair<std::uint32_t, std::uint32_t>> voices_1_2 = {{5, 0b110}};
  // Blocks 0 to 2 have equal routes and merge into one run, written with its first and last block,
  // both inclusive. The block without routes still gets a run of its own, [3,3].
  journal.block_routes = {voices_1_2, voices_1_2, voices_1_2, {}};
  EXPECT_EQ(json::write_compact(tap_summary(journal)),
            R"({"block":128,"frames":500,"lead":17,"routes":[)"
            R"({"blocks":[0,2],"sources":{"5":[1,2]}},{"blocks":[3,3],"sources":{}}],)"
            R"("truncated":false})");
  // The two blocks differ only in the mask of source 40 (1 against 3), which is enough to start a
  // new run. Bit 23 is written as the number 23, not as a mask.
  journal.block_routes = {{{12, 1u << 23}, {40, 1}}, {{12, 1u << 23}, {40, 3}}};
  journal.truncated = true;
  EXPECT_EQ(json::write_compact(tap_summary(journal)["routes"]),
            R"([{"blocks":[0,0],"sources":{"12":[23],"40":[0]}},)"
            R"({"blocks":[1,1],"sources":{"12":[23],"40":[0,1]}}])");
  // An empty journal still writes every key, with an empty list of routes.
  EXPECT_EQ(json::write_compact(tap_summary(TapJournal{})),
            R"({"block":128,"frames":0,"lead":0,"routes":[],"truncated":false})");
}

TEST(Vocabulary, HexTextBothWays) {
  EXPECT_EQ(hex(std::vector<std::uint8_t>{0x00, 0xFF}), "00ff");
  EXPECT_EQ(hex({}), "");
  using Bytes = std::vector<std::uint8_t>;
  // Digits are read in pairs, in either case. A pair may be a plus sign and one digit, so "+f" is
  // 0x0F, but a minus sign is refused. Length is counted in bytes: the two-byte character in the
  // last case passes the odd-length rule and fails on its digits.
  const std::vector<std::pair<std::string, std::expected<Bytes, std::string>>> cases = {
      {"0A1b", Bytes{0x0A, 0x1B}},
      {"+f", Bytes{0x0F}},
      {"", Bytes{}},
      {"abc", std::unexpected(std::string("odd hex length"))},
      {"zz", std::unexpected(std::string("invalid digit found in string"))},
      {"0-", std::unexpected(std::string("invalid digit found in string"))},
      {"\xC3\xA9", std::unexpected(std::string("invalid digit found in string"))},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(unhex(text), expected) << text;
  // A digest is padded with zeros to all sixteen digits of its 64 bits.
  EXPECT_EQ(digest_text(0xAB), "00000000000000ab");
}

TEST(Vocabulary, PresentationRecordsAndCapturedAudio) {
  // The bytes are read as little-endian 32-bit words: 1, 0, 0, 0x80 make 0x80000001, which is also
  // the object. The last two bytes do not fill a word and are left out.
  const presentation::Record ten{7, {1, 0, 0, 0x80, 2, 0, 0, 0, 9, 9}};
  EXPECT_EQ(json::write_compact(presentation_entry(ten)),
            R"({"kind":7,"object":"0x80000001","words":[2147483649,2]})");
  // Three bytes hold no whole word, so the object falls back to zero, just as for the empty record
  // below.
  const presentation::Record three{1, {1, 2, 3}};
  EXPECT_EQ(json::write_compact(presentation_entry(three)),
            R"({"kind":1,"object":"0x00000000","words":[]})");
  const presentation::Record empty{2, {}};
  EXPECT_EQ(json::write_compact(presentation_entry(empty)),
            R"({"kind":2,"object":"0x00000000","words":[]})");
  const std::vector<std::int16_t> samples{1, -2};
  const std::vector<std::uint8_t> bytes = audio_bytes(samples);
  // Samples are laid out low byte first, so -2 (0xFFFE) becomes FE FF. The digest below depends on
  // this order.
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x01, 0x00, 0xFE, 0xFF}));
  EXPECT_EQ(digest_text(fnv1a64(bytes)), "ab55b1774609b203");
}

TEST(Vocabulary, ACardStatusWithItsListing) {
  using devices::card_file::Game;
  devices::card_file::Listing listing;
  listing.formatted = true;
  listing.free_blocks = 12;
  listing.notes = {"an odd frame"};
  // The numbers after the name are the first block and the block count, and the kind holds game,
  // file and disc. Only a tessalune save writes its file and disc, with null for an unknown disc;
  // the other games write the game alone.
  listing.saves = {
      {"BASLUS-27301", 1, 2, "Tessalune", {Game::tessalune, 3, 2}, {}},
      {"BASLUS-27302", 3, 1, "", {Game::tessalune, 1, std::nullopt}, {"broken chain"}},
      {"BISLPS-01160", 4, 1, "x", {Game::japanese_tessalune, 0, std::nullopt}, {}},
      {"OTHER", 5, 1, "", {Game::other, 0, std::nullopt}, {}},
  };
  // The listing is written even though the card is marked as not present: neither field hides the
  // other.
  const devices::card::CardStatus status{1, listing, false, "the cards are busy"};
  EXPECT_EQ(json::write_compact(card_status_entry(status)),
            R"({"busy":"the cards are busy","card":{"formatted":true,"free_blocks":12,)"
            R"("notes":["an odd frame"],"problems":[],"saves":[)"
            R"({"blocks":2,"first_block":1,"kind":{"disc":2,"file":3,"game":"tessalune"},)"
            R"("name":"BASLUS-27301","problems":[],"title":"Tessalune"},)"
            R"({"blocks":1,"first_block":3,"kind":{"disc":null,"file":1,"game":"tessalune"},)"
            R"("name":"BASLUS-27302","problems":["broken chain"],"title":""},)"
            R"({"blocks":1,"first_block":4,"kind":{"game":"japanese_tessalune"},)"
            R"("name":"BISLPS-01160","problems":[],"title":"x"},)"
            R"({"blocks":1,"first_block":5,"kind":{"game":"other"},"name":"OTHER",)"
            R"("problems":[],"title":""}]},"present":false,"slot":1})");
  // A missing listing or busy text is written as null, so the keys are the same for every status.
  EXPECT_EQ(json::write_compact(card_status_entry({0, std::nullopt, true, std::nullopt})),
            R"({"busy":null,"card":null,"present":true,"slot":0})");
}

}  // namespace
}  // namespace qel_core::control
