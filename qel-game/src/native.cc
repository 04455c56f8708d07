// The game program's host binding: the translated module's instance, its memory and the callback
// every import reaches.
#include "qel_game/native.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace qel_game::native {

using qel_core::module::AsyncState;
using qel_core::module::ImportStatus;
using qel_core::module::RunResult;
using qel_core::module::Trap;

// The import callback casts a plain index to this enum and looks it up in kTable, so the C header
// and the C++ table must number the imports alike; a mismatch stops the build here.
static_assert(qel_imports::kCount == QEL_IMPORT_COUNT);
static_assert(qel_imports::Import::yield == qel_imports::Import{QEL_IMPORT_YIELD});
static_assert(qel_imports::Import::restart == qel_imports::Import{QEL_IMPORT_RESTART});
static_assert(qel_imports::Import::task_switch == qel_imports::Import{QEL_IMPORT_TASK_SWITCH});

const std::array<std::string_view, QEL_IMPORT_COUNT> kImportNames = [] {
  std::array<std::string_view, QEL_IMPORT_COUNT> names;
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = qel_imports::kTable[i].name;
  return names;
}();

std::uint32_t import(void* host, std::uint32_t index, const std::uint32_t* args,
                     std::uint32_t count, std::uint32_t* result) {
  auto* cell = static_cast<HostCell*>(host);
  // Without a handler the program traps on its first import instead of running on with an unset
  // result.
  if (!cell->handler) {
    return QEL_IMPORT_TRAP;
  }
  if (index >= kImportNames.size()) {
    // Forwarders pass constants; anything else means the module and host disagree.
    std::fprintf(stderr, "import index %u outside the import table\n", index);
    std::abort();
  }
  // Built anew for each call from the cell, which create filled in once the instance had its
  // memory.
  RawMemory memory(cell->memory_base, cell->memory_size);
  const qel_core::module::ImportCall call{
      qel_imports::kTable[index].name, {args, count}, static_cast<qel_imports::Import>(index)};
  const auto answer = cell->handler->import(call, memory);
  // Other answers leave *result untouched and speak through the status alone.
  if (answer.status == ImportStatus::Done) {
    *result = answer.value;
  }
  return static_cast<std::uint32_t>(answer.status);
}

// The order matters: the bridge holds the cell's address, the instance is made from the bridge,
// and the memory's base and size can be asked for only once the instance exists. Cell and bridge
// live on the heap so that their addresses stay the same when the module is moved.
NativeModule NativeModule::create() {
  NativeModule module;
  module.cell_ = std::make_unique<HostCell>();
  module.bridge_ =
      std::make_unique<ImportBridge>(ImportBridge{module.cell_.get(), &import, nullptr, 0, 0});
  module.instance_ = qel_game_new(module.bridge_.get());
  module.cell_->memory_base = qel_game_memory(module.instance_, &module.cell_->memory_size);
  return module;
}

// The moved-from module must not free the instance it handed over.
NativeModule::NativeModule(NativeModule&& other) noexcept
    : bridge_(std::move(other.bridge_)),
      cell_(std::move(other.cell_)),
      instance_(std::exchange(other.instance_, nullptr)) {}

NativeModule& NativeModule::operator=(NativeModule&& other) noexcept {
  if (this != &other) {
    // The old instance is freed while its own bridge and cell are still there, as in the
    // destructor.
    qel_game_free(instance_);
    bridge_ = std::move(other.bridge_);
    cell_ = std::move(other.cell_);
    instance_ = std::exchange(other.instance_, nullptr);
  }
  return *this;
}

NativeModule::~NativeModule() {
  // The instance goes first: the bridge and cell outlive it.
  qel_game_free(instance_);
}

std::string NativeModule::content_id() const { return qel_game_content_id(); }

AsyncState NativeModule::async_state() const {
  return qel_core::module::async_state_from_raw(qel_game_async_state(instance_));
}

void NativeModule::stop_unwind() { qel_game_stop_unwind(instance_); }

void NativeModule::start_rewind(std::uint32_t unwind_area) {
  qel_game_start_rewind(instance_, unwind_area);
}

std::uint32_t NativeModule::stack_pointer() const { return *qel_game_stack_pointer(instance_); }

void NativeModule::set_stack_pointer(std::uint32_t value) {
  *qel_game_stack_pointer(instance_) = value;
}

Trap NativeModule::trap(std::uint32_t code) {
  // The descriptions are our own ASCII table, so they are valid text as they stand.
  return Trap::module(qel_game_trap_description(code));
}

// Code 0 is an ordinary return; any other is turned into a trap with its description.
static RunResult result_of(std::uint32_t code) {
  if (code == 0) {
    return {};
  }
  return std::unexpected(NativeModule::trap(code));
}

// run, run_task, interrupt and call pass through here first, so a before_entry hook gets at the
// memory before the program runs. Without a hook it does nothing.
void NativeModule::enter() {
  if (!cell_->before_entry) return;
  RawMemory memory(cell_->memory_base, cell_->memory_size);
  cell_->before_entry(memory);
}

RunResult NativeModule::run(std::uint32_t start_kind, std::uint32_t argument) {
  enter();
  return result_of(qel_game_run(instance_, start_kind, argument));
}

RunResult NativeModule::run_task() {
  enter();
  return result_of(qel_game_run_task(instance_));
}

RunResult NativeModule::interrupt(std::uint32_t kind, std::uint32_t argument) {
  enter();
  return result_of(qel_game_interrupt(instance_, kind, argument));
}

RunResult NativeModule::call(std::uint32_t code_address) {
  enter();
  return result_of(qel_game_call(instance_, code_address));
}

// The saved state is one word, the bridge's unwind_area, read back by position in restore_globals;
// the two must change together.
std::vector<std::uint32_t> NativeModule::globals() const { return {bridge_->unwind_area}; }

void NativeModule::restore_globals(std::span<const std::uint32_t> globals) {
  // An empty list leaves unwind_area as it was.
  if (!globals.empty()) {
    bridge_->unwind_area = globals[0];
  }
}

}  // namespace qel_game::native
