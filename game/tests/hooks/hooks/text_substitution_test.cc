// Text substitution in the translated module: the game-text length rule with its limits, the
// package's languages, the text and place keys, the name slots, the text resource accessors
// and the single-line renderer.
#include <random>
#include <set>

#include "hooks_fixture.h"
#include "qel_core/text/locale/package.h"

namespace hooks_test {
namespace {

constexpr u32 kRamEnd = 0x80200000;

Bytes raw(std::initializer_list<int> values) {
  Bytes out;
  for (const int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

class TextLength : public HooksModule {
 protected:
  u32 length(u32 address) { return call(kTextLength, {address}); }
};

TEST_F(TextLength, FollowsTheGameTextRule) {
  struct Case {
    const char* what;
    Bytes text;
    u32 length;
  };
  // The length includes the terminator. A 0 that belongs to a code does not end the text: in 15,
  // 3, 0, 0, 'a', 0 the first four bytes are one code, and one character and the terminator bring
  // the length to 6.
  const Case cases[] = {
      {"one 0 byte", raw({0}), 1},
      {"characters", raw({'a', 'b', 'c', 0}), 4},
      {"control codes", raw({1, 14, 16, 253, 0}), 5},
      {"15 then 3 takes four bytes", raw({15, 3, 0, 0, 'a', 0}), 6},
      {"15 then 4 takes two", raw({15, 4, 0}), 3},
      {"15 then 11 takes two", raw({15, 11, 0}), 3},
      {"15 then another byte takes three", raw({15, 7, 0, 0}), 4},
      {"two-byte characters", raw({254, 0, 255, 1, 0}), 5},
  };
  for (const Case& c : cases) EXPECT_EQ(length(stage(c.text)), c.length) << c.what;
}

TEST_F(TextLength, IsZeroOutsideConsoleRam) {
  stage(raw({'a', 0}));
  // 0x7FFFFFFF and kRamEnd are the nearest addresses on the two sides of RAM. A length of 0 cannot
  // be mistaken for that of a text, since an empty one already counts 1.
  for (const u32 address : {0x1F800000u, 0x7FFFFFFFu, kRamEnd, 0xA0010000u}) {
    EXPECT_EQ(length(address), 0u) << std::hex << address;
  }
}

TEST_F(TextLength, StopsAtTheLimitOf4096Bytes) {
  // 4095 characters and the terminator are just within the limit. Turning the terminator into a
  // character moves the next 0 to offset 4096, one byte too far.
  Bytes text(4095, 'a');
  text.push_back(0);
  EXPECT_EQ(length(stage(text)), 4096u);
  text.back() = 'a';
  text.push_back(0);
  EXPECT_EQ(length(stage(text)), 0u) << "no terminator within 4096 bytes";
  // A two-byte character at the last byte steps past the limit.
  Bytes over(4095, 'a');
  // The 254 is at offset 4095 and takes 'x' with it, so the scan steps from 4095 to 4097 and must
  // not accept the 0 there. Writing int{'x'} keeps the list to one type, which the loop needs to
  // deduce it.
  for (const int b : {254, int{'x'}, 0}) over.push_back(static_cast<std::uint8_t>(b));
  EXPECT_EQ(length(stage(over)), 0u);
}

TEST_F(TextLength, ReadsNoFurtherThanTheEndOfRam) {
  struct Case {
    Bytes tail;  // the last bytes of RAM
    u32 length;
  };
  const Case cases[] = {
      {raw({'a', 'b', 'c', 0}), 4},  {raw({'a', 'b', 'c', 'd'}), 0}, {raw({'a', 'b', 'c', 254}), 0},
      {raw({'a', 'b', 'c', 15}), 0}, {raw({'a', 15, 3, 'c'}), 0},
  };
  for (const Case& c : cases) {
    // The text ends exactly at the last byte of RAM. A code whose later bytes would lie beyond it
    // gives 0: in 'a', 15, 3, 'c' the code needs four bytes and three are left.
    const u32 at = kRamEnd - static_cast<u32>(c.tail.size());
    put(at, c.tail);
    EXPECT_EQ(length(at), c.length);
  }
}

// One built-in language and one added one, each translating "Fei" by its text key.
class Languages : public HooksModule {
 protected:
  void SetUp() override {
    HooksModule::SetUp();
    fei = stage_text("Fei");
  }
  locale::Language translating(const char* translation) {
    locale::Language language;
    language.by_text.push_back(
        {locale::text_key(locale::game_text("Fei")), locale::game_text(translation)});
    return language;
  }
  // Without a translation the module returns the address it was given, so this then reads "Fei"
  // again.
  std::string translated() { return text_at(call(kTranslate, {fei})); }

  u32 fei = 0;
};

TEST_F(Languages, LanguageZeroLeavesEveryTextUnchanged) {
  locale::Package package{.active = 0, .built_in = {translating("Fay")}};
  package.added = locale::AddedLanguage{.language = translating("Fi")};
  install(package);
  EXPECT_EQ(call(kTranslate, {fei}), fei);
  // 4 is the length of "Fei" with its terminator. The lookup reports a miss as 0, where the
  // translation call returns its argument.
  EXPECT_EQ(call(kLocaleLookup, {fei, 4}), 0u);
}

TEST_F(Languages, TheActiveLanguagePicksItsTables) {
  locale::Package package{.built_in = {translating("Fay"), translating("Fee")}};
  package.added = locale::AddedLanguage{.language = translating("Fi")};
  install(package);
  // Built-in languages are numbered from 1 and the added one comes after them, as 3 here. Number 4
  // has no tables and leaves the text as it is.
  const std::pair<u32, std::string> cases[] = {{1, "Fay"}, {2, "Fee"}, {3, "Fi"}, {4, "Fei"}};
  for (const auto& [language, expected] : cases) {
    set_language(language);
    EXPECT_EQ(translated(), expected) << "language " << language;
  }
}

TEST_F(Languages, TheAddedLanguageNeedsItsBlock) {
  // With one built-in language, number 2 is the added one, which this package lacks. The words
  // copied to address 8 make address 0 look like a block with language 1's tables, so reading
  // through it would return "Fay".
  install({.active = 2, .built_in = {translating("Fay")}});
  // Even where a block at address 0 would have its header, language 1's tables.
  for (u32 k = 0; k < 4; k++) set(8 + 4 * k, word(0x20000010 + 16 + 4 * k));
  EXPECT_EQ(call(kTranslate, {fei}), fei);
  EXPECT_EQ(call(kLocaleLookup, {fei, 4}), 0u);
}

TEST_F(Languages, AnotherMagicMeansNoPackage) {
  install({.active = 1, .built_in = {translating("Fay")}});
  set(locale::kPackageBase, 0x31434C51);  // "QLC1"
  // Only the first word of the package was changed. The tables behind it are still complete, so
  // the text stays as it is because of the magic alone.
  EXPECT_EQ(call(kTranslate, {fei}), fei);
}

TEST_F(Languages, AnEmptyTextHasTheKeyOfItsTerminator) {
  locale::Language language;
  language.by_text.push_back({locale::text_key(raw({0})), locale::game_text("(none)")});
  install({.active = 1, .built_in = {language}});
  EXPECT_EQ(text_at(call(kTranslate, {stage(raw({0}))})), "(none)");
}

TEST_F(Languages, ALookupHashesTheLengthItIsGiven) {
  const auto installed = install({.active = 1, .built_in = {translating("Fay")}});
  const u32 entry = installed.languages.at(1).text_entries.begin()->second;
  EXPECT_EQ(call(kLocaleLookup, {fei, 4}), entry);
  EXPECT_EQ(call(kLocaleLookup, {fei, 3}), 0u) << "without the terminator";
  EXPECT_EQ(call(kLocaleLookup, {fei, 0}), 0u);
  EXPECT_EQ(call(kLocaleLookup, {fei, 0xFFFFFFFF}), 0u);
}

// GameData's name slots: slot 3 reads "Fei" in the game's language.
class NameSlots : public HooksModule {
 protected:
  static constexpr u32 kSlot = 3;
  u32 slot_address(u32 slot) { return kNameSlots + 20 * slot; }
  void SetUp() override {
    HooksModule::SetUp();
    put(slot_address(kSlot), locale::game_text("Fei"));
  }
  // A slot's place is its number, its offset at 20 bytes a slot, and 31, which stands where
  // entry_key() below has the first halfword of the table.
  static std::uint64_t slot_key(u32 slot) {
    return locale::place_key(locale::game_text("Fei"), static_cast<std::uint16_t>(slot),
                             static_cast<std::uint16_t>(20 * slot), 31);
  }
};

TEST_F(NameSlots, ASlotIsTranslatedByItsPlaceFirst) {
  locale::Language language;
  language.by_text.push_back(
      {locale::text_key(locale::game_text("Fei")), locale::game_text("Fay")});
  language.by_place.push_back({slot_key(kSlot), locale::game_text("Fei (slot)")});
  install({.active = 1, .built_in = {language}});
  EXPECT_EQ(text_at(call(kTranslate, {slot_address(kSlot)})), "Fei (slot)");
  // The same name elsewhere, or inside a slot, has only its text key.
  put(slot_address(kSlot) + 4, locale::game_text("Fei"));
  // A slot is 20 bytes and "Fei" with its terminator takes 4, so the second copy leaves the slot's
  // own text whole. Its address is not the start of a slot, which is why the place key does not
  // apply.
  EXPECT_EQ(text_at(call(kTranslate, {slot_address(kSlot) + 4})), "Fay");
  EXPECT_EQ(text_at(call(kTranslate, {stage_text("Fei")})), "Fay");
}

TEST_F(NameSlots, ASlotWithoutAPlaceKeyIsTranslatedByItsText) {
  locale::Language language;
  language.by_text.push_back(
      {locale::text_key(locale::game_text("Fei")), locale::game_text("Fay")});
  // The same text in slot 4 has another key, so slot 3 misses by place and falls back to its text.
  language.by_place.push_back({slot_key(kSlot + 1), locale::game_text("another slot")});
  install({.active = 1, .built_in = {language}});
  EXPECT_EQ(text_at(call(kTranslate, {slot_address(kSlot)})), "Fay");
}

TEST_F(NameSlots, ThePlaceKeyCountsEverySlot) {
  // Slot 30 is the last; the byte after the slots is no slot.
  put(slot_address(30), locale::game_text("Fei"));
  put(slot_address(31), locale::game_text("Fei"));
  locale::Language language;
  // There are no text entries, so a translation can only come by place. The key for slot 31 is in
  // the table and still must not be used, because the slots end after 31 * 20 = 620 bytes.
  language.by_place.push_back({slot_key(30), locale::game_text("last")});
  language.by_place.push_back({slot_key(31), locale::game_text("past the slots")});
  install({.active = 1, .built_in = {language}});
  EXPECT_EQ(text_at(call(kTranslate, {slot_address(30)})), "last");
  EXPECT_EQ(call(kTranslate, {slot_address(31)}), slot_address(31));
}

// A text resource table: its first halfword, then an offset per entry from byte 4.
class Resources : public HooksModule {
 protected:
  void SetUp() override {
    HooksModule::SetUp();
    // The first halfword is 7, and the offsets are 8 and 12 because "Yes" takes 4 bytes with its
    // terminator. The equal texts give both entries the same text key.
    Bytes table = raw({7, 0, 0, 0, 8, 0, 12, 0});
    for (const char* s : {"Yes", "Yes"}) {
      const Bytes t = locale::game_text(s);
      table.insert(table.end(), t.begin(), t.end());
    }
    this->table = stage(table);
  }
  static std::uint64_t entry_key(std::uint16_t n) {
    return locale::place_key(locale::game_text("Yes"), n, static_cast<std::uint16_t>(8 + 4 * n), 7);
  }
  u32 table = 0;
};

TEST_F(Resources, TheOriginalAccessorAddsTheEntrysOffset) {
  EXPECT_EQ(call(kOriginalResourceEntry, {table, 0}), table + 8);
  EXPECT_EQ(call(kOriginalResourceEntry, {table, 1}), table + 12);
}

TEST_F(Resources, EntriesThatReadTheSameAreToldApartByPlace) {
  locale::Language language;
  language.by_place.push_back({entry_key(1), locale::game_text("Agreed")});
  language.by_text.push_back(
      {locale::text_key(locale::game_text("Yes")), locale::game_text("Oui")});
  install({.active = 1, .built_in = {language}});
  EXPECT_EQ(text_at(call(kResourceEntry, {table, 1})), "Agreed");
  EXPECT_EQ(call(kResourceEntry, {table, 0}), table + 8) << "the accessor never uses the text key";
  set_language(0);
  EXPECT_EQ(call(kResourceEntry, {table, 1}), table + 12);
}

TEST_F(Resources, AMessageEntryComesByPlaceThenByText) {
  locale::Language language;
  // The two numbers after the text end up in bytes 12 and 13 of the installed entry.
  language.by_place.push_back({entry_key(1), locale::game_text("Agreed"), 30, 4});
  language.by_text.push_back(
      {locale::text_key(locale::game_text("Yes")), locale::game_text("Oui"), 20, 2});
  const auto installed = install({.active = 1, .built_in = {language}});
  const auto& tables = installed.languages.at(1);
  // The result is the address of the installed table entry, not that of the text as with
  // kResourceEntry.
  const u32 by_place = call(kLocaleMessage, {table, 1});
  EXPECT_EQ(by_place, tables.place_entries.at(entry_key(1)));
  EXPECT_EQ(byte(by_place + 12), 30);
  EXPECT_EQ(byte(by_place + 13), 4);
  EXPECT_EQ(call(kLocaleMessage, {table, 0}),
            tables.text_entries.at(locale::text_key(locale::game_text("Yes"))));
  set_language(0);
  EXPECT_EQ(call(kLocaleMessage, {table, 1}), 0u);
}

TEST_F(Resources, APlaceLookupNeedsATextWithinRam) {
  locale::Language language;
  language.by_place.push_back({entry_key(1), locale::game_text("Agreed")});
  const auto installed = install({.active = 1, .built_in = {language}});
  // The arguments are the text's address, the entry's number, its offset and the table's first
  // halfword. Another halfword gives another key, and an address outside RAM has no text to hash.
  EXPECT_EQ(call(kLocalePlace, {table + 12, 1, 12, 7}),
            installed.languages.at(1).place_entries.at(entry_key(1)));
  EXPECT_EQ(call(kLocalePlace, {table + 12, 1, 12, 8}), 0u);
  EXPECT_EQ(call(kLocalePlace, {0x20000000, 1, 12, 7}), 0u);
}

// The package as the host's own writer lays it out: the second language translates a text by
// its key and a table entry by its place.
TEST_F(HooksModule, TheHostsPackageWriterTranslatesByTextAndByPlace) {
  namespace host = qel_core::locale;
  const Bytes fei = locale::game_text("Fei");
  const Bytes yes = locale::game_text("Yes");
  host::Translations second;
  second.texts[host::fnv1a64(fei)] = {locale::game_text("Fay"), 3, 1};
  second.entries[host::place_key(yes, 1, 12, 7)] = {locale::game_text("Agreed"), 6, 2};
  // The empty first element is language 1, so second becomes language 2.
  const std::vector<host::Translations> languages = {{}, second};
  auto memory = module.memory();
  const auto installed =
      host::install(memory, host::Image{host::package_bytes(languages, {}), "host"});
  ASSERT_TRUE(installed && *installed);
  const u32 text = stage(fei);
  const u32 place = stage(yes);
  set_language(2);
  EXPECT_EQ(text_at(call(kTranslate, {text})), "Fay");
  const u32 entry = call(kLocalePlace, {place, 1, 12, 7});
  ASSERT_NE(entry, 0u);
  EXPECT_EQ(text_at(word(entry + 8)), "Agreed");
  EXPECT_EQ(byte(entry + 12), 6u);
  EXPECT_EQ(byte(entry + 13), 2u);
  EXPECT_EQ(call(kLocalePlace, {place, 1, 12, 8}), 0u) << "another place";
  EXPECT_EQ(call(kLocaleLookup, {place, 4}), 0u) << "a place's text is no text translation";
  set_language(1);
  EXPECT_EQ(call(kTranslate, {text}), text) << "the first language has no tables";
}

// Thousands of random texts: the module's binary search agrees with the host's linear one.
TEST_F(HooksModule, LookupsOfRandomTextsAgreeWithALinearSearch) {
  // The seed is fixed and the generator's numbers are used without a distribution, so the texts
  // are the same on each run and platform.
  std::mt19937 random(28);
  auto random_text = [&] {
    // One to twelve letters out of four: short texts come up again and again and long ones hardly
    // twice, which gives both hits and misses.
    std::string s(1 + random() % 12, ' ');
    for (char& c : s) c = static_cast<char>('a' + random() % 4);
    return s;
  };
  std::set<std::string> texts;
  while (texts.size() < 3000) texts.insert(random_text());
  locale::Language language;
  for (const std::string& t : texts) {
    language.by_text.push_back({locale::text_key(locale::game_text(t)), locale::game_text("t")});
  }
  install({.active = 1, .built_in = {language}});
  // The host's own search, over the table as installed.
  const u32 header = word(0x20000010 + 16);
  // Language 1's record starts with the address of its text table, and the number of entries
  // follows.
  const u32 count = word(0x20000010 + 16 + 4);
  ASSERT_EQ(count, 3000u);
  auto linear = [&](std::uint64_t key) -> u32 {
    for (u32 i = 0; i < count; i++) {
      const u32 entry = header + 16 * i;
      // Entries are 16 bytes apart and start with the key, low word first.
      if ((std::uint64_t{word(entry + 4)} << 32 | word(entry)) == key) return entry;
    }
    return 0;
  };
  // 16 bytes hold the longest text, 12 letters and a terminator, so this one slot serves all 2000
  // lookups.
  const u32 slot = stage(Bytes(16, 0));
  int found = 0;
  for (int i = 0; i < 2000; i++) {
    const Bytes text = locale::game_text(random_text());
    put(slot, text);
    const u32 entry = call(kLocaleLookup, {slot, static_cast<u32>(text.size())});
    EXPECT_EQ(entry, linear(locale::text_key(text)));
    found += entry != 0;
  }
  EXPECT_GT(found, 200) << "the random texts should hit the table often";
  EXPECT_LT(found, 1900) << "and miss it often";
}

class RenderTextLine : public HooksModule {
 protected:
  void SetUp() override {
    HooksModule::SetUp();
    locale::Font font{.narrow_one_byte = 16, .first_one_byte = 32};
    // With every glyph bit set, a drawn pixel shows which bits its plane writes.
    font.glyphs.assign(96 * 22, 0xFF);
    install_game_font(font);
    image = stage(Bytes(1612, 0));
  }
  u32 image = 0;
};

TEST_F(RenderTextLine, LaysTheLineOutInTheSingleLineWindow) {
  // Codes 32 to 47 are narrow (2 halfwords), the rest full (3).
  const u32 text = stage_text("!!0");
  EXPECT_EQ(call(kOriginalRenderTextLine, {text, image, 58, 3}), 4u * (2 + 2 + 3));
  EXPECT_EQ(shalf(kSingleLineWindow + 0), 0);
  EXPECT_EQ(shalf(kSingleLineWindow + 2), 0);
  // The width given as 58 is kept as 59, here in pixels and in the next field in halfwords.
  EXPECT_EQ(half(kSingleLineWindow + 8), 59 * 4);
  EXPECT_EQ(half(kSingleLineWindow + 0x0A), 59);
  EXPECT_EQ(half(kSingleLineWindow + 0x0C), 1);
  EXPECT_EQ(half(kSingleLineWindow + 0x10), 0);
  EXPECT_EQ(half(kSingleLineWindow + 0x12), 62);
  EXPECT_EQ(word(kSingleLineWindow + 0x1C), text);
  EXPECT_EQ(word(kSingleLineWindow + 0x28), kSingleLineLayout);
  EXPECT_EQ(word(kSingleLineWindow + 0x2C), image);
  EXPECT_EQ(Bytes({byte(kSingleLineWindow + 0x68), byte(kSingleLineWindow + 0x69),
                   byte(kSingleLineWindow + 0x6A), byte(kSingleLineWindow + 0x6C)}),
            raw({1, 100, 0, 0}));
  EXPECT_EQ(half(kSingleLineWindow + 0x84), 0);
  EXPECT_EQ(byte(kSingleLineLayout + 0x5A), 1) << "the plane's low bit";
  // The first glyph's body in plane 1.
  EXPECT_EQ(half(image + 2 * 62) >> 4 & 0xF, 0x4 | 0x8);
}

TEST_F(RenderTextLine, ThePublicRendererDrawsTheTranslation) {
  locale::Language language;
  language.by_text.push_back({locale::text_key(locale::game_text("!")), locale::game_text("00")});
  install({.active = 1, .built_in = {language}});
  const u32 text = stage_text("!");
  // "00" is two full glyphs, 6 halfwords or 24 pixels, while the original renderer below still
  // measures "!" as 2 halfwords or 8 pixels.
  EXPECT_EQ(call(kRenderTextLine, {text, image, 59, 0}), 4u * 6);
  EXPECT_NE(word(kSingleLineWindow + 0x1C), text);
  EXPECT_EQ(call(kOriginalRenderTextLine, {text, image, 59, 0}), 4u * 2);
}

}  // namespace
}  // namespace hooks_test
