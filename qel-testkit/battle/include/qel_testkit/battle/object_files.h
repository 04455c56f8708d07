#pragma once

// The battle objects' files as the object code reads them, laid out by tests. Model and script
// files are the gear model kit's writers (the same formats); here: the child file, the extra
// effect file of directory 42, and an effect-script assembler that knows the length of every
// command from 1 to 41 and refuses a command given the wrong number of words.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace qel_testkit::battle {

using FileBytes = std::vector<std::uint8_t>;

// A child record: the four words the object code copies into the child.
struct ChildRecord {
  std::array<std::int16_t, 4> words{};
};
// Entry 1 the child table (s16 count, 2 bytes, then the records); entry 2 the children's script
// file or, without children, an image list; entry 3 the children's model file (empty without
// children).
FileBytes child_file(const std::vector<ChildRecord>& children, const FileBytes& scripts_or_images,
                     const FileBytes& models);
// A child table whose count is given apart from the records (a hostile count, say).
FileBytes child_file_with_count(std::int16_t count, const std::vector<ChildRecord>& records,
                                const FileBytes& scripts_or_images, const FileBytes& models);

// The extra effect file: entry 1 a table of the animation list and scripts 80 on; entry 2 the
// sound table: 1 sprite resources, 2 an effect bank, 3 the end of what set-up keeps, 5 an image
// list, 6 its end. An empty part leaves its entry equal to the next.
struct ExtraEffectFile {
  std::vector<FileBytes> animations;
  std::vector<FileBytes> scripts;  // scripts 80, 81, ...
  FileBytes sprite_resources;
  FileBytes effect_bank;
  FileBytes images;
};
struct ExtraLayout {
  FileBytes bytes;
  std::uint32_t kept = 0;  // the sound table's entry 3, from the file's start
  std::vector<std::uint32_t> scripts;
  std::uint32_t bank = 0, images = 0, sprite_resources = 0, animations = 0;
};
ExtraLayout build_extra_effect_file(const ExtraEffectFile& file);

// Directory 40 of the effect-object files that sprite scripts load: set n is file 2n + 1, the
// model file, and file 2n + 2, the script file; the files before them are fillers.
inline constexpr std::uint32_t kEffectObjectDirectory = 40;  // (40, 0)
std::vector<FileBytes> effect_object_directory(std::uint32_t set, const FileBytes& models,
                                               const FileBytes& scripts);

// Words of commands 1 to 117 (the command word included); 0 for 99 and the others.
std::uint32_t effect_command_length(std::uint8_t command);

// An effect script: each command word (number in the low byte, operand in the high byte) and
// its argument words; every command but 99 must come with exactly its argument count.
class EffectScript {
 public:
  EffectScript& op(std::uint8_t command, std::uint8_t operand = 0,
                   std::initializer_list<std::int32_t> words = {});
  // A word from two bytes (low, high).
  static std::int16_t pair(std::uint8_t low, std::uint8_t high);
  // The byte offset the next command will take.
  std::uint32_t here() const { return static_cast<std::uint32_t>(2 * words_.size()); }
  FileBytes bytes() const;

 private:
  std::vector<std::uint16_t> words_;
};

}  // namespace qel_testkit::battle
