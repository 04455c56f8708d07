// The settings panel in the desktop view: its window drawn on the CPU and uploaded for the view to
// compose, the view's input and clipboard carried over, and the host's status shown.
#include "qel_ui/bridge/panel_bridge.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "qel_host/sdl.h"
#include "qel_host/view.h"
#include "qel_toolkit/animation.h"
#include "qel_toolkit/clipboard.h"
#include "qel_ui/bridge/binding_lists.h"
#include "qel_ui/bridge/edit_handlers.h"
#include "qel_ui/bridge/host_requests.h"
#include "qel_ui/bridge/settings_push.h"
#include "qel_ui/cards/panel_cards.h"
#include "qel_ui/chrome/error_bar.h"
#include "qel_ui/chrome/header_buttons.h"
#include "qel_ui/chrome/navigation.h"
#include "qel_ui/chrome/quit_dialog.h"

namespace qel_ui::bridge {

namespace {

using qel_host::view::PanelButton;
using qel_host::view::PanelKey;
using qel_host::view::PanelKeyEvent;
using qel_host::view::PanelPointerEvent;
using qel_toolkit::Key;
using qel_toolkit::KeyEvent;
using qel_toolkit::KeyEventKind;
using qel_toolkit::PointerEvent;

// The toolkit's system clipboard, answered by the host's clipboard once one is set.
class HostClipboardDoor final : public qel_toolkit::ClipboardDoor {
 public:
  // Without a host clipboard, or when it has no text, a paste gets an empty string.
  std::string read() override { return host ? host->text().value_or("") : std::string(); }
  void write(const std::string& text) override {
    // Until a host clipboard is set, copied text is dropped here.
    if (host) host->set_text(text);
  }
  std::unique_ptr<Clipboard> host;
};

HostClipboardDoor& clipboard_door() {
  // The toolkit is given this object's address, so it must outlive the panels; a thread_local
  // lasts until its thread ends. Each thread has its own door and so its own host clipboard.
  thread_local HostClipboardDoor door;
  return door;
}

// Sets the same address each time on a given thread, so both set_clipboard() and
// PanelBridge::create() can call it, in either order.
void install_clipboard_door() { qel_toolkit::Clipboard::current().set_door(&clipboard_door()); }

class SdlClipboard final : public Clipboard {
 public:
  // The namespace is needed: the unqualified name here is this very class, and the call would run
  // into itself without end.
  std::optional<std::string> text() const override { return qel_host::sdl::SdlClipboard{}.text(); }
  void set_text(const std::string& text) override { qel_host::sdl::SdlClipboard{}.set_text(text); }
};

// Left and right modifiers become one toolkit key; which side is down is tracked separately in
// PanelBridge::key().
Key toolkit_key(PanelKey key) {
  switch (key) {
    case PanelKey::Backspace:
      return Key::Backspace;
    case PanelKey::Tab:
      return Key::Tab;
    case PanelKey::Return:
      return Key::Return;
    case PanelKey::Escape:
      return Key::Escape;
    case PanelKey::Delete:
      return Key::Delete;
    case PanelKey::Home:
      return Key::Home;
    case PanelKey::End:
      return Key::End;
    case PanelKey::PageUp:
      return Key::PageUp;
    case PanelKey::PageDown:
      return Key::PageDown;
    case PanelKey::ArrowUp:
      return Key::Up;
    case PanelKey::ArrowDown:
      return Key::Down;
    case PanelKey::ArrowLeft:
      return Key::Left;
    case PanelKey::ArrowRight:
      return Key::Right;
    case PanelKey::Shift:
    case PanelKey::RightShift:
      return Key::Shift;
    case PanelKey::Control:
    case PanelKey::RightControl:
      return Key::Control;
    case PanelKey::Alt:
    case PanelKey::AltGr:
      return Key::Alt;
    case PanelKey::Meta:
    case PanelKey::RightMeta:
      return Key::Meta;
  }
  // Reached only by a value outside the cases above; the switch has no default, so a compiler can
  // warn when a new key is left out.
  return Key::None;
}

KeyEventKind toolkit_kind(qel_host::view::KeyKind kind) {
  switch (kind) {
    case qel_host::view::KeyKind::Press:
      return KeyEventKind::Pressed;
    case qel_host::view::KeyKind::PressRepeated:
      return KeyEventKind::Repeated;
    case qel_host::view::KeyKind::Release:
      return KeyEventKind::Released;
  }
  return KeyEventKind::Pressed;
}

qel_toolkit::PointerButton toolkit_button(PanelButton button) {
  switch (button) {
    case PanelButton::Left:
      return qel_toolkit::PointerButton::Left;
    case PanelButton::Middle:
      return qel_toolkit::PointerButton::Middle;
    case PanelButton::Right:
      return qel_toolkit::PointerButton::Right;
    case PanelButton::Other:
      return qel_toolkit::PointerButton::Other;
  }
  return qel_toolkit::PointerButton::Other;
}

PointerEvent toolkit_pointer(const PanelPointerEvent& event) {
  using K = qel_toolkit::PointerEventKind;
  PointerEvent out;
  out.position = {event.x, event.y};
  out.button = toolkit_button(event.button);
  switch (event.kind) {
    case PanelPointerEvent::Kind::Moved:
      out.kind = K::Moved;
      break;
    case PanelPointerEvent::Kind::Pressed:
      out.kind = K::Pressed;
      break;
    case PanelPointerEvent::Kind::Released:
      out.kind = K::Released;
      break;
    case PanelPointerEvent::Kind::Exited:
      out.kind = K::Exited;
      break;
    case PanelPointerEvent::Kind::Scrolled:
      out.kind = K::Scrolled;
      // A scroll replaces the button set above with None; the other kinds keep the event's button
      // and leave the delta as it was made.
      out.button = qel_toolkit::PointerButton::None;
      out.delta = {event.dx, event.dy};
      break;
  }
  return out;
}

// One bit per key in a 32-bit mask, so the key's number must stay below 32; a larger shift would
// be undefined.
std::uint32_t bit(PanelKey key) { return 1u << static_cast<unsigned>(key); }

bool is_modifier(PanelKey key) {
  // Relies on the order of PanelKey: everything from Shift on counts as a modifier, so an ordinary
  // key must be declared before Shift.
  return static_cast<unsigned>(key) >= static_cast<unsigned>(PanelKey::Shift);
}

// A property the view writes through its record and the panel may change too: the view's new
// value goes in first, then the panel's value comes back.
template <class T>
void carry(T& view, T& carried, qel_toolkit::Property<T>& property) {
  // "carried" is the value both sides had after the last sync, so a difference means the view
  // wrote. If only the panel changed, the view still equals it, the set is skipped and the next
  // line fetches the panel's value. If both changed, the view's value wins.
  if (view != carried) property.set(view);
  view = carried = property.peek();
}

// The host's floor under the panel's size is the panel's own least size.
static_assert(qel_host::view::kPanelLeastSide == panel::kPanelMinWidth &&
              qel_host::view::kPanelLeastSide == panel::kPanelMinHeight);

// Zero, negative, infinite and NaN scales become 1, because place() divides by the result.
float usable_scale(float scale) { return scale > 0 && std::isfinite(scale) ? scale : 1.0f; }

}  // namespace

void set_clipboard(std::unique_ptr<Clipboard> clipboard) {
  // Replaces the host behind the calling thread's door; a null pointer brings back empty reads and
  // dropped writes.
  clipboard_door().host = std::move(clipboard);
  install_clipboard_door();
}

std::unique_ptr<Clipboard> sdl_clipboard() { return std::make_unique<SdlClipboard>(); }

// A side of 0 is raised to 1, so a request for 0 by 480 makes a texture of 1 by 480. The overlay
// uses this function too, with its own label.
std::expected<PanelTexture, std::string> panel_texture(qel_gfx::Device device, std::uint32_t width,
                                                       std::uint32_t height, const char* label) {
  namespace usage = qel_gfx::usage;
  // Error scopes nest, so the one pushed last, Validation, is popped first. Both are popped before
  // the check below, since a scope left open would catch errors of later GPU calls.
  device.push_error_scope(qel_gfx::ErrorFilter::OutOfMemory);
  device.push_error_scope(qel_gfx::ErrorFilter::Validation);
  // Drawn on the CPU, so it is also written: a copy destination besides the view's uses.
  qel_gfx::Texture texture = device.create_texture(
      {label,
       {std::max<std::uint32_t>(width, 1), std::max<std::uint32_t>(height, 1), 1},
       qel_gfx::TextureFormat::Rgba8Unorm,
       usage::kRenderAttachment | usage::kTextureBinding | usage::kCopySrc | usage::kCopyDst});
  std::optional<qel_gfx::Error> invalid = device.pop_error_scope();
  std::optional<qel_gfx::Error> out_of_memory = device.pop_error_scope();
  // If both scopes caught something, the validation error is the one reported.
  if (invalid || out_of_memory)
    return std::unexpected("no GPU for the panel's window: " +
                           (invalid ? *invalid : *out_of_memory));
  qel_gfx::TextureView view = texture.create_view();
  return PanelTexture{std::move(texture), std::move(view)};
}

std::expected<void, std::string> upload(qel_gfx::Device device, qel_gfx::Queue queue,
                                        const PanelTexture& texture,
                                        const qel_toolkit::Frame& frame) {
  const qel_gfx::Extent size = texture.texture.size();
  // Only the overlap is copied, since the picture and the texture can differ in size after a
  // refused texture. A frame of 800 by 600 and a texture of 640 by 480 copy 640 by 480.
  const std::uint32_t width = std::min(frame.width, size.width);
  const std::uint32_t height = std::min(frame.height, size.height);
  device.push_error_scope(qel_gfx::ErrorFilter::Validation);
  // The row pitch is the whole frame's width at four bytes a pixel, 3200 bytes for 800, even when
  // fewer pixels of each row are copied; the texture's width here would shear the picture.
  queue.write_texture(texture.texture, 0, frame.rgba, frame.width * 4, {width, height, 1});
  if (auto refused = device.pop_error_scope()) return std::unexpected(*refused);
  return {};
}

// Reads the host's clock and the toolkit's clock together, as the two starting points for
// now_ms(). Since host_origin_ calls clock_, the class must declare clock_ first: members are
// built in the order of their declaration.
PanelBridge::PanelBridge(const qel_render::gpu::Gpu& gpu, SettingsCell settings,
                         PanelTexture texture, qel_host::Clock clock)
    : settings_(std::move(settings)),
      device_(gpu.device),
      queue_(gpu.queue),
      texture_(std::move(texture)),
      clock_(std::move(clock)),
      host_origin_(clock_()),
      toolkit_origin_ms_(qel_toolkit::Clock::current().peek()) {}

PanelBridge::~PanelBridge() = default;

std::expected<std::unique_ptr<PanelBridge>, std::string> PanelBridge::create(
    const qel_render::gpu::Gpu& gpu, std::shared_ptr<qel_settings::SettingsService> settings,
    std::uint32_t width, std::uint32_t height, float scale, qel_host::Clock clock,
    panel::PanelSlots slots) {
  install_clipboard_door();
  // Made before the bridge, so a GPU that refuses the texture costs no panel.
  auto texture = bridge::panel_texture(gpu.device, width, height);
  if (!texture) return std::unexpected(texture.error());
  std::unique_ptr<PanelBridge> made(new PanelBridge(gpu, SettingsCell(std::move(settings)),
                                                    std::move(*texture), std::move(clock)));
  // The panel is built on the bridge's own window, so this waits until the bridge has its final
  // place on the heap.
  made->panel_ = panel::SettingsPanel::create(made->window_, std::move(slots));
  panel::SettingsPanel& p = *made->panel_;
  PanelBridge* bridge = made.get();
  // The time callback keeps a plain pointer to the bridge, which owns the input object it is given
  // to.
  made->input_.emplace(made->window_, p, made->settings_, [bridge] { return bridge->now_ms(); });
  p.set_version(kVersion);
  set_backup_actions(p);
  bridge::bind(p, made->settings_);
  // Size and layout are settled before the panel is shown.
  made->place(width, height, scale);
  p.show();
  // Fills the view's record with the panel's starting values; both sides of the record begin
  // equal, so nothing is written into the panel here.
  made->sync();
  return made;
}

// Puts the host's time on the toolkit's scale. If the toolkit stood at 5000 ms at the start and
// the host's clock has moved 1250.7 ms since, this gives 6250.
std::int64_t PanelBridge::now_ms() const {
  return toolkit_origin_ms_ +
         std::chrono::duration_cast<std::chrono::milliseconds>(clock_() - host_origin_).count();
}

void PanelBridge::place(std::uint32_t width, std::uint32_t height, float scale) {
  scale = usable_scale(scale);
  // The layout follows the logical width: 1600 physical pixels at scale 2 are compared as 800.
  panel_->set_wide_layout(static_cast<float>(width) / scale >= panel::kWideLayoutMinWidth);
  width_ = width;
  height_ = height;
  window_.resize(width, height, scale);
  // Asked for even when the size is unchanged, so the next update draws again.
  window_.request_redraw();
}

// Most calls below run this twice: first to bring the view's pending writes into the panel before
// it acts, then to bring what the panel changed back to the view.
void PanelBridge::sync() {
  using qel_host::view::PanelProperties;
  panel::SettingsPanel& p = *panel_;
  // The record the view reads and writes; carried_ keeps the values of the last sync, by which a
  // write of the view is told from a change of the panel.
  PanelProperties& v = props_;
  PanelProperties& c = carried_;
  carry(v.first_person, c.first_person, p.first_person());
  carry(v.can_quit, c.can_quit, p.can_quit());
  carry(v.error, c.error, p.error());
  carry(v.debug_available, c.debug_available, p.debug_available());
  carry(v.debug_busy, c.debug_busy, p.debug_busy());
  carry(v.debug_status, c.debug_status, p.debug_status());
  carry(v.fast_forward, c.fast_forward, p.fast_forward());
  carry(v.time_status, c.time_status, p.time_status());
  carry(v.storage_status, c.storage_status, p.storage_status());
  carry(v.japanese_offered, c.japanese_offered, p.japanese_offered());
  carry(v.ra_offered, c.ra_offered, p.ra_offered());
  carry(v.first_person_touch, c.first_person_touch, p.first_person_touch());
  carry(v.fullscreen_offered, c.fullscreen_offered, p.can_fullscreen());
  carry(v.disc_import_offered, c.disc_import_offered, p.can_import_disc());
  carry(v.disc_status, c.disc_status, p.disc_status());
  carry(v.auto_scale, c.auto_scale, p.gfx_auto_scale());
  // The panel's own: the view only reads them.
  v.listen_list = c.listen_list = static_cast<std::uint32_t>(std::max(0, p.get_listen_list()));
  // Assigned one way, without comparing, so a value the view put here is overwritten.
  v.scale_factor = c.scale_factor = window_.scale_factor();
}

void PanelBridge::pointer(const PanelPointerEvent& event) {
  sync();
  input_->dispatch(toolkit_pointer(event));
  sync();
}

void PanelBridge::key(const PanelKeyEvent& event) {
  sync();
  const KeyEventKind kind = toolkit_kind(event.kind);
  // The mask is updated before the modifiers are worked out, so pressing Shift is sent with Shift
  // held and releasing the last Shift is sent without it.
  if (const auto* named = std::get_if<PanelKey>(&event.key); named && is_modifier(*named)) {
    if (kind == KeyEventKind::Released)
      modifier_keys_ &= ~bit(*named);
    else
      modifier_keys_ |= bit(*named);
  }
  // Each side has its own bit, so with both Shift keys down, letting go of one still counts as
  // held.
  const auto held = [this](PanelKey a, PanelKey b) {
    return (modifier_keys_ & (bit(a) | bit(b))) != 0;
  };
  const qel_toolkit::Modifiers modifiers{
      held(PanelKey::Shift, PanelKey::RightShift), held(PanelKey::Control, PanelKey::RightControl),
      held(PanelKey::Alt, PanelKey::AltGr), held(PanelKey::Meta, PanelKey::RightMeta)};
  if (const auto* named = std::get_if<PanelKey>(&event.key))
    input_->dispatch(KeyEvent::named(toolkit_key(*named), kind, modifiers));
  else
    input_->dispatch(KeyEvent::typed(std::get<std::string>(event.key), kind, modifiers));
  sync();
}

void PanelBridge::resize(std::uint32_t width, std::uint32_t height, float scale) {
  sync();
  // The texture is measured in physical pixels, so a change of scale alone keeps it; place() below
  // still lays the panel out anew.
  if (width != width_ || height != height_) {
    // A refused texture keeps the old one; the next update reports it.
    if (auto texture = bridge::panel_texture(device_, width, height))
      texture_ = std::move(*texture);
    else
      texture_error_ = texture.error();
  }
  place(width, height, scale);
  sync();
}

// Returns whether a new picture was uploaded; false means that the texture already holds the
// current one.
std::expected<bool, std::string> PanelBridge::update() {
  sync();
  // The exchange empties the stored error, so a refused texture fails one update and the next one
  // goes on to draw into the texture that was kept.
  if (texture_error_) return std::unexpected(*std::exchange(texture_error_, std::nullopt));
  const auto drawn = window_.update(now_ms());
  if (!drawn) return std::unexpected(drawn.error().message);
  // Done before the early return, so panel changes made during the update reach the view even when
  // nothing was drawn.
  sync();
  if (!*drawn) return false;
  if (auto uploaded = upload(device_, queue_, texture_, window_.frame()); !uploaded)
    return std::unexpected(uploaded.error());
  return true;
}

std::expected<bool, std::string> PanelBridge::render() { return update(); }

std::optional<qel_host::view::Layer> PanelBridge::texture() const {
  // Taken from the texture rather than from width_ and height_, which may already hold a newer
  // size that was refused a texture.
  const qel_gfx::Extent size = texture_.texture.size();
  return qel_host::view::Layer{texture_.view, size.width, size.height};
}

bool PanelBridge::text_editor_focused() const { return panel_->get_text_editor_focused(); }

bool PanelBridge::listening() const { return panel_->get_listen_list() != panel::kListenNone; }

// No sync here or in the next two setters: these flags are not among the values that sync()
// carries.
void PanelBridge::set_in_headset(bool in_headset) { panel_->set_in_headset(in_headset); }

void PanelBridge::set_first_person_headset(bool on) { panel_->set_first_person_headset(on); }

void PanelBridge::set_passthrough_offered(bool offered) {
  panel_->set_xr_passthrough_offered(offered);
}

void PanelBridge::set_japanese_offered(bool offered, const qel_settings::Settings& settings) {
  // Needed before the call, which compares the offer with the panel's flag and so must find the
  // view's latest value there.
  sync();
  bridge::set_japanese_offered(*panel_, offered, settings);
  sync();
}

bool PanelBridge::listen_key(const std::string& code, bool down) {
  sync();
  // The answer is kept across the second sync, which shows the view at once whether the panel is
  // still listening.
  const bool taken = input_->listen_key(code, down);
  sync();
  return taken;
}

void PanelBridge::gamepad(const std::array<bool, 16>& pad, const std::array<float, 4>& sticks,
                          double now) {
  sync();
  input_->gamepad(pad, sticks, now);
  // Moves the window on to the current time without uploading; the picture follows in update().
  // This uses the bridge's own clock, while the input code gets the caller's time.
  window_.advance(now_ms());
  sync();
}

void PanelBridge::cancel_pointer() {
  sync();
  input_->cancel_pointer();
  sync();
}

bool PanelBridge::cancel_dialog() {
  sync();
  const bool closed = input_->cancel_dialog();
  sync();
  return closed;
}

void PanelBridge::ask_for_disc(std::uint8_t number) {
  // The text depends on whether a disc can be imported, which the view may have just written into
  // its record, so that has to arrive first.
  sync();
  panel_->set_error(disc_request(number, panel_->get_can_import_disc()));
  // Opens the saves section along with the message.
  input_->select_section(panel::kSavesSection);
  sync();
}

// The touch flag is not part of the view's record, so no sync is needed.
void PanelBridge::set_pointer_touch(bool touch) { panel_->pointing().touch.set(touch); }

void PanelBridge::refresh_languages(const qel_settings::Settings& settings) {
  sync();
  // The list comes before show(), so the settings are pushed against the languages now offered.
  set_languages(*panel_);
  show(*panel_, settings);
  sync();
}

void PanelBridge::on_close(std::function<void()> handler) {
  // Sets no carried value, unlike on_quit() and on_import_disc() below, which also switch on a
  // flag the view reads and therefore sync.
  panel_->on_close_requested(std::move(handler));
}

void PanelBridge::on_quit(std::function<void()> handler) {
  sync();
  bridge::on_quit(*panel_, std::move(handler));
  sync();
}

void PanelBridge::on_import_disc(std::function<void()> handler) {
  sync();
  bridge::on_import_disc(*panel_, std::move(handler));
  sync();
}

void PanelBridge::on_app_request(qel_host::view::AppRequests queue) {
  // The cell for the rewind state is the input code's own, so the panel's control and the input
  // code work on one state, and a hold already recorded there is not sent twice.
  bridge::on_app_request(*panel_, input_->rewind_held(),
                         [queue = std::move(queue)](qel_settings::controls::AppRequest request) {
                           // The request is only queued, so the handler returns before the host
                           // acts on it and does not call back into the panel. Without a queue the
                           // request is dropped.
                           if (queue) queue->push_back(std::move(request));
                         });
}

void PanelBridge::on_achievements_request(qel_host::achievements::Requests queue) {
  bridge::on_achievements_request(
      *panel_, [queue = std::move(queue)](qel_host::achievements::Request request) {
        if (queue) queue->push_back(std::move(request));
      });
}

void PanelBridge::set_ra_offered(bool offered) {
  // Without this, a different value the view had written earlier would be carried in by a later
  // sync and replace the one set below.
  sync();
  panel_->set_ra_offered(offered);
  sync();
}

void PanelBridge::set_error(const std::string& text) {
  sync();
  // The error is a carried value too, so the closing sync puts the new text into the view's
  // record.
  panel_->set_error(text);
  sync();
}

void PanelBridge::set_achievements(const qel_host::achievements::PanelView& view) {
  sync();
  bridge::set_achievements(*panel_, view);
  sync();
}

panel::PanelSlots panel_slots() {
  // The cards supply the slots object, and the calls that follow add their parts to that same
  // object.
  panel::PanelSlots slots = cards::panel_cards();
  chrome::add_navigation(slots);
  chrome::add_header_buttons(slots);
  chrome::add_error_bar(slots);
  chrome::add_quit_dialog(slots);
  return slots;
}

PanelFactory panel_factory(const qel_render::gpu::Gpu& gpu,
                           std::shared_ptr<qel_settings::SettingsService> settings,
                           qel_host::Clock clock) {
  return
      [gpu, settings = std::move(settings), clock = std::move(clock)](
          std::uint32_t width, std::uint32_t height,
          float scale) -> std::expected<std::unique_ptr<qel_host::view::SettingsUi>, std::string> {
        auto made = PanelBridge::create(gpu, settings, width, height, scale, clock, panel_slots());
        if (!made) return std::unexpected(made.error());
        return std::unique_ptr<qel_host::view::SettingsUi>(std::move(*made));
      };
}

}  // namespace qel_ui::bridge
