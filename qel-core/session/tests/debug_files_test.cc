// What a disc's own file tables say it holds for a debug test: a field map's bundle with a
// bundle's header, and a movie of its kind within its directory's count and not left out.
#include <gtest/gtest.h>

#include <algorithm>

#include "qel_core/session/debug_files.h"
#include "qel_testkit/disc/tessalune_disc.h"
#include "qel_testkit/field/map_bundle.h"

namespace qel_core::debug_files {
namespace {

namespace kit = qel_testkit::disc;
using kit::Bytes;
using qel_disc::source::Error;

class ImageSource final : public qel_disc::source::SectorSource {
 public:
  explicit ImageSource(Bytes image) : image_(std::move(image)) {}
  std::uint32_t sector_count() const override {
    return static_cast<std::uint32_t>(image_.size() / kit::kSectorSize);
  }
  qel_disc::source::Result read_sector(
      std::uint32_t lba, std::span<std::uint8_t, qel_disc::source::kSectorSize> out) override {
    if (not_ready) return std::unexpected(Error::not_ready());
    if (lba >= sector_count()) return std::unexpected(Error::out_of_range(lba, 1, sector_count()));
    std::copy_n(image_.begin() + std::ptrdiff_t{lba} * kit::kSectorSize, kit::kSectorSize, out.begin());
    return {};
  }
  bool not_ready = false;

 private:
  Bytes image_;
};

// Directory 4: map 1 a bundle, map 2 a file smaller than a bundle's header, map 3 a file as
// large whose header points outside it, map 4 a bundle again. Two picture movies are counted,
// the second left out (24 bytes); one with sound is counted, and a second file follows it.
ImageSource disc() {
  const Bytes bundle = *qel_testkit::field::map_bundle({});
  kit::TessaluneDisc d = kit::TessaluneDisc::standard();
  d.pad_to(4, 185);
  for (const Bytes& file : {bundle, Bytes(64, 1), Bytes(56, 2), Bytes(64, 3),
                            Bytes(bundle.size(), 0xFF), Bytes(64, 4), bundle}) {
    d.file(4, file);
  }
  d.file(24, Bytes(64, 5)).entry(24, 0, -2).file(24, Bytes(64, 6)).file(24, Bytes(24, 7));
  d.entry(25, 0, -1).file(25, Bytes(64, 8)).file(25, Bytes(64, 9));
  return ImageSource(d.build());
}

TEST(DebugFiles, AMapOrMovieTheDiscLacksIsNamed) {
  struct Case {
    debug::Request request;
    std::optional<std::string> missing;
  };
  const std::vector<Case> cases = {
      {{debug::Field{1, 7}}, std::nullopt},
      {{debug::Field{4, 0}}, std::nullopt},
      {{debug::Field{0, 0}}, "This disc has no field map 0."},  // an empty entry
      {{debug::Field{2, 0}}, "This disc has no field map 2."},
      {{debug::Field{3, 0}}, "This disc has no field map 3."},
      {{debug::Field{1000, 0}}, "This disc has no field map 1000."},
      {{debug::Movie{0, 0}}, std::nullopt},
      {{debug::Movie{1, 0}}, "This disc has no picture movie 1."},
      {{debug::Movie{2, 0}}, "This disc has no picture movie 2."},
      {{debug::Movie{0, 1}}, std::nullopt},
      {{debug::Movie{1, 1}}, "This disc has no picture and audio movie 1."},
      {{debug::Movie{63, 2}}, std::nullopt},
      {{debug::Battle{15, 255, {0, 11, 11}, {0, 0, 0}}}, std::nullopt},
      {{debug::Worldmap{}}, std::nullopt},
      {{debug::Menu{4, 255}}, std::nullopt},
  };
  ImageSource source = disc();
  for (const Case& c : cases) {
    SCOPED_TRACE(debug::text(c.request));
    EXPECT_EQ(missing(c.request, source), c.missing);
  }
}

TEST(DebugFiles, ADiscNotReadYetIsSaidSoAndNoDiscRefusesNothing) {
  ImageSource source = disc();
  source.not_ready = true;
  for (const debug::Request& request : {debug::Request{debug::Field{1, 0}},
                                        debug::Request{debug::Movie{0, 1}}}) {
    EXPECT_EQ(missing(request, source), "The disc is still being read; try again.");
  }
  EXPECT_EQ(missing({debug::Worldmap{}}, source), std::nullopt) << "nothing read";
  EXPECT_EQ(missing_from_drive({debug::Field{1000, 0}}, nullptr), std::nullopt);
}

}  // namespace
}  // namespace qel_core::debug_files
