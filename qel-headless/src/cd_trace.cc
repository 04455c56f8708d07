// The CD trace report: the sectors read in runs, the game files each run read, and whether each
// whole file still lies in RAM.
#include "qel_headless/cd_trace.h"

#include <cinttypes>

#include "qel_core/runtime/clock.h"

namespace qel_headless::cd_trace {
namespace {

// Turns the sectors a run delivered into a text report that ties disc reads to game files and to
// what RAM still holds. The report copies game RAM once, folds the sectors into runs of
// consecutive numbers, and walks each run through the disc index file by file. A file that the run
// covers whole is read back from the disc and searched for in that RAM copy. The answer therefore
// describes memory at the time of the report, not at the time of the read.
constexpr std::uint32_t kNoSector = 0xFFFFFF;
constexpr std::uint32_t kSectorBytes = 2048;

struct File {
  std::size_t slot = 0;
  qel_disc::index::Record record;
};

// An LBA of 0 rules a record out only together with a size of 0.
bool describes_file(const qel_disc::index::Record& r) {
  return r.lba != kNoSector && !(r.lba == 0 && r.size == 0);
}

// The smallest file starting at the sector (the lowest slot of equal sizes).
std::optional<File> file_at(const qel_disc::index::Index& index, std::uint32_t sector) {
  std::optional<File> best;
  for (std::size_t slot = 0; slot < index.records.size(); ++slot) {
    const auto& r = index.records[slot];
    // The size test also keeps the walk moving: a file of 0 bytes would take up 0 sectors, and the
    // walk would stay on the same sector forever.
    if (!describes_file(r) || r.size <= 0 || r.lba != sector) continue;
    // Slots are visited in ascending order, so the strict comparison leaves a tie with the lower
    // slot.
    if (!best || r.size < best->record.size) best = File{slot, r};
  }
  return best;
}

// Where the file's bytes lie in game RAM, when they still do.
std::optional<std::uint32_t> in_ram(qel_disc::source::SectorSource& disc, const File& file,
                                    std::span<const std::uint8_t> ram) {
  const auto length = static_cast<std::uint64_t>(file.record.size);
  if (length == 0 || length > ram.size()) return std::nullopt;
  // The whole file is compared byte for byte, so a copy the game has changed in a single byte
  // counts as gone.
  const auto bytes = qel_disc::read_data(disc, file.record.lba, length);
  if (!bytes) return std::nullopt;
  const auto at = find(ram, *bytes);
  if (!at) return std::nullopt;
  return qel_core::memory::kRamBase + static_cast<std::uint32_t>(*at);
}

void walk(const Run& run, const qel_disc::index::Index& index, qel_disc::source::SectorSource& disc,
          std::span<const std::uint8_t> ram, std::FILE* out) {
  // Summed in 64 bits so that a run near the top of the 32-bit range can't wrap. The end is
  // exclusive: first 1000 and count 5 give 1005.
  const std::uint64_t end = std::uint64_t{run.first} + run.count;
  std::uint64_t p = run.first;
  while (p < end) {
    const auto file = file_at(index, static_cast<std::uint32_t>(p));
    if (!file) {
      // Without a file there is no length to skip by, so the rest of the run goes unexplained.
      std::fprintf(out, "cd:   LBA %" PRIu64 "..%" PRIu64 ": no file starts here\n", p, end);
      return;
    }
    const auto size = static_cast<std::uint64_t>(file->record.size);
    // Rounds up to whole sectors: 2048 bytes take 1, 2049 take 2 and 5000 take 3, so a file of
    // 5000 bytes at 1000 puts the next lookup at 1003.
    const std::uint64_t sectors = (size + kSectorBytes - 1) / kSectorBytes;
    std::fprintf(out, "cd:   slot %zu: LBA %" PRIu64 "+%" PRIu64 ", %" PRIu64 " bytes", file->slot,
                 p, sectors, size);
    // A file that the run covers only in part is listed without a word on RAM.
    if (p + sectors <= end) {
      if (const auto address = in_ram(disc, *file, ram)) {
        std::fprintf(out, ", in RAM at 0x%08" PRIx32, *address);
      } else {
        std::fprintf(out, ", not (or no longer) in RAM");
      }
    }
    std::fprintf(out, "\n");
    p += sectors;
  }
}

}  // namespace

std::vector<Run> runs(std::span<const DeliveredSector> records) {
  std::vector<Run> out;
  for (const DeliveredSector& r : records) {
    // Only the sector right after the last one extends a run, and a repeated sector starts a new
    // one: 100, 101, 102, 102, 50 become 100+3, 102+1 and 50+1.
    if (!out.empty() && std::uint64_t{out.back().first} + out.back().count == r.sector) {
      out.back().count += 1;
      out.back().last_cycle = r.at;
      continue;
    }
    out.push_back({r.sector, 1, r.at, r.at});
  }
  return out;
}

// Knuth, Morris and Pratt: each byte of memory is looked at a bounded number of times however
// alike the bytes are, where comparing at every offset in turn is quadratic.
std::optional<std::size_t> find(std::span<const std::uint8_t> memory,
                                std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || bytes.size() > memory.size()) return std::nullopt;
  // Entry i is the length of the longest proper prefix of the bytes up to i that is also their
  // suffix: "aabaa" gives 0, 1, 0, 1, 2. After a mismatch the search falls back to that length
  // instead of moving back in memory.
  std::vector<std::size_t> border(bytes.size(), 0);
  for (std::size_t i = 1, k = 0; i < bytes.size(); ++i) {
    while (k > 0 && bytes[i] != bytes[k]) k = border[k - 1];
    if (bytes[i] == bytes[k]) ++k;
    border[i] = k;
  }
  for (std::size_t i = 0, k = 0; i < memory.size(); ++i) {
    while (k > 0 && memory[i] != bytes[k]) k = border[k - 1];
    if (memory[i] == bytes[k]) ++k;
    // Index i is the last byte of the match: 3 bytes ending at 7 start at 5. The first match wins.
    if (k == bytes.size()) return i + 1 - k;
  }
  return std::nullopt;
}

void report(std::span<const DeliveredSector> records, const qel_disc::index::Index& index,
            qel_disc::source::SectorSource& disc, qel_core::memory::GameMemory& memory,
            std::FILE* out) {
  std::vector<std::uint8_t> ram(qel_core::memory::kRamSize);
  if (!memory.read(qel_core::memory::kRamBase, ram)) {
    std::fprintf(out, "cd: game RAM unreadable\n");
    return;
  }
  const std::vector<Run> all = runs(records);
  std::fprintf(out, "cd: %zu data sectors in %zu runs\n", records.size(), all.size());
  for (const Run& run : all) {
    std::fprintf(out,
                 "cd: LBA %" PRIu32 "+%" PRIu32 " frames %" PRIu64 "..%" PRIu64 " (%" PRIu64
                 " cycles)\n",
                 run.first, run.count, run.first_cycle / qel_core::clock::kFrameCycles,
                 run.last_cycle / qel_core::clock::kFrameCycles, run.last_cycle - run.first_cycle);
    walk(run, index, disc, ram, out);
  }
}

}  // namespace qel_headless::cd_trace
