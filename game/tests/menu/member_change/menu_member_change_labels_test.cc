// The screens' label images, name images, row marker and sound: a record's quads for both
// copies by slot, base and style; four texts rendered in pairs into two images; the list and row
// layers linked from each record's copy, a projected row label following the view; the pair of
// names holding a name index rendered into its image's place; the marker drawn into its pair at
// half size and shown; the sound played whatever the sound switch says.
#include "menu_member_change_fixture.h"

namespace menu_member_change_test {
namespace {

// Builds the texture page halfword a quad carries: blend mode in bits 5 and 6, the 256 bit of y in
// bit 4, x / 64 in the low four. For example page(1, 384, 128) is 0x20 | 6 = 0x26; a y of 128
// leaves bit 4 clear and has to be made up in the quad's v.
u16 page(u32 blend, u32 x, u32 y) {
  return static_cast<u16>((blend & 3) << 5 | (y & 0x100) >> 4 | (x & 0x3FF) >> 6);
}

class ScreenLabels : public MemberChangeTest {};

TEST_F(ScreenLabels, ARecordsQuadsTakeTheirImagePlacePlaneAndBlendFromSlotBaseAndStyle) {
  struct Case {
    s32 slot, base, style, width;
    u32 plane, u, v;
    bool faint;
    u16 tpage;
    const char* what;
  };
  const u16 first = page(0, 320, 0), second = page(0, 384, 128), adding = page(1, 384, 128);
  // With style 0, slot + base is halved to give the place and its remainder gives the plane.
  // Places run two to a row, 128 pixels apart, with rows 13 apart: slot 5 with base 3 is 8, so
  // place 4, plane 0 + 0 would be even, yet the table holds the plane the call stores.
  const Case cases[] = {
      {0, 0, 0, 40, 0, 0, 0, false, first, "slot 0"},
      {1, 0, 0, 40, 1, 0, 0, false, first, "slot 1 shares slot 0's place in plane 1"},
      {2, 0, 0, 40, 0, 128, 0, false, first, "slot 2"},
      {3, 0, 0, 40, 1, 128, 0, false, first, "slot 3 shares slot 2's place"},
      {4, 0, 0, 40, 0, 0, 13, false, first, "slot 4 wraps to column 0, 13 rows down"},
      {7, 0, 0, 40, 1, 128, 13, false, first, "slot 7"},
      {5, 3, 0, 40, 1, 0, 26, false, first, "the base counts in slots"},
      {1, 20, 130, 40, 1, 96, 20, false, second, "style 130: full brightness, plane 1"},
      {1, 20, 2, 40, 1, 96, 20, true, adding, "style 2: faint and adding, plane 1"},
      {2, 0, 1, 40, 0, 0, 13, true, adding, "style 1, slot 2: plane 0, a row down"},
      {0, 0, 0, 0, 0, 0, 0, false, first, "an empty label: a quad of no width"},
  };
  const u32 l = state + ms::kListLabels;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filling the record with 0xEE first means that a field the call failed to write cannot pass
    // by holding an old value.
    std::memset(memory + l, 0xEE, 128);
    // The width must be in place before the call, which takes the quads' right texture edge from
    // it.
    set_byte(l + lb::kWidth, static_cast<u8>(c.width));
    call(kLabelInitQuads, {l, u(c.slot), u(c.base), u(c.style)});
    EXPECT_EQ(byte(l + lb::kPlane), c.plane);
    EXPECT_EQ(byte(l + lb::kProjected), 0u);
    // A record begins with two quads of 40 bytes, one for each display buffer, and both have to be
    // built alike.
    for (u32 b = 0; b < 2; ++b) {
      const u32 q = l + 40 * b;
      EXPECT_EQ(byte(q + 3), 9u) << "a textured quad's length";
      EXPECT_EQ(byte(q + 7), c.faint ? 0x2Eu : 0x2Cu) << "modulated, semi-transparent if faint";
      // 128 leaves a texture's colours as they are when modulated, so 32 shows them at a quarter.
      const u32 level = c.faint ? 32 : 128;
      EXPECT_EQ(word(q + 4) & 0xFFFFFF, level | level << 8 | level << 16);
      EXPECT_EQ(half(q + 22), c.tpage);
      // Both planes lie in the same pixels; the palette alone picks which of the two texts is
      // seen.
      EXPECT_EQ(half(q + 14), clut(c.plane ? kPlane1ClutX : kPlane0ClutX, kPaletteY));
      const std::vector<u32> uv = {qu(q, 0), qv(q, 0), qu(q, 1), qv(q, 1),
                                   qu(q, 2), qv(q, 2), qu(q, 3), qv(q, 3)};
      const u32 u1 = (c.u + c.width) & 255, v1 = (c.v + 13) & 255;
      EXPECT_EQ(uv, std::vector<u32>({c.u, c.v, u1, c.v, c.u, v1, u1, v1})) << "copy " << b;
    }
  }
}

TEST_F(ScreenLabels, FourTextsRenderInPairsIntoTwoImagesThroughTheWorkBuffer) {
  const u32 ids = kArguments + 0x300;
  const u8 id[4] = {1, 2, 5, 0};
  for (u32 k = 0; k < 4; ++k) set_byte(ids + k, id[k]);
  const u32 labels = state + ms::kStartLabels, work = word(state + ms::kLabelWork);
  call(kLabelRenderPairs, {labels, ids});
  // Both pairs go through the one work buffer, so the first image has to be uploaded before the
  // third text is rendered over it.
  const std::vector<Render> want = {{kTextTable + 1, work, 24, 0},
                                    {kTextTable + 2, work, 24, 1},
                                    {kTextTable + 5, work, 24, 0},
                                    {kTextTable + 0, work, 24, 1}};
  EXPECT_EQ(renders(), want);
  for (u32 k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const u32 l = labels + 128 * k;
    EXPECT_EQ(byte(l + lb::kWidth), rendered_width(id[k]));
    EXPECT_EQ(byte(l + lb::kPlane), k % 2);
    EXPECT_EQ(std::vector<u32>({half(l + lb::kRect), half(l + lb::kRect + 2),
                                half(l + lb::kRect + 4), half(l + lb::kRect + 6)}),
              std::vector<u32>({k < 2 ? 320u : 352u, 0, 28, 13}));
    // The second image starts 32 units right of the first, which is 128 pixels at four to a unit,
    // hence the u of 128 within the same page.
    EXPECT_EQ(qu(l, 1), (k < 2 ? 0u : 128u) + rendered_width(id[k]));
  }
  // Texts 1 and 2 share the image at (320, 0) on planes 0 and 1, texts 5 and 0 (empty) the one
  // at (352, 0).
  EXPECT_EQ(image_unlike(320, 0, 112, 0, "1"), 0u);
  // The 112 pixels compared are the rectangle's full 28 units, so the blank space after the text
  // is checked too.
  EXPECT_EQ(image_unlike(320, 0, 112, 1, "2"), 0u);
  EXPECT_EQ(image_unlike(352, 0, 112, 0, "5"), 0u);
  // Text 2 was drawn on this plane of the work buffer just before, so anything not cleared between
  // the pairs would show up here.
  EXPECT_EQ(image_unlike(352, 0, 112, 1, ""), 0u);
}

TEST_F(ScreenLabels, TheListAndRowLayersLinkTheShownRecordsFromTheirCopies) {
  const u32 list = state + ms::kCommandLabels, rows = state + ms::kRowLabels;
  for (const u32 k : {1u, 4u, 7u}) set_flag(fl::kListLabels + k, 1);
  // The buffer byte picks the copy to link: record 4 gives its second quad, 40 bytes on, while
  // records 1 and 7 give their first.
  set_byte(list + 128 * 4 + lb::kBuffer, 1);
  call(kDrawListLabels);
  EXPECT_EQ(added(), (std::vector<u32>{list + 128, list + 512 + 40, list + 896}));

  call(kClearOt);
  for (const u32 k : {0u, 2u}) set_flag(fb::kRowLabels + k, 1);
  const u32 projected = rows, kept = rows + 256;
  call(kSetRectVerts, {projected + lb::kVerts, 40, 50, 30, 14});
  set_byte(projected + lb::kProjected, 1);
  set_byte(projected + lb::kBuffer, 1);
  // These two halfwords are the x and y of the quad's first corner, set by hand so that a record
  // without the projected byte can be seen to keep them.
  set_half(kept + 8, 7);
  set_half(kept + 10, 9);
  // A view twice as far halves what follows it about the centre.
  set(state + 488, 1024);
  call(kViewUpdate);
  call(kDrawRowLabels);
  EXPECT_EQ(added(), (std::vector<u32>{projected + 40, kept}));
  EXPECT_EQ(std::make_pair(qx(projected + 40, 0), qy(projected + 40, 0)), std::make_pair(100, 81));
  // The far corner is (40 + 30, 50 + 14) = (70, 64), and halving about (160, 112) gives 160 - 45 =
  // 115 and 112 - 24 = 88.
  EXPECT_EQ(std::make_pair(qx(projected + 40, 3), qy(projected + 40, 3)), std::make_pair(115, 88));
  EXPECT_EQ(qx(projected, 0), 0) << "the other copy is left alone";
  EXPECT_EQ(std::make_pair(qx(kept, 0), qy(kept, 0)), std::make_pair(7, 9)) << "not projected";
}

TEST_F(ScreenLabels, TwoNamesRenderIntoOneImageAnOddIndexAsTheEvenOneBelowIt) {
  for (u32 k = 0; k < 19; ++k) {
    set(kNameImageX + 4 * k, 0x10000 | (8 * k));  // only the low half counts
    set(kNameImageY + 4 * k, 256 + 13 * k);
  }
  struct Case {
    s32 name, image;
    u32 first, x, y;
  };
  // The image index is halved as well: 5 and 4 both use table entry 2, and 37 uses entry 18, the
  // last one filled. The table's x is added to 384, while its y is used as it stands. Of the name
  // index only the low byte counts, so 0x105 is 5 and gives the pair starting at 4.
  const Case cases[] = {{3, 5, 2, 384 + 16, 256 + 26},
                        {2, 4, 2, 384 + 16, 256 + 26},
                        {0x105, 0, 4, 384, 256},
                        {8, 37, 8, 384 + 8 * 18, 256 + 13 * 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (u32 n = 0; n < 20; ++n) set_byte(kGameNames + n, 0);
    set_byte(kGameNames + 20 * c.first, 3);       // 28 pixels
    set_byte(kGameNames + 20 * c.first + 20, 1);  // 20 pixels
    clear_renders();
    call(kNameImageRender, {u(c.name), u(c.image)});
    const std::vector<Render> r = renders();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].text, kGameNames + 20 * c.first);
    EXPECT_EQ(r[1].text, kGameNames + 20 * c.first + 20);
    EXPECT_EQ(std::make_pair(r[0].width, r[0].plane), std::make_pair(36u, 0u));
    EXPECT_EQ(std::make_pair(r[1].width, r[1].plane), std::make_pair(36u, 1u));
    // 32 pixels are 8 units, the step between neighbouring places in the x table.
    EXPECT_EQ(image_unlike(c.x, c.y, 32, 0, "3"), 0u) << "the first name on plane 0";
    EXPECT_EQ(image_unlike(c.x, c.y, 32, 1, "1"), 0u) << "the second on plane 1";
    // Unit 7 holds pixels 28 to 31, just past the longer name, so it must be blank on both planes.
    EXPECT_EQ(pixel(c.x + 7, c.y), 0u) << "the work buffer starts zeroed";
  }
}

TEST_F(ScreenLabels, AMarkerIsDrawnAtItsRowAtHalfSizeIntoItsPairAndShown) {
  for (u32 k = 0; k < 9; ++k)
    set(kRowMarkerX + 4 * k, 100 + 10 * k), set(kRowMarkerY + 4 * k, 20 * k);
  struct Case {
    s32 kind, index, marker;
    u32 pair, x, y;
  };
  // Kind 0 counts from table entry 0, and kinds 1 and 5 from entry 3: kind 1 with index 1 reads
  // entry 4, which is x 100 + 40 and y 20 * 4.
  const Case cases[] = {{0, 2, 0, 0, 120, 40}, {1, 1, 1, 1, 140, 80}, {5, 0, 3, 1, 130, 60}};
  const u32 m = word(state + ms::kMarkers);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marker);
    set_buffer_index(1);
    call(kMarkerPlace, {u(c.kind), u(c.index), u(c.marker)});
    // Each pair takes 80 bytes, and with buffer index 1 the second quad is the one written. Two
    // cases share pair 1, so the corner is zeroed after each case to keep an old position from
    // passing.
    const u32 q = m + 80 * c.pair + 40;
    EXPECT_EQ(std::vector<s32>({qx(q, 0), qy(q, 0), qx(q, 3), qy(q, 3)}),
              std::vector<s32>({s32(c.x), s32(c.y), s32(c.x + 8), s32(c.y + 8)}));
    // These bytes are indexed by the marker and not by the pair: marker 3 draws into pair 1 but
    // sets bytes 323 and 331.
    EXPECT_EQ(byte(m + 320 + c.marker), 1u);
    EXPECT_EQ(byte(m + 328 + c.marker), 1u);
    EXPECT_EQ(flag(fb::kMarkersShown), 1u);
    set(m + 80 * c.pair + 48, 0);
  }
}

TEST_F(ScreenLabels, TheMemberChangeSoundPlaysWhateverTheSwitchSays) {
  for (const u8 on : {1, 0}) {
    clear_log();
    set_byte(state + st::kSoundOn, on);
    // Again only the low half is the effect, so 0x10004 plays 4; unlike the name entry's sound,
    // this one must be logged on both passes.
    call(kMemberChangeSound, {0x10004});
    EXPECT_EQ(calls(), std::vector<Call>({logged(kTagSound, {u32{kBankId} << 16 | 4})}));
  }
}

}  // namespace
}  // namespace menu_member_change_test
