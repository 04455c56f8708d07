// A language's JSON form: its name as a string.
#include "qel_core/text/locale/language_json.h"

namespace qel_core::locale {

json::Value language_json(Language language) { return std::string(name_of(language)); }

json::Result<Language> read_language(json::Node node) {
  const auto k = json::read_choice(node, kLanguageNames);
  if (!k) return std::unexpected(k.error());
  return static_cast<Language>(*k);
}

}  // namespace qel_core::locale
