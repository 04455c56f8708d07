#pragma once

// Open and save file dialogs with SDL3's callback contract: the callback runs once, on another
// thread, with the chosen paths, an empty list when the player cancelled, or the error's text.
// On the desktop the door runs zenity; tests put a scripted program in its place.

#include <expected>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace qel_host::sdl {

struct DialogFilter {
  std::string name;     // "Save states"
  std::string pattern;  // "qelstate;bin": extensions separated by semicolons
};

using DialogPaths = std::expected<std::vector<std::string>, std::string>;
using DialogCallback = std::function<void(DialogPaths)>;

class FileDialogs {
 public:
  // `program` is looked up on PATH.
  explicit FileDialogs(std::string program = "zenity") : program_(std::move(program)) {}
  void show_open(DialogCallback done, std::vector<DialogFilter> filters,
                 std::string default_location) const;
  void show_save(DialogCallback done, std::vector<DialogFilter> filters,
                 std::string default_location) const;

 private:
  void show(bool save, DialogCallback done, std::vector<DialogFilter> filters,
            std::string default_location) const;
  std::string program_;
};

}  // namespace qel_host::sdl
