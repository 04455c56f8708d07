// Stored settings documents of any bytes: opening them never fails but with a message, and a
// record they open to is written and read back as itself.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "qel_settings/service.h"

namespace {

class Stored final : public qel_settings::SettingsStore {
 public:
  explicit Stored(std::string text) : text_(std::move(text)) {}
  qel_storage::Result<std::optional<std::string>> load() const override { return text_; }
  qel_storage::Result<void> save(std::string_view) override { return {}; }

 private:
  std::string text_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using qel_settings::SettingsService;
  const std::string text(reinterpret_cast<const char*>(data), size);
  auto opened = SettingsService::open(std::make_unique<Stored>(text));
  if (!opened) {
    if (opened.error().message().empty()) __builtin_trap();
    return 0;
  }
  const qel_settings::Settings& settings = opened->settings();
  auto again =
      SettingsService::open(std::make_unique<Stored>(qel_settings::settings_file(settings)));
  if (!again || again->settings() != settings) __builtin_trap();
  return 0;
}
