// The card device's save-state blob: open files, search, busy period and pending check.
#include <cstring>

#include "qel_core/devices/card.h"

namespace qel_core::devices::card {

namespace {

// load accepts exactly this number, so a change to the order or width of the fields in save_into
// needs a new one. Otherwise older blobs would be read at the wrong places.
constexpr std::uint32_t kBlobVersion = 3;

// Lowest byte first whatever the host's own order: 0x0102 goes out as 02 01 00 00.
void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Low word first, the order in which Reader::u64 puts the halves together again.
void put64(std::vector<std::uint8_t>& out, std::uint64_t value) {
  put32(out, static_cast<std::uint32_t>(value));
  put32(out, static_cast<std::uint32_t>(value >> 32));
}

// The length goes in front of the bytes, so the reader can compare it with the size it expects
// before it copies.
void put_bytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
  put32(out, static_cast<std::uint32_t>(bytes.size()));
  out.insert(out.end(), bytes.begin(), bytes.end());
}

std::string bad(std::string_view word) { return "bad snapshot: " + std::string(word); }

// Front-to-back reading where every field must fit.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> blob) : blob_(blob) {}

  std::expected<std::uint32_t, std::string> u32() {
    auto bytes = take(4);
    if (!bytes) return std::unexpected(bytes.error());
    return get_u32(*bytes, 0);
  }
  std::expected<std::uint64_t, std::string> u64() {
    auto low = u32();
    if (!low) return low;
    auto high = u32();
    if (!high) return high;
    return std::uint64_t{*low} | (std::uint64_t{*high} << 32);
  }
  // The count is compared with what is left rather than added to at_, so a huge length can't wrap
  // round. With 10 bytes and at_ at 8, a request for 4 fails because only 2 remain, and at_ stays
  // where it was. The span points into the blob, so callers must copy what they keep.
  std::expected<std::span<const std::uint8_t>, std::string> take(std::uint64_t count) {
    if (count > blob_.size() - at_) return std::unexpected(bad("truncated"));
    auto bytes = blob_.subspan(at_, static_cast<std::size_t>(count));
    at_ += static_cast<std::size_t>(count);
    return bytes;
  }
  bool done() const { return at_ == blob_.size(); }

 private:
  std::span<const std::uint8_t> blob_;
  std::size_t at_ = 0;
};

// Declares var, or leaves the enclosing function with the error. It expands to several statements,
// so it can't be the unbraced body of an if, and each name can be used once per scope.
#define QEL_TRY(var, expr)                                         \
  auto var##_result = (expr);                                      \
  if (!var##_result) return std::unexpected(var##_result.error()); \
  auto var = *var##_result

// A zero flag stands alone and gives an empty entry; otherwise the fields follow in the order
// save_into wrote them. Nothing is returned until every check has passed.
std::expected<std::optional<OpenFile>, std::string> read_open_file(Reader& in) {
  QEL_TRY(open, in.u32());
  if (open == 0) return std::nullopt;
  OpenFile file;
  QEL_TRY(slot, in.u32());
  QEL_TRY(index, in.u32());
  QEL_TRY(size, in.u32());
  QEL_TRY(position, in.u32());
  QEL_TRY(mode, in.u32());
  // Directory indices count from 1, so 0 is refused while kDirectoryFrames itself is accepted.
  if (slot > 1 || index < 1 || index > kDirectoryFrames) return std::unexpected(bad("card file"));
  QEL_TRY(frame_length, in.u32());
  // The stored length must equal the fixed array, because the memcpy below always moves kFrameSize
  // bytes.
  if (frame_length != kFrameSize) return std::unexpected(bad("card file frame"));
  QEL_TRY(frame, in.take(kFrameSize));
  QEL_TRY(digest_length, in.u32());
  if (digest_length != file.digest.size()) return std::unexpected(bad("card file data"));
  QEL_TRY(digest, in.take(file.digest.size()));
  file.slot = slot;
  file.index = index;
  file.size = size;
  file.position = position;
  file.mode = mode;
  std::memcpy(file.frame.data(), frame.data(), kFrameSize);
  std::memcpy(file.digest.data(), digest.data(), file.digest.size());
  return file;
}

std::expected<std::optional<Search>, std::string> read_search(Reader& in) {
  QEL_TRY(running, in.u32());
  if (running == 0) return std::nullopt;
  Search search;
  QEL_TRY(slot, in.u32());
  QEL_TRY(length, in.u32());
  // The only field here whose length comes from the blob; take refuses it when it runs past the
  // end.
  QEL_TRY(pattern, in.take(length));
  QEL_TRY(next, in.u32());
  QEL_TRY(digest_length, in.u32());
  if (digest_length != search.digest.size()) return std::unexpected(bad("card search directory"));
  if (slot > 1) return std::unexpected(bad("card search"));
  QEL_TRY(digest, in.take(search.digest.size()));
  search.slot = slot;
  search.pattern.assign(pattern.begin(), pattern.end());
  search.next = next;
  std::memcpy(search.digest.data(), digest.data(), search.digest.size());
  return search;
}

std::expected<std::optional<Check>, std::string> read_check(Reader& in) {
  QEL_TRY(pending, in.u32());
  if (pending == 0) return std::nullopt;
  QEL_TRY(due, in.u64());
  QEL_TRY(port, in.u32());
  QEL_TRY(code, in.u32());
  return Check{due, port, code};
}

}  // namespace

// Appends to out and keeps what is already there. Each optional part is a flag of 0 or 1, followed
// by its fields only when it is present, so the blob's length varies. load must read in this same
// order.
void Card::save_into(std::vector<std::uint8_t>& out) const {
  put32(out, kBlobVersion);
  put32(out, started_ ? 1 : 0);
  for (const auto& file : files_) {
    put32(out, file ? 1 : 0);
    if (!file) continue;
    put32(out, file->slot);
    put32(out, file->index);
    put32(out, file->size);
    put32(out, file->position);
    put32(out, file->mode);
    put_bytes(out, file->frame);
    put_bytes(out, file->digest);
  }
  put32(out, search_ ? 1 : 0);
  if (search_) {
    put32(out, search_->slot);
    put_bytes(out, std::span(reinterpret_cast<const std::uint8_t*>(search_->pattern.data()),
                             search_->pattern.size()));
    put32(out, search_->next);
    put_bytes(out, search_->digest);
  }
  put64(out, busy_until_);
  put32(out, check_ ? 1 : 0);
  if (check_) {
    put64(out, check_->due);
    put32(out, check_->port);
    put32(out, check_->code);
  }
}

// Everything is parsed into locals and the members are assigned only at the end, so a blob that
// fails anywhere leaves the card as it was.
std::expected<void, std::string> Card::load(std::span<const std::uint8_t> blob) {
  Reader in(blob);
  QEL_TRY(version, in.u32());
  if (version != kBlobVersion) {
    return std::unexpected("bad snapshot: card device version " + std::to_string(version) +
                           ", expected " + std::to_string(kBlobVersion));
  }
  QEL_TRY(started, in.u32());
  std::array<std::optional<OpenFile>, kOpenFiles> files;
  // The blob stores no count of files: both sides go through all the entries, open or not.
  for (auto& file : files) {
    QEL_TRY(read, read_open_file(in));
    file = read;
  }
  QEL_TRY(search, read_search(in));
  QEL_TRY(busy_until, in.u64());
  QEL_TRY(check, read_check(in));
  // Leftover bytes mean that writer and reader disagree about the layout, so the blob is refused
  // even though every field could be read.
  if (!in.done()) return std::unexpected(bad("trailing card device bytes"));
  started_ = started != 0;
  files_ = files;
  search_ = std::move(search);
  busy_until_ = busy_until;
  check_ = check;
  return {};
}

#undef QEL_TRY

}  // namespace qel_core::devices::card
