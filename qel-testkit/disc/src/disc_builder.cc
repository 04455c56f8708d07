#include "qel_testkit/disc/disc_builder.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>

namespace qel_testkit::disc {
namespace {

constexpr std::uint32_t kBlock = 2048;

void le16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void be16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v >> 8);
  p[1] = static_cast<std::uint8_t>(v);
}
void le32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void be32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
void both16(std::uint8_t* p, std::uint16_t v) {
  le16(p, v);
  be16(p + 2, v);
}
void both32(std::uint8_t* p, std::uint32_t v) {
  le32(p, v);
  be32(p + 4, v);
}

std::uint32_t blocks(std::size_t bytes) {
  return static_cast<std::uint32_t>((bytes + kBlock - 1) / kBlock);
}

struct Node {
  std::string name;  // as recorded: "NAME.EXT;1" for files
  bool directory = false;
  const Bytes* data = nullptr;
  std::uint32_t lba = 0;
  std::uint32_t size = 0;
  Node* parent = nullptr;
  std::uint16_t number = 0;  // path table number of a directory
  std::vector<std::unique_ptr<Node>> children;
};

std::size_t record_length(std::size_t name_length) {
  const std::size_t length = 33 + name_length;
  return length + (length % 2);
}

void put_record(std::uint8_t* p, const Node& node, std::string_view name) {
  const std::size_t length = record_length(name.size());
  std::memset(p, 0, length);
  p[0] = static_cast<std::uint8_t>(length);
  both32(p + 2, node.lba);
  both32(p + 10, node.size);
  const std::uint8_t date[7] = {126, 12, 18, 12, 0, 0, 0};
  std::memcpy(p + 18, date, 7);
  p[25] = node.directory ? 2 : 0;
  both16(p + 28, 1);
  p[32] = static_cast<std::uint8_t>(name.size());
  std::memcpy(p + 33, name.data(), name.size());
}

// A directory's records: ".", "..", then its children by name; none crosses a block.
Bytes directory_data(const Node& dir) {
  std::vector<std::pair<const Node*, std::string>> records = {
      {&dir, std::string(1, '\0')}, {dir.parent ? dir.parent : &dir, std::string(1, '\1')}};
  for (const auto& child : dir.children) records.emplace_back(child.get(), child->name);
  Bytes out;
  std::size_t offset = 0;
  for (const auto& [node, name] : records) {
    const std::size_t length = record_length(name.size());
    if (offset / kBlock != (offset + length - 1) / kBlock) offset = (offset / kBlock + 1) * kBlock;
    out.resize(offset + length);
    put_record(out.data() + offset, *node, name);
    offset += length;
  }
  out.resize(std::max<std::size_t>(blocks(out.size()) * kBlock, kBlock));
  return out;
}

std::size_t directory_size(const Node& dir) { return directory_data(dir).size(); }

Node* child_dir(Node& parent, const std::string& name) {
  for (auto& c : parent.children) {
    if (c->directory && c->name == name) return c.get();
  }
  auto node = std::make_unique<Node>();
  node->name = name;
  node->directory = true;
  node->parent = &parent;
  parent.children.push_back(std::move(node));
  return parent.children.back().get();
}

std::vector<Node*> directories_breadth_first(Node& root) {
  std::vector<Node*> out = {&root};
  for (std::size_t i = 0; i < out.size(); ++i) {
    for (auto& c : out[i]->children) {
      if (c->directory) out.push_back(c.get());
    }
  }
  return out;
}

void sort_tree(Node& dir) {
  std::sort(dir.children.begin(), dir.children.end(),
            [](const auto& a, const auto& b) { return a->name < b->name; });
  for (auto& c : dir.children) {
    if (c->directory) sort_tree(*c);
  }
}

Bytes path_table(const std::vector<Node*>& dirs, bool big_endian) {
  Bytes out;
  for (const Node* d : dirs) {
    const std::string name = d->parent ? d->name : std::string(1, '\0');
    const std::size_t at = out.size();
    out.resize(at + 8 + name.size() + name.size() % 2);
    out[at] = static_cast<std::uint8_t>(name.size());
    const std::uint16_t parent = d->parent ? d->parent->number : 1;
    if (big_endian) {
      be32(&out[at + 2], d->lba);
      be16(&out[at + 6], parent);
    } else {
      le32(&out[at + 2], d->lba);
      le16(&out[at + 6], parent);
    }
    std::memcpy(&out[at + 8], name.data(), name.size());
  }
  return out;
}

void fill_text(std::uint8_t* p, std::size_t size, std::string_view text) {
  std::memset(p, ' ', size);
  std::memcpy(p, text.data(), std::min(size, text.size()));
}

Bytes primary_descriptor(const Node& root, std::uint32_t volume_sectors, std::size_t table_size,
                         std::string_view volume_id) {
  Bytes d(kBlock, 0);
  d[0] = 1;
  std::memcpy(&d[1], "CD001", 5);
  d[6] = 1;
  fill_text(&d[8], 32, "PLAYSTATION");
  fill_text(&d[40], 32, volume_id);
  both32(&d[80], volume_sectors);
  both16(&d[120], 1);
  both16(&d[124], 1);
  both16(&d[128], kBlock);
  both32(&d[132], static_cast<std::uint32_t>(table_size));
  le32(&d[140], 18);
  be32(&d[148], 19);
  put_record(&d[156], root, std::string_view("\0", 1));
  fill_text(&d[190], 623, "");
  for (std::size_t at : {813u, 830u, 847u, 864u}) {
    std::memset(&d[at], '0', 16);
    d[at + 16] = 0;
  }
  d[881] = 1;
  return d;
}

// Form 1 sectors for data; the last sector marks the end of the record and the file.
std::vector<RawSector> data_sectors(std::uint32_t lba, std::span<const std::uint8_t> data) {
  const std::uint32_t count = std::max<std::uint32_t>(blocks(data.size()), 1);
  std::vector<RawSector> out;
  for (std::uint32_t i = 0; i < count; ++i) {
    const bool last = i + 1 == count;
    const Subheader h{
        .submode = static_cast<std::uint8_t>(
            submode::kData | (last ? submode::kEndOfRecord | submode::kEndOfFile : 0))};
    const std::size_t from = std::size_t{i} * kBlock;
    const auto piece = from < data.size()
                           ? data.subspan(from, std::min<std::size_t>(kBlock, data.size() - from))
                           : std::span<const std::uint8_t>();
    out.push_back(form1_sector(lba + i, h, piece));
  }
  return out;
}

class Image {
 public:
  void put(std::uint32_t lba, const RawSector& s) {
    if (sectors_.size() <= lba) sectors_.resize(lba + 1, std::nullopt);
    sectors_[lba] = s;
  }
  void put_data(std::uint32_t lba, std::span<const std::uint8_t> data) {
    const auto sectors = data_sectors(lba, data);
    for (std::size_t i = 0; i < sectors.size(); ++i)
      put(lba + static_cast<std::uint32_t>(i), sectors[i]);
  }
  Bytes flatten(std::uint32_t min_sectors) const {
    const std::size_t count = std::max<std::size_t>(sectors_.size(), min_sectors);
    Bytes out(count * kSectorSize);
    for (std::size_t lba = 0; lba < count; ++lba) {
      const RawSector s = lba < sectors_.size() && sectors_[lba]
                              ? *sectors_[lba]
                              : form1_sector(static_cast<std::uint32_t>(lba), Subheader{}, {});
      std::memcpy(out.data() + lba * kSectorSize, s.data(), kSectorSize);
    }
    return out;
  }

 private:
  std::vector<std::optional<RawSector>> sectors_;
};

struct Allocator {
  std::set<std::uint32_t> taken;
  std::uint32_t next = 20;
  std::uint32_t take(std::uint32_t count) {
    for (;;) {
      bool clear = true;
      for (std::uint32_t i = 0; i < count && clear; ++i) clear = !taken.contains(next + i);
      if (clear) break;
      ++next;
    }
    const std::uint32_t at = next;
    for (std::uint32_t i = 0; i < count; ++i) taken.insert(at + i);
    next += count;
    return at;
  }
  void reserve(std::uint32_t lba, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) taken.insert(lba + i);
  }
};

std::string recorded_name(const std::string& name) {
  return name.find(';') == std::string::npos ? name + ";1" : name;
}

}  // namespace

Bytes ps_x_exe(std::span<const std::uint8_t> text, std::uint32_t text_address,
               std::uint32_t entry) {
  const std::size_t text_size = (text.size() + 2047) / 2048 * 2048;
  Bytes exe(2048 + text_size, 0);
  std::memcpy(exe.data(), "PS-X EXE", 8);
  le32(&exe[0x10], entry);
  le32(&exe[0x18], text_address);
  le32(&exe[0x1C], static_cast<std::uint32_t>(text_size));
  le32(&exe[0x30], 0x801FFFF0);
  const char marker[] = "Sony Computer Entertainment Inc. for North America area";
  std::memcpy(&exe[0x4C], marker, sizeof marker - 1);
  // An empty text may hold no pointer, which memcpy must not be given even for no bytes.
  if (!text.empty()) std::memcpy(&exe[2048], text.data(), text.size());
  return exe;
}

namespace {

// One XA ADPCM audio sector: 18 sound groups of 128 bytes, 16 header bytes (filter and shift)
// and 112 of samples each.
RawSector xa_sector(std::uint32_t lba, std::uint8_t file, std::uint8_t channel, std::uint8_t coding,
                    bool last) {
  const Subheader h{file, channel,
                    static_cast<std::uint8_t>(submode::kRealTime | submode::kForm2 |
                                              submode::kAudio | (last ? submode::kEndOfFile : 0)),
                    coding};
  Bytes data = pattern(kForm2Data, lba);
  for (std::size_t g = 0; g < 18; ++g) {
    for (std::size_t b = 0; b < 16; ++b)
      data[g * 128 + b] = static_cast<std::uint8_t>((b % 4) << 4 | 0x08);
  }
  std::fill(data.begin() + 18 * 128, data.end(), 0);
  return form2_sector(lba, h, data);
}

}  // namespace

DiscBuilder& DiscBuilder::file(std::string path, Bytes data, std::uint32_t lba) {
  files_.push_back({std::move(path), std::move(data), lba});
  return *this;
}

DiscBuilder& DiscBuilder::system_cnf(std::string text) {
  return file("SYSTEM.CNF", Bytes(text.begin(), text.end()));
}

DiscBuilder& DiscBuilder::boot(std::string name, Bytes executable) {
  system_cnf("BOOT = cdrom:\\" + name + ";1\r\nTCB = 4\r\nEVENT = 10\r\nSTACK = 801FFFF0\r\n");
  return file(std::move(name), std::move(executable));
}

DiscBuilder& DiscBuilder::data(std::uint32_t lba, std::span<const std::uint8_t> bytes) {
  const auto sectors = data_sectors(lba, bytes);
  for (std::size_t i = 0; i < sectors.size(); ++i)
    raw_[lba + static_cast<std::uint32_t>(i)] = sectors[i];
  return *this;
}

DiscBuilder& DiscBuilder::sector(std::uint32_t lba, const RawSector& raw) {
  raw_[lba] = raw;
  return *this;
}

DiscBuilder& DiscBuilder::overwrite(std::uint32_t lba, const RawSector& raw) {
  overwrites_[lba] = raw;
  return *this;
}

DiscBuilder& DiscBuilder::form2_run(std::uint32_t lba, std::uint32_t count, Subheader subheader,
                                    std::uint32_t seed) {
  for (std::uint32_t i = 0; i < count; ++i) {
    raw_[lba + i] = form2_sector(lba + i, subheader, pattern(kForm2Data, seed + i));
  }
  return *this;
}

DiscBuilder& DiscBuilder::xa_audio(std::uint32_t lba, std::uint32_t count, std::uint8_t file,
                                   std::uint8_t channel, std::uint8_t coding) {
  for (std::uint32_t i = 0; i < count; ++i) {
    raw_[lba + i] = xa_sector(lba + i, file, channel, coding, i + 1 == count);
  }
  return *this;
}

DiscBuilder& DiscBuilder::movie(std::uint32_t lba, const std::vector<Bytes>& frames,
                                std::uint16_t width, std::uint16_t height, std::uint8_t file,
                                std::uint8_t channel, std::uint32_t xa_every,
                                std::uint32_t slots_per_frame, std::uint32_t second_number) {
  const auto audio_at = [&](std::uint32_t at) {
    return xa_every != 0 && (at - lba) % xa_every == xa_every - 1;
  };
  std::uint32_t at = lba;
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const Bytes& frame = frames[f];
    std::uint16_t count = static_cast<std::uint16_t>(
        std::max<std::size_t>((frame.size() + kMoviePayload - 1) / kMoviePayload, 1));
    if (slots_per_frame != 0) {
      const std::uint32_t first = lba + slots_per_frame * static_cast<std::uint32_t>(f);
      std::uint16_t own = 0;
      for (std::uint32_t k = 0; k < slots_per_frame; ++k) own += audio_at(first + k) ? 0 : 1;
      if (std::size_t{own} * kMoviePayload < frame.size()) {
        throw std::length_error("a movie frame is larger than its sectors hold");
      }
      count = own;
    }
    for (std::uint16_t s = 0; s < count; ++s) {
      while (audio_at(at)) {
        raw_[at] = xa_sector(at, file, kMovieXaChannel, 0x01, false);
        ++at;
      }
      Bytes data(kForm1Data, 0);
      le16(&data[0], 0x0160);
      le16(&data[2], 0x8001);
      le16(&data[4], s);
      le16(&data[6], count);
      const std::uint32_t number = f == 0 || second_number == 0
                                       ? static_cast<std::uint32_t>(f + 1)
                                       : second_number + static_cast<std::uint32_t>(f) - 1;
      le32(&data[8], number);
      le32(&data[12], static_cast<std::uint32_t>(frame.size()));
      le16(&data[16], width);
      le16(&data[18], height);
      const std::size_t from = std::size_t{s} * kMoviePayload;
      if (from < frame.size()) {
        std::memcpy(&data[kMovieHeader], frame.data() + from,
                    std::min(kMoviePayload, frame.size() - from));
      }
      const Subheader h{file, channel,
                        static_cast<std::uint8_t>(submode::kRealTime | submode::kData), 0};
      raw_[at] = form1_sector(at, h, data);
      ++at;
    }
  }
  // The window of the last frame ends with its audio.
  while (slots_per_frame != 0 && at < lba + slots_per_frame * frames.size() && audio_at(at)) {
    raw_[at] = xa_sector(at, file, kMovieXaChannel, 0x01, false);
    ++at;
  }
  return *this;
}

DiscBuilder& DiscBuilder::min_sectors(std::uint32_t count) {
  min_sectors_ = count;
  return *this;
}

DiscBuilder& DiscBuilder::volume_id(std::string id) {
  volume_id_ = std::move(id);
  return *this;
}

namespace {

struct Layout {
  std::unique_ptr<Node> root;
  std::vector<Node*> dirs;
  std::map<std::string, Node*> by_path;
};

}  // namespace

static Layout lay_out(const auto& files, const std::map<std::uint32_t, RawSector>& raw) {
  Layout layout;
  layout.root = std::make_unique<Node>();
  layout.root->directory = true;
  for (const auto& f : files) {
    Node* dir = layout.root.get();
    std::string rest = f.path;
    for (std::size_t slash; (slash = rest.find('/')) != std::string::npos;) {
      dir = child_dir(*dir, rest.substr(0, slash));
      rest = rest.substr(slash + 1);
    }
    auto node = std::make_unique<Node>();
    node->name = recorded_name(rest);
    node->data = &f.data;
    node->size = static_cast<std::uint32_t>(f.data.size());
    node->lba = f.lba;
    node->parent = dir;
    layout.by_path[f.path] = node.get();
    dir->children.push_back(std::move(node));
  }
  sort_tree(*layout.root);
  layout.dirs = directories_breadth_first(*layout.root);
  for (std::size_t i = 0; i < layout.dirs.size(); ++i) {
    layout.dirs[i]->number = static_cast<std::uint16_t>(i + 1);
  }

  Allocator alloc;
  for (const auto& [lba, sector] : raw) alloc.reserve(lba, 1);
  for (const auto& [path, node] : layout.by_path) {
    if (node->lba != 0) alloc.reserve(node->lba, std::max<std::uint32_t>(blocks(node->size), 1));
  }
  for (Node* d : layout.dirs) {
    d->size = static_cast<std::uint32_t>(directory_size(*d));
    d->lba = alloc.take(blocks(d->size));
  }
  for (const auto& f : files) {
    Node* node = layout.by_path[f.path];
    if (node->lba == 0) node->lba = alloc.take(std::max<std::uint32_t>(blocks(node->size), 1));
  }
  return layout;
}

std::uint32_t DiscBuilder::lba_of(const std::string& path) const {
  const Layout layout = lay_out(files_, raw_);
  const auto it = layout.by_path.find(path);
  return it == layout.by_path.end() ? 0 : it->second->lba;
}

Bytes DiscBuilder::build() const {
  const Layout layout = lay_out(files_, raw_);
  Image image;
  std::uint32_t end = 20;
  for (const Node* d : layout.dirs) end = std::max(end, d->lba + blocks(d->size));
  for (const auto& [path, node] : layout.by_path) {
    end = std::max(end, node->lba + std::max<std::uint32_t>(blocks(node->size), 1));
  }
  if (!raw_.empty()) end = std::max(end, raw_.rbegin()->first + 1);
  if (!overwrites_.empty()) end = std::max(end, overwrites_.rbegin()->first + 1);
  const std::uint32_t volume = std::max(end, min_sectors_);

  const Bytes little = path_table(layout.dirs, false);
  const Bytes big = path_table(layout.dirs, true);
  image.put_data(16, primary_descriptor(*layout.root, volume, little.size(), volume_id_));
  Bytes terminator(kBlock, 0);
  terminator[0] = 255;
  std::memcpy(&terminator[1], "CD001", 5);
  terminator[6] = 1;
  image.put_data(17, terminator);
  image.put_data(18, little);
  image.put_data(19, big);
  for (const Node* d : layout.dirs) image.put_data(d->lba, directory_data(*d));
  for (const auto& [path, node] : layout.by_path) image.put_data(node->lba, *node->data);
  for (const auto& [lba, sector] : raw_) image.put(lba, sector);
  for (const auto& [lba, sector] : overwrites_) image.put(lba, sector);
  return image.flatten(volume);
}

}  // namespace qel_testkit::disc
