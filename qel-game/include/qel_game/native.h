#pragma once

// The game program's host binding. `qel_game::native::NativeModule` owns one translated module
// instance with its `ImportBridge` and `HostCell`; `RawMemory` views its memory; `import` is the
// callback every import reaches. The folder `module/` holds the C glue compiled into each
// translated module (entries under a per-thread trap target, the 66 forwarders and `qel_forward`)
// and the trap table of our build of the translator's runtime. The import table is the game
// program's (`game/runtime/imports.def`); the host's `qel_imports/import_table.h` is generated from
// it (`tools/imports/import_table.py`), and the host answers each import by its number.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "qel_core/memory/memory.h"
#include "qel_core/runtime/module.h"
#include "qel_game/module_abi.h"

namespace qel_game::native {

using ::ImportBridge;

// The game-memory view over the module's linear memory.
using RawMemory = qel_core::memory::RawMemory;

// What the host runs before each entry of the module (a frame's run, the task, an interrupt, a
// call): state outside console RAM that game code reads must be in place before it runs.
using EntryHook = std::function<void(RawMemory& memory)>;

// What the module's imports reach on the host side.
struct HostCell {
  qel_core::module::ImportHandler* handler = nullptr;
  std::uint8_t* memory_base = nullptr;
  std::uint64_t memory_size = 0;
  EntryHook before_entry;
};

// The import names in index order (the byte-wise order of the names).
extern const std::array<std::string_view, QEL_IMPORT_COUNT> kImportNames;

// The host callback stored in the bridge: answers one import through the cell's handler.
std::uint32_t import(void* host, std::uint32_t index, const std::uint32_t* args,
                     std::uint32_t count, std::uint32_t* result);

// The game program linked into this program, as one module instance.
class NativeModule {
 public:
  static NativeModule create();

  NativeModule(NativeModule&& other) noexcept;
  NativeModule& operator=(NativeModule&&) noexcept;
  ~NativeModule();

  std::string content_id() const;
  qel_core::module::AsyncState async_state() const;
  void stop_unwind();
  void start_rewind(std::uint32_t unwind_area);
  std::uint32_t stack_pointer() const;
  void set_stack_pointer(std::uint32_t value);
  qel_core::module::RunResult run(std::uint32_t start_kind, std::uint32_t argument);
  std::vector<std::uint32_t> globals() const;
  qel_core::module::RunResult run_task();
  qel_core::module::RunResult interrupt(std::uint32_t kind, std::uint32_t argument);
  qel_core::module::RunResult call(std::uint32_t code_address);

  static qel_core::module::Trap trap(std::uint32_t code);

  // Puts a save state's globals back (the bridge's unwind area).
  void restore_globals(std::span<const std::uint32_t> globals);
  void set_handler(qel_core::module::ImportHandler* handler) { cell_->handler = handler; }
  void set_entry_hook(EntryHook hook) { cell_->before_entry = std::move(hook); }
  RawMemory memory() const { return RawMemory(cell_->memory_base, cell_->memory_size); }
  std::uint32_t unwind_area() const { return bridge_->unwind_area; }
  void set_resume_result(std::uint32_t value) { bridge_->resume_result = value; }
  ImportBridge& bridge() { return *bridge_; }
  const ImportBridge& bridge() const { return *bridge_; }
  void* instance() const { return instance_; }

 private:
  NativeModule() = default;
  void enter();

  std::unique_ptr<ImportBridge> bridge_;
  std::unique_ptr<HostCell> cell_;
  void* instance_ = nullptr;
};

static_assert(qel_core::module::GameModule<NativeModule>);

}  // namespace qel_game::native
