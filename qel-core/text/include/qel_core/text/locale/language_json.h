#pragma once

// The JSON form of a language: the value's name as a string.

#include "qel_core/json/json.h"
#include "qel_core/text/locale/language.h"

namespace qel_core::locale {

json::Value language_json(Language language);
// The name, or an object whose only key is the name and whose value is null.
json::Result<Language> read_language(json::Node node);

}  // namespace qel_core::locale
