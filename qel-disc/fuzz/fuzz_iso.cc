// ISO 9660 walks over any bytes: the input is the user data of sectors 16 on, behind a sector
// count from its first four bytes, so sizes in records can reach past any image.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "qel_disc/identify.h"

namespace {

class UserData final : public qel_disc::source::SectorSource {
 public:
  UserData(const std::uint8_t* data, std::size_t size, std::uint32_t count)
      : data_(data), size_(size), count_(count) {}
  std::uint32_t sector_count() const override { return count_; }
  qel_disc::source::Result read_sector(std::uint32_t lba,
                                       std::span<std::uint8_t, 2352> buffer) override {
    if (lba >= count_)
      return std::unexpected(qel_disc::source::Error::out_of_range(lba, 1, count_));
    std::memset(buffer.data(), 0, buffer.size());
    const std::size_t from = (std::size_t{lba} - 16) * 2048;
    if (lba >= 16 && from < size_) {
      std::memcpy(buffer.data() + 24, data_ + from, std::min<std::size_t>(2048, size_ - from));
    }
    return {};
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::uint32_t count_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  std::uint32_t count;
  std::memcpy(&count, data, 4);
  UserData source(data + 4, size - 4, count);
  (void)qel_disc::identify::identify(source);
  (void)qel_disc::identify::iso_find(source, "DATA/SUB/FILE.BIN;1");
  return 0;
}
