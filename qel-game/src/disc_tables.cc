// The module's digest table follows the disc in the drive: each disc of the set has its own
// overlays' code, and a call into an overlay read from it must find that code's digests.
#include <cstdio>

#include "qel_disc/identify.h"
#include "qel_game/digests.h"

namespace qel_game::digests {

namespace {

void tell(const std::string& notice) { std::fprintf(stderr, "%s\n", notice.c_str()); }

}  // namespace

DiscTables::DiscTables(std::optional<std::filesystem::path> data_directory,
                       const Executable& running, std::string identity,
                       const qel_disc::source::SectorSource* booted, Table table)
    : data_directory_(std::move(data_directory)),
      load_address_(running.load_address),
      text_(running.text.begin(), running.text.end()),
      file_(running.file.begin(), running.file.end()),
      identity_(std::move(identity)),
      in_drive_(booted) {
  tables_.emplace(identity_, std::move(table));
}

void DiscTables::follow(qel_core::memory::GameMemory& memory,
                        qel_disc::source::SectorSource* in_drive) {
  if (!in_drive || in_drive == in_drive_) return;
  in_drive_ = in_drive;
  const auto identification = qel_disc::identify::identify(*in_drive);
  if (!identification) {
    tell("code digests: the disc in the drive not identified: " +
         identification.error().message() + "; the table stays");
    return;
  }
  const std::string own = qel_disc::identify::hex(identification->executable_sha256);
  // Another disc's table is derived with the running executable: it is kept under both.
  const std::string identity = own == identity_ ? own : identity_ + "-" + own;
  Change change{identity, std::nullopt};
  auto kept = tables_.find(identity);
  if (kept == tables_.end()) {
    const Executable running{load_address_, text_, file_};
    Loaded loaded = load(data_directory_, identity, running, disc_files(*in_drive, running),
                         disc_records(*in_drive, running));
    for (const std::string& notice : loaded.notices) tell(notice);
    kept = tables_.emplace(identity, loaded.table).first;
    change.loaded = std::move(loaded);
  }
  if (auto written = install(memory, kept->second, map_groups()); !written) {
    tell("code digests: the table of the disc in the drive not written: " + written.error());
  }
  changes_.push_back(std::move(change));
}

}  // namespace qel_game::digests
