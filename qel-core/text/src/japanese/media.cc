// The Japanese movies and sound banks matched to an English disc's and placed on its sector
// numbering.
#include "qel_core/text/japanese/media.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "qel_core/memory/hash.h"

namespace qel_core::japanese {

namespace {

// Lists which files of an English disc are replaced by Japanese ones and where each replacement
// appears in the English sector numbering. Movies are recognised by a hash of their first
// pictures, looked up in a catalogue made beforehand from the Japanese discs; sound banks are
// paired by file number. Both kinds draw on one Placement, so movies take their sectors first and
// banks follow behind them. A file that cannot be read, matched or placed is left out, and the
// rest go on.
constexpr std::uint64_t kMovieSectorBytes = 2336;
constexpr std::uint32_t kSampledSectors = 400;
constexpr std::uint32_t kPictureSectors = 48;
constexpr std::size_t kPictureData = 56;
constexpr std::size_t kPictureBytes = 2016;
constexpr std::uint64_t kDataSector = 2048;
// The game's file table keeps 24-bit start sectors.
constexpr std::uint64_t kLastPlaceable = 0xFFFFFF;

// Rounds up, so 2049 bytes at 2048 a sector make 2. The size must not be negative, as the cast
// would turn it into a huge number; callers test that first.
std::uint64_t sectors_of(std::int32_t size, std::uint64_t per_sector) {
  return (static_cast<std::uint64_t>(size) + per_sector - 1) / per_sector;
}

bool holds_bank_tag(const Bytes& data) {
  for (const std::string_view tag : {std::string_view("wds "), std::string_view("seds")}) {
    if (std::search(data.begin(), data.end(), tag.begin(), tag.end()) != data.end()) return true;
  }
  return false;
}

// True only when the contents differ and both files contain a bank tag, so a file of some other
// kind under the same number is not swapped in. Files too short for a tag never count.
bool bank_differs(const Bytes& english, const Bytes& japanese) {
  if (english.size() == japanese.size() && (english.size() < 4 || english == japanese)) {
    return false;
  }
  if (english.size() < 4) return false;
  return japanese.size() >= 4 && holds_bank_tag(english) && holds_bank_tag(japanese);
}

// Places the game's view of a Japanese file: in the English file's own sectors when it fits,
// else past everything placed so far; none when that lies beyond the file table's reach.
class Placement {
 public:
  // Free space starts at the first multiple of 75 at or past the image's end: sector 150 for an
  // image of 100 sectors.
  explicit Placement(std::uint64_t image_sectors) : next_(round75(image_sectors)) {}
  std::optional<std::uint32_t> place(std::uint32_t english_lba, std::uint64_t english,
                                     std::uint64_t japanese) {
    // A Japanese file of equal or smaller length needs no new space and leaves next_ alone.
    if (english >= japanese) return english_lba;
    if (next_ > kLastPlaceable) return std::nullopt;
    const auto at = static_cast<std::uint32_t>(next_);
    // With next_ at 150, a file of 80 sectors is placed at 150 and the next one at 300.
    next_ = round75(next_ + japanese);
    return at;
  }

 private:
  std::uint64_t next_;
};

// Walks the English movie directory and looks for each movie's counterpart on any catalogued disc,
// not just the one with the same number.
void add_movies(std::vector<Substitution>& out, const Disc& english, Placement& placement,
                const Catalogue& catalogue) {
  const FileRange range = files(english, kMovieDirectory);
  for (std::uint32_t n = range.first; n <= range.last && !range.empty(); ++n) {
    const auto record = english.record(kMovieDirectory, n);
    if (!record || record->lba == kEmptyLba || record->size <= 0) continue;
    const auto signature = movie_signature(english.source(), record->lba, record->size);
    if (!signature) continue;
    const auto found = catalogue.find(signature->hash);
    if (found == catalogue.end()) continue;
    const std::uint64_t e = signature->sectors;
    const auto entry = std::ranges::find_if(found->second, [&](const CatalogueEntry& c) {
      const std::uint64_t apart = e > c.sectors ? e - c.sectors : c.sectors - e;
      // Lengths may differ by at most 2 percent of the English one: for 1000 sectors, 980 to 1020
      // pass. This separates movies that open with the same pictures; among several that pass, the
      // first in the catalogue wins.
      return apart * 50 <= e;
    });
    if (entry == found->second.end()) continue;
    const auto at = placement.place(record->lba, e, entry->sectors);
    if (!at) continue;
    // The `japanese` record holds the assigned start and the true size, while `disc` and `lba` say
    // where the sectors really lie. `sectors` is the longer of the two lengths.
    out.push_back(
        {.slot = *english.slot(kMovieDirectory, n),
         .english = *record,
         .japanese = {*at, entry->record.size},
         .disc = entry->disc,
         .lba = entry->record.lba,
         .sectors = static_cast<std::uint32_t>(std::max<std::uint64_t>(e, entry->sectors))});
  }
}

// Expects both discs to use the same file numbers in this directory. `number` is stored as the
// disc to read from, so it must be the number of `japanese`.
void add_sound_banks(std::vector<Substitution>& out, const Disc& english, std::uint8_t number,
                     const Disc& japanese, Placement& placement) {
  const FileRange range = files(english, kSoundBankDirectory);
  for (std::uint32_t n = range.first; n <= range.last && !range.empty(); ++n) {
    const auto en_record = english.record(kSoundBankDirectory, n);
    const auto jp_record = japanese.record(kSoundBankDirectory, n);
    if (!en_record || !jp_record || !has_data(*en_record) || !has_data(*jp_record)) continue;
    const auto en = english.data(kSoundBankDirectory, n);
    const auto jp = japanese.data(kSoundBankDirectory, n);
    // Equal banks are dropped here, before place(), so they use up no sectors.
    if (!en || !jp || !bank_differs(*en, *jp)) continue;
    const std::uint64_t e = sectors_of(en_record->size, kDataSector);
    const std::uint64_t j = sectors_of(jp_record->size, kDataSector);
    const auto at = placement.place(en_record->lba, e, j);
    if (!at) continue;
    out.push_back({.slot = *english.slot(kSoundBankDirectory, n),
                   .english = *en_record,
                   .japanese = {*at, jp_record->size},
                   .disc = number,
                   .lba = jp_record->lba,
                   .sectors = static_cast<std::uint32_t>(std::max(e, j))});
  }
}

}  // namespace

// Multiples of 75 stay as they are: 100 becomes 150 and 150 remains 150. On a CD, 75 sectors are
// one second.
std::uint64_t round75(std::uint64_t x) { return (x + 74) / 75 * 75; }

// Hashes the picture data of up to 48 picture sectors found among the first 400 sectors. One
// unreadable sector on the way gives none, since a partial hash would match nothing or the wrong
// movie.
std::optional<Signature> movie_signature(qel_disc::source::SectorSource& image, std::uint32_t lba,
                                         std::int32_t size) {
  if (size <= 0) return std::nullopt;
  const std::uint64_t length = sectors_of(size, kMovieSectorBytes);
  const std::uint64_t sampled = std::min<std::uint64_t>(length, kSampledSectors);
  std::array<std::uint8_t, qel_disc::source::kSectorSize> raw{};
  std::uint64_t hash = kFnvOffsetBasis;
  std::uint32_t pictures = 0;
  for (std::uint64_t k = 0; k < sampled && pictures < kPictureSectors; ++k) {
    // The sum is tested in 64 bits because the cast below would wrap around to the disc's start.
    if (std::uint64_t{lba} + k > 0xFFFFFFFF) return std::nullopt;
    if (!image.read_sector(static_cast<std::uint32_t>(lba + k), raw)) return std::nullopt;
    // Skips sectors whose submode byte has the audio bit set, and those whose data does not begin
    // with 0x60 0x01. Interleaved sound therefore does not affect the hash.
    if ((raw[18] & 0x04) != 0 || (raw[24] | raw[25] << 8) != 0x0160) continue;
    // Each hash continues from the one before, so the order of the pictures counts as well as
    // their content.
    hash = fnv1a64(std::span(raw).subspan(kPictureData, kPictureBytes), hash);
    pictures += 1;
  }
  // Without this, all files lacking pictures would share the starting hash value and match one
  // another.
  if (pictures == 0) return std::nullopt;
  // The length is that of the whole file, not of the sampled part, because add_movies compares it.
  return Signature{hash, static_cast<std::uint32_t>(length)};
}

// Slot 0 is disc 1, and empty slots are skipped. Movies with the same hash share one list in disc
// and file order, which decides the choice in add_movies.
Catalogue movie_catalogue(const DiscSlots& japanese) {
  Catalogue catalogue;
  for (std::size_t slot = 0; slot < japanese.size(); ++slot) {
    const Disc* disc = japanese[slot];
    if (!disc) continue;
    const FileRange range = files(*disc, kMovieDirectory);
    for (std::uint32_t n = range.first; n <= range.last && !range.empty(); ++n) {
      const auto record = disc->record(kMovieDirectory, n);
      if (!record || record->lba == kEmptyLba || record->size <= 0) continue;
      if (const auto signature = movie_signature(disc->source(), record->lba, record->size)) {
        catalogue[signature->hash].push_back(
            {static_cast<std::uint8_t>(slot + 1), *record, signature->sectors});
      }
    }
  }
  return catalogue;
}

// `japanese` is the Japanese disc of the same number and may be null; movies can still be replaced
// then, as they come from the catalogue.
std::vector<Substitution> substitutions(const Disc& english, std::uint8_t number,
                                        const Disc* japanese, const Catalogue& catalogue) {
  std::vector<Substitution> out;
  Placement placement(english.source().sector_count());
  add_movies(out, english, placement, catalogue);
  if (japanese) add_sound_banks(out, english, number, *japanese, placement);
  return out;
}

}  // namespace qel_core::japanese
