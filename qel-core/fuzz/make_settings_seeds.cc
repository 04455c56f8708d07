// Writes seed documents for the settings fuzzer into a folder: the defaults' settings.json and
// records with members away from their defaults, as the service stores them.
#include <filesystem>
#include <fstream>

#include "qel_settings/settings.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);
  using qel_settings::Settings;
  Settings changed = Settings::defaults();
  changed.master_volume = 0;
  changed.fast_forward_rate = qel_core::time::FastForwardRate::fixed(3);
  changed.run_by_default = true;
  changed.rewind_history_seconds = 120;
  changed.language = qel_core::locale::Language::Japanese;
  const struct {
    const char* name;
    Settings settings;
  } seeds[] = {{"defaults.json", Settings::defaults()}, {"changed.json", changed}};
  for (const auto& seed : seeds) {
    std::ofstream(out / seed.name) << qel_settings::settings_file(seed.settings);
  }
  return 0;
}
