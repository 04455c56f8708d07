// The module's digest table follows the disc in the drive: each disc of the set has its own
// overlays' code, and a call into an overlay read from it must find that code's digests.
#include <algorithm>
#include <cstdio>

#include "qel_disc/identify.h"
#include "qel_game/digests.h"

namespace qel_game::digests {

namespace {

void tell(const std::string& notice) { std::fprintf(stderr, "%s\n", notice.c_str()); }

}  // namespace

// The running executable's text and file bytes are copied, so tables for later discs can be
// derived without the caller's buffers. The boot disc's table is filed under the plain identity,
// and in_drive_identity_ copies the member because the parameter has been moved from.
DiscTables::DiscTables(std::optional<std::filesystem::path> data_directory,
                       const Executable& running, std::string identity,
                       qel_disc::source::SectorSource* booted, Table table, Loaded::From from)
    : data_directory_(std::move(data_directory)),
      load_address_(running.load_address),
      text_(running.text.begin(), running.text.end()),
      file_(running.file.begin(), running.file.end()),
      identity_(std::move(identity)),
      in_drive_(booted),
      in_drive_identity_(identity_) {
  tables_.emplace(identity_, std::move(table));
  // Only a table derived from the disc counts as fresh; one that came from elsewhere leaves
  // renew() its single attempt.
  if (from == Loaded::From::kDisc) fresh_.insert(identity_);
}

void DiscTables::follow(qel_core::memory::GameMemory& memory,
                        qel_disc::source::SectorSource* in_drive) {
  // Sources are compared by pointer, and a null one keeps the last disc and its table.
  if (!in_drive || in_drive == in_drive_) return;
  // Set before identification, so a disc that fails it is reported once and not at each call.
  in_drive_ = in_drive;
  const auto identification = qel_disc::identify::identify(*in_drive);
  if (!identification) {
    tell("code digests: the disc in the drive not identified: " + identification.error().message() +
         "; the table stays");
    return;
  }
  const std::string own = qel_disc::identify::hex(identification->executable_sha256);
  // Another disc's table is derived with the running executable: it is kept under both.
  const std::string identity = own == identity_ ? own : identity_ + "-" + own;
  // With running identity A, a disc whose executable hashes to B is filed under "A-B"; going back
  // to the first disc gives plain "A" and finds the constructor's table.
  in_drive_identity_ = identity;
  Change change{identity, std::nullopt};
  auto kept = tables_.find(identity);
  if (kept == tables_.end()) {
    const Executable running{load_address_, text_, file_};
    Loaded loaded = load(data_directory_, identity, running, disc_files(*in_drive, running),
                         disc_records(*in_drive, running));
    for (const std::string& notice : loaded.notices) tell(notice);
    if (loaded.from == Loaded::From::kDisc) fresh_.insert(identity);
    kept = tables_.emplace(identity, loaded.table).first;
    change.loaded = std::move(loaded);
  }
  // Written even when the table was already kept, since memory still holds the previous disc's
  // digests. A failed write is only reported, and the change is recorded all the same.
  if (auto written = install(memory, kept->second, map_groups()); !written) {
    tell("code digests: the table of the disc in the drive not written: " + written.error());
  }
  changes_.push_back(std::move(change));
}

// Returns true only when a second derivation gave a different table and it was written to memory.
// An address that none of the checks covers costs no derivation.
bool DiscTables::renew(qel_core::memory::GameMemory& memory, std::uint32_t address,
                       std::span<const Check> checks) {
  if (!in_drive_ || fresh_.contains(in_drive_identity_)) return false;
  const bool checked =
      std::ranges::any_of(checks, [&](const Check& c) { return c.address == address; });
  if (!checked) return false;
  // Marked before deriving, so each identity is derived again at most once, whatever the outcome.
  fresh_.insert(in_drive_identity_);
  char where[16];
  std::snprintf(where, sizeof where, "0x%08x", address);
  tell("code digests: the code at " + std::string(where) +
       " matches none of the cached digests; derived again from the disc");
  const Executable running{load_address_, text_, file_};
  Loaded loaded = derive_again(data_directory_, in_drive_identity_, running,
                               disc_files(*in_drive_, running), disc_records(*in_drive_, running));
  for (const std::string& notice : loaded.notices) tell(notice);
  Table& kept = tables_[in_drive_identity_];
  // Compared before kept is overwritten; loaded is moved into the renewal only after its table has
  // been copied.
  const bool changed = loaded.table != kept;
  kept = loaded.table;
  renewals_.push_back({in_drive_identity_, std::move(loaded)});
  if (!changed) return false;
  if (auto written = install(memory, kept, map_groups()); !written) {
    tell("code digests: the table derived again not written: " + written.error());
    return false;
  }
  return true;
}

}  // namespace qel_game::digests
