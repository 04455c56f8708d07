// CHD files of any bytes: the header, the map and the metadata are read, and a spread of
// sectors decoded; every failure is a value, and a source that goes leaves nothing behind.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "qel_disc/chd.h"

namespace {

class Bytes final : public qel_disc::read_at::ReadAt {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t length() const override { return size_; }
  std::expected<void, qel_disc::read_at::IoError> read_at(std::uint64_t offset,
                                                          std::span<std::uint8_t> buffer) override {
    if (offset > size_ || buffer.size() > size_ - offset) {
      return std::unexpected(
          qel_disc::read_at::IoError{qel_disc::read_at::IoKind::kUnexpectedEof, "past the end"});
    }
    if (!buffer.empty()) std::memcpy(buffer.data(), data_ + offset, buffer.size());
    return {};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A source that goes while its workers are still on the image's first hunks.
  if (auto early =
          qel_disc::chd::ChdSource::open(std::make_unique<Bytes>(data, size), size, 1 << 20))
    (*early)->read_ahead(0, (*early)->sector_count());
  auto source = qel_disc::chd::ChdSource::open(std::make_unique<Bytes>(data, size), size, 1 << 20);
  if (!source) return 0;
  std::array<std::uint8_t, 2352> sector{};
  const std::uint32_t count = (*source)->sector_count();
  // The first sectors in order through the read-ahead, whose workers take the image's hunks.
  (*source)->read_ahead(0, 64);
  for (std::uint32_t lba = 0; lba < count && lba < 64; ++lba)
    (void)(*source)->read_sector(lba, sector);
  (*source)->read_ahead(0, 0);
  const std::uint32_t step = count / 32 + 1;
  for (std::uint32_t lba = 0; lba < count; lba += step) (void)(*source)->read_sector(lba, sector);
  return 0;
}
