// Whether game memory holds the Japanese block: the translation package's magic and the block's
// address in its header.
#include "qel_core/text/locale/installed.h"
#include "qel_core/text/locale/package.h"

namespace qel_core::locale {

bool japanese_installed(memory::GameMemory& memory) {
  const auto magic = memory.read_u32(kPackageBase);
  const auto block = memory.read_u32(kJapaneseBlock);
  return magic && *magic == kPackageMagic && block && *block != 0;
}

}  // namespace qel_core::locale
