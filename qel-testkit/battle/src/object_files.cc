/*
 * Builds a battle's child and extra-effect files as offset tables, some nested in others, and
 * assembles effect scripts as 16-bit words. Scripts are made by chained calls of EffectScript::op,
 * which checks argument counts against a length table, and then turned to bytes for use in those
 * files. The extra-effect builder also reports where each piece ended up.
 */
#include "qel_testkit/battle/object_files.h"

#include <stdexcept>
#include <string>

#include "qel_testkit/disc/sectors.h"
#include "qel_testkit/gear_model/gear_files.h"

namespace qel_testkit::battle {
namespace {

using qel_testkit::gear_model::offset_table;
using qel_testkit::gear_model::offset_table_entry;

// Appends at the end, so the order of calls is the layout.
void put16(FileBytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Words per command, the command word included; 0 for 99, whose event list follows its word.
constexpr std::uint8_t kLengths[118] = {0, 2, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 3,
                                        2, 2, 1, 1, 2, 1, 7, 16, 1, 10, 1, 1, 1, 1, 2, 2, 1, 5, 1,
                                        1, 2, 2,
                                        // 42 to 80
                                        1, 1, 4, 4, 2, 1, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 1, 2, 2, 1,
                                        2, 1, 4, 4, 1, 1, 4, 4, 4, 4, 1, 4, 1, 4, 4, 4, 4, 1, 4,
                                        // 81 to 117
                                        1, 5, 1, 2, 2, 2, 1, 1, 1, 1, 1, 2, 2, 2, 2, 1, 2, 5, 0, 2,
                                        4, 4, 5, 1, 1, 1, 2, 1, 1, 2, 1, 2, 2, 1, 1, 1, 2};

}  // namespace

// The count in the header is given apart from the records, so a file can claim more or fewer
// children than it holds. The table is the count, a zero, then the records' words, and becomes the
// first of three entries.
FileBytes child_file_with_count(std::int16_t count, const std::vector<ChildRecord>& records,
                                const FileBytes& scripts_or_images, const FileBytes& models) {
  FileBytes table;
  put16(table, static_cast<std::uint16_t>(count));
  put16(table, 0);
  for (const ChildRecord& r : records) {
    for (std::int16_t w : r.words) put16(table, static_cast<std::uint16_t>(w));
  }
  return offset_table({table, scripts_or_images, models});
}

// The ordinary form, whose count agrees with the records as long as there are no more than 32767.
FileBytes child_file(const std::vector<ChildRecord>& children, const FileBytes& scripts_or_images,
                     const FileBytes& models) {
  return child_file_with_count(static_cast<std::int16_t>(children.size()), children,
                               scripts_or_images, models);
}

// The file is a table of two tables. The first holds the animations, themselves a table, and then
// the scripts; the second has six entries, some left empty to keep the later ones in place. The
// returned positions all count from the start of the file.
ExtraLayout build_extra_effect_file(const ExtraEffectFile& file) {
  std::vector<FileBytes> first{offset_table(file.animations)};
  first.insert(first.end(), file.scripts.begin(), file.scripts.end());
  const std::vector<FileBytes> sounds{file.sprite_resources, file.effect_bank, FileBytes{},
                                      FileBytes{},           file.images,      FileBytes{}};
  const std::vector<FileBytes> top{offset_table(first), offset_table(sounds)};
  ExtraLayout layout;
  layout.bytes = offset_table(top);
  // Offsets are worked out from the same lists the tables were built from, so a list must not
  // change between the two uses.
  const std::uint32_t first_at = offset_table_entry(top, 0);
  const std::uint32_t sounds_at = offset_table_entry(top, 1);
  for (std::size_t k = 0; k < file.scripts.size(); ++k) {
    // Script k is entry 1 + k because the animations take entry 0. Its offset within the inner
    // table is added to where that table stands in the file.
    layout.scripts.push_back(first_at + offset_table_entry(first, 1 + k));
  }
  layout.animations = first_at + offset_table_entry(first, 0);
  layout.sprite_resources = sounds_at + offset_table_entry(sounds, 0);
  layout.bank = sounds_at + offset_table_entry(sounds, 1);
  // This entry is empty, so the position marks a place with no bytes of its own.
  layout.kept = sounds_at + offset_table_entry(sounds, 2);
  layout.images = sounds_at + offset_table_entry(sounds, 4);
  return layout;
}

// 0 means that no fixed length is known: it is returned for 99 and for any command past the
// table's end.
std::uint32_t effect_command_length(std::uint8_t command) {
  return command < sizeof(kLengths) ? kLengths[command] : 0;
}

// A command with a known length must get exactly that many words less one for itself: command 1
// has length 2 and takes one argument. With length 0 any number is accepted. The check comes
// before anything is appended, so a throw leaves the script as it was.
EffectScript& EffectScript::op(std::uint8_t command, std::uint8_t operand,
                               std::initializer_list<std::int32_t> words) {
  const std::uint32_t length = effect_command_length(command);
  if (length != 0 && words.size() + 1 != length) {
    throw std::invalid_argument("effect command " + std::to_string(command) + " takes " +
                                std::to_string(length - 1) + " argument words");
  }
  // The command is the low byte and the operand the high one: command 5 with operand 2 is 0x0205.
  // Arguments are cut to 16 bits, so -1 is stored as 0xFFFF.
  words_.push_back(static_cast<std::uint16_t>(command | operand << 8));
  for (std::int32_t w : words) words_.push_back(static_cast<std::uint16_t>(w));
  return *this;
}

// Packs two bytes into one argument word: pair(1, 2) is 0x0201, or 513. A high byte of 128 or more
// makes the result negative, but its bits are kept.
std::int16_t EffectScript::pair(std::uint8_t low, std::uint8_t high) {
  return static_cast<std::int16_t>(low | high << 8);
}

FileBytes EffectScript::bytes() const {
  FileBytes out;
  for (std::uint16_t w : words_) put16(out, w);
  return out;
}

// Set n has its models in file 2n + 1 and its scripts in file 2n + 2, counting from 1. For set 1,
// files 1 and 2 are filler, 3 the models and 4 the scripts; for set 0 there is no filler.
std::vector<FileBytes> effect_object_directory(std::uint32_t set, const FileBytes& models,
                                               const FileBytes& scripts) {
  constexpr std::uint32_t kFillerBytes = 64;
  std::vector<FileBytes> files;
  for (std::uint32_t number = 1; number <= 2 * set; ++number) {
    files.push_back(disc::pattern(kFillerBytes, kEffectObjectDirectory * 256 + number));
  }
  files.push_back(models);
  files.push_back(scripts);
  return files;
}

}  // namespace qel_testkit::battle
