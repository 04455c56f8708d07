// The world map run's disc with the menu set for a visit to the in-game menu: the set's
// directories 16 to 18 (its saved game with the map's fields written over it), the menu disc's
// font, system text and text palettes, and the main menu's screen program (packed) and
// resources as files 37 and 38 of the map's directory.
#pragma once

#include <memory>

#include "tests/menu/main/menu_main_disc.h"
#include "worldmap_run.h"

namespace worldmap_run {

constexpr u32 kMenuProgramFile = 37, kMenuResourceFile = 38;

inline RunOptions with_menu(std::shared_ptr<const qel_testkit::menu::MenuSet> set,
                            RunOptions options = {}) {
  options.disc = [set](const RunOptions& o, boot_disc::DiscExtras& extras,
                       std::vector<Bytes>& map_files) {
    boot_disc::DiscExtras menu = menu_main_disc::disc_extras(*set);
    for (auto& [index, files] : menu.directories) {
      if (index == qel_testkit::menu::kMenuDirectory) {
        files[qel_testkit::menu::kNewGameFile - 1] = game_data(o, &set->game_data_file);
      }
    }
    extras.directories = std::move(menu.directories);
    extras.padded = std::move(menu.padded);
    menu_main_disc::put_text(extras);
    map_files.resize(std::max<std::size_t>(map_files.size(), kMenuResourceFile));
    map_files[kMenuProgramFile - 1] = qel_testkit::lzss::pack(set->screen_programs[0]);
    map_files[kMenuResourceFile - 1] = set->resource_file;
  };
  return options;
}

}  // namespace worldmap_run
