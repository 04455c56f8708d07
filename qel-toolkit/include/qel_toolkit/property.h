#pragma once

// Typed properties with lazy bindings, two-way links, animations and change reactions.
//
// A Property is a handle: copies refer to the same property (bindings capture copies). A
// binding is evaluated only when the property is read after something it read has changed, so
// a binding over two properties recomputes once after both change and never while unread.
// Setting a value drops the binding; setting the value the property already holds changes
// nothing and notifies no one.
//
// `Property<T>`, a handle (copies share the property). `get` is tracked, `peek` is not; `set` drops
// a binding and an equal set notifies no one; `bind` is lazy (evaluated on the next read after a
// change of what it read); `link(first, second)` makes both share one storage (`second` takes
// `first`'s value); `animate` moves each later change along an `Animation` on the host clock.
// `Reaction::watch` / `on_change` run a handler after a real change only, when `run_reactions` runs
// (a window's `advance` does). A property made with a `SharedUnset` (an element's and its style's)
// holds no storage until it changes while something reads the shared node (a value set as a card
// is built stays its first value); its reads meanwhile depend on the shared node.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "qel_toolkit/animation.h"
#include "qel_toolkit/blocks.h"
#include "qel_toolkit/graph.h"
#include "qel_toolkit/types.h"

namespace qel_toolkit {

inline float interpolate(float from, float to, float t) { return from + (to - from) * t; }
inline double interpolate(double from, double to, float t) { return from + (to - from) * t; }
// An element's set length moves; a length that turns set or unset jumps.
inline std::optional<float> interpolate(std::optional<float> from, std::optional<float> to,
                                        float t) {
  if (from && to) return interpolate(*from, *to, t);
  return to;
}

template <class T>
concept Animatable = requires(const T& a, const T& b, float t) {
  { interpolate(a, b, t) } -> std::convertible_to<T>;
};

namespace detail {

template <class T>
struct Slot;

template <class F>
struct IsStdFunction : std::false_type {};
template <class R>
struct IsStdFunction<std::function<R()>> : std::true_type {};

// A binding's (or a reaction's) callable in a block of its own size: its captures (a few
// property handles) outgrow a std::function's inline room, and a section switch makes and
// drops bindings by the thousand.
template <class T>
class Binding {
 public:
  Binding() = default;
  ~Binding() { reset(); }
  Binding(const Binding&) = delete;
  Binding& operator=(const Binding&) = delete;

  // An empty std::function leaves no binding.
  template <class F>
  void emplace(F&& f) {
    using Fn = std::decay_t<F>;
    static_assert(alignof(Fn) <= alignof(std::max_align_t), "blocks align as operator new does");
    if constexpr (IsStdFunction<Fn>::value) {
      if (!f) {
        reset();
        return;
      }
    }
    Fn* made = make_in_block<Fn>(std::forward<F>(f));
    reset();
    object_ = made;
    call_ = [](void* object) -> T { return (*static_cast<Fn*>(object))(); };
    drop_ = [](void* object) noexcept { drop_in_block(static_cast<Fn*>(object)); };
  }
  // Dropping the callable may drop the last handle of another property: the binding is
  // empty before that runs.
  void reset() noexcept {
    if (!object_) return;
    void* object = object_;
    void (*drop)(void*) noexcept = drop_;
    object_ = nullptr;
    call_ = nullptr;
    drop_ = nullptr;
    drop(object);
  }
  explicit operator bool() const { return object_ != nullptr; }
  T operator()() const { return call_(object_); }

 private:
  void* object_ = nullptr;
  T (*call_)(void*) = nullptr;
  void (*drop_)(void*) noexcept = nullptr;
};

// How an animated property moves: kept apart, made by `animate`, since few properties move and
// a card makes and drops its properties' storage by the thousand.
template <class T>
struct Motion {
  std::optional<Animation> animation;
  bool moving = false;
  T from{};
  std::int64_t start = 0;
  // When the binding turned dirty: a bound value moves from the time it changed, not from
  // the time it is next read.
  std::int64_t dirtied_at = 0;
};

template <class T>
struct Storage {
  Storage() { node.set_refresh(&refresh_binding, this); }
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;
  // Brings a dirty binding's value up to date (defined after Property).
  static void refresh_binding(void* storage);
  graph::Node node;
  T value{};
  Binding<T> binding;
  bool evaluated = false;
  std::unique_ptr<Motion<T>, DropInBlock> motion;
  bool moving() const { return motion && motion->moving; }
  // The handles' slots that point here: the one made with it, while it does, and the others.
  Slot<T>* home = nullptr;
  std::vector<Slot<T>*> slots;
};

// Where a property's handles find its storage; link() points every slot of the dropped
// storage at the kept one.
template <class T>
struct Slot {
  Slot() = default;
  ~Slot() {
    if (storage->home == this) {
      storage->home = nullptr;
    } else {
      std::erase(storage->slots, this);
    }
  }
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;
  Storage<T>* storage = nullptr;
  // The kept storage's allocation, once the slot points at another's storage.
  std::shared_ptr<void> owner;
};

// A property's first storage and its slot in one allocation: most properties are never linked.
template <class T>
struct Cell {
  Cell() {
    slot.storage = &storage;
    storage.home = &slot;
  }
  Storage<T> storage;
  Slot<T> slot;
};

template <class T>
std::shared_ptr<Slot<T>> make_slot() {
  auto cell = std::allocate_shared<Cell<T>>(BlockAllocator<Cell<T>>{});
  Slot<T>* slot = &cell->slot;
  // Moved, not copied: a copy's count would go up and down again, each an atomic step.
  return std::shared_ptr<Slot<T>>(std::move(cell), slot);
}

}  // namespace detail

// Where an unset property's reads are tracked: one node that many properties share.
struct SharedUnset {
  graph::Node* node;
};

template <class T>
class Property {
 public:
  Property() : Property(T{}) {}
  Property(T initial) : slot_(detail::make_slot<T>()) {
    slot_->storage->value = std::move(initial);
  }
  // A property that holds no storage until its value changes while the shared node has readers
  // (or it is bound, animated, linked or copied): most of an element's many properties keep the
  // value they were built with. Until then
  // a read depends on `unset.node`, which turns its readers dirty when any property sharing it
  // takes storage, so they read again and depend on that storage itself.
  // Without a node it takes its storage at once.
  Property(T initial, SharedUnset unset) : initial_(std::move(initial)), unset_(unset.node) {
    if (!unset_) [[unlikely]]
      own_at_once();
  }
  Property(const Property& other) : slot_((other.own(), other.slot_)) {}
  Property(Property&&) noexcept = default;
  Property& operator=(Property&&) noexcept = default;
  Property& operator=(const Property& other) {
    other.own();
    slot_ = other.slot_;
    unset_ = nullptr;
    return *this;
  }

  // The value; the evaluation running now (a binding, a reaction, a window's paint) depends
  // on it from here on.
  T get() const {
    if (!slot_) {
      unset_->track();
      return initial_;
    }
    auto& s = *slot_->storage;
    // Refreshed first: the read records the value it gets, so a binding that moves as it is
    // read is not taken for one that moved after.
    refresh(s);
    s.node.track();
    if (s.moving()) return moving_value(s);
    return s.value;
  }
  T operator()() const { return get(); }
  // The value without becoming a dependency.
  T peek() const {
    return graph::untracked([&] { return get(); });
  }

  void set(T value) {
    if (!slot_) {
      if (value == initial_) return;
      // While nothing reads the shared node (a card being built), the new value is the
      // first value: no storage, and no one to tell.
      if (!unset_->has_dependents()) {
        initial_ = std::move(value);
        unset_->changed();
        return;
      }
    }
    own();
    auto& s = *slot_->storage;
    if (s.binding) {
      s.binding.reset();
      s.node.forget_sources();
    }
    s.evaluated = true;
    if (value == s.value) return;
    retarget(s, std::move(value));
    s.node.changed();
  }

  // Replaces the value by a binding, evaluated lazily on the next read.
  template <class F>
  requires std::invocable<F&> && std::convertible_to<std::invoke_result_t<F&>, T>
  void bind(F&& binding) {
    own();
    auto& s = *slot_->storage;
    s.binding.emplace(std::forward<F>(binding));
    s.node.set_dirty();
    s.node.changed();
  }
  bool has_binding() const { return slot_ && static_cast<bool>(slot_->storage->binding); }

  // From now on each change of the value moves to the new value along the animation
  // (a duration of 0 changes at once). The first value a binding gives is not animated.
  void animate(Animation animation) requires Animatable<T> {
    own();
    auto& s = *slot_->storage;
    if (!s.motion) s.motion.reset(detail::make_in_block<detail::Motion<T>>());
    s.motion->animation = animation.duration_ms > 0 ? std::optional(animation) : std::nullopt;
    s.node.set_on_dirty(
        [](void* storage) {
          static_cast<detail::Storage<T>*>(storage)->motion->dirtied_at = Clock::current().peek();
        },
        &s);
  }
  // The value the property moves to (equal to get() when it does not move).
  T target() const {
    if (!slot_) return get();
    auto& s = *slot_->storage;
    refresh(s);
    s.node.track();
    return s.value;
  }

  // Both properties share one storage from now on: `second` takes `first`'s value, binding
  // and animation, and whoever depended on `second` now depends on the shared storage.
  friend void link(Property& first, Property& second) {
    first.own();
    second.own();
    detail::Storage<T>* kept = first.slot_->storage;
    detail::Storage<T>* dropped = second.slot_->storage;
    if (kept == dropped) return;
    kept->node.adopt_dependents(dropped->node);
    // The dropped storage stays in its allocation until its slot goes; it reads nothing more.
    dropped->binding.reset();
    dropped->node.forget_sources();
    std::shared_ptr<void> owner =
        first.slot_->owner ? first.slot_->owner : std::shared_ptr<void>(first.slot_);
    // The slots moved off the dropped storage may hold its allocation's last references.
    const std::shared_ptr<void> dropped_owner =
        second.slot_->owner ? second.slot_->owner : std::shared_ptr<void>(second.slot_);
    std::vector<detail::Slot<T>*> moved = std::move(dropped->slots);
    dropped->slots.clear();
    if (dropped->home) moved.push_back(dropped->home);
    dropped->home = nullptr;
    for (detail::Slot<T>* slot : moved) {
      slot->storage = kept;
      slot->owner = owner;
      kept->slots.push_back(slot);
    }
  }
  bool shares_storage_with(const Property& other) const {
    if (this == &other) return true;
    if (!slot_ || !other.slot_) return false;
    return slot_->storage == other.slot_->storage;
  }

 private:
  // Kept out of line: an element makes a dozen unset properties, each a few stores inline.
  [[gnu::noinline]] void own_at_once() const { own(); }
  // Gives an unset property its storage, holding its first value.
  void own() const {
    if (slot_) return;
    slot_ = detail::make_slot<T>();
    slot_->storage->value = std::move(initial_);
    initial_ = T{};
    graph::Node* unset = unset_;
    unset_ = nullptr;
    if (unset) unset->changed();
  }

  static void refresh(detail::Storage<T>& s) {
    if (!s.binding || !s.node.dirty()) return;
    T next = s.node.evaluate(s.binding);
    if (!s.evaluated) {
      s.evaluated = true;
      s.value = std::move(next);
      return;
    }
    if (next == s.value) return;
    retarget(s, std::move(next), s.motion ? s.motion->dirtied_at : 0);
    s.node.value_changed();
  }

  // The clock is asked only for a value that moves: most sets (every element's solved box in
  // each layout) do not.
  static void retarget(detail::Storage<T>& s, T next) {
    if (s.motion && s.motion->animation) {
      retarget(s, std::move(next), Clock::current().peek());
    } else {
      s.value = std::move(next);
    }
  }
  static void retarget(detail::Storage<T>& s, T next, std::int64_t changed_at) {
    if constexpr (Animatable<T>) {
      if (s.motion && s.motion->animation) {
        Clock& clock = Clock::current();
        detail::Motion<T>& m = *s.motion;
        m.from = m.moving ? moving_value(s, changed_at) : s.value;
        m.start = changed_at;
        m.moving = true;
        clock.note_animation_until(m.start + m.animation->delay_ms + m.animation->duration_ms);
      }
    }
    s.value = std::move(next);
  }

  // Reading a moving value depends on the clock, until the read that finds it at its end.
  static T moving_value(detail::Storage<T>& s) {
    T value = moving_value(s, Clock::current().peek());
    if (s.moving()) Clock::current().now();
    return value;
  }
  static T moving_value(detail::Storage<T>& s, std::int64_t now) {
    if constexpr (Animatable<T>) {
      detail::Motion<T>& m = *s.motion;
      std::int64_t elapsed = now - m.start - m.animation->delay_ms;
      if (elapsed <= 0) return m.from;
      if (elapsed >= m.animation->duration_ms) {
        m.moving = false;
        return s.value;
      }
      float fraction = static_cast<float>(elapsed) / static_cast<float>(m.animation->duration_ms);
      return interpolate(m.from, s.value, m.animation->easing.at(fraction));
    } else {
      return s.value;
    }
  }

  mutable std::shared_ptr<detail::Slot<T>> slot_;
  mutable T initial_{};
  mutable graph::Node* unset_ = nullptr;

  friend struct detail::Storage<T>;
};

template <class T>
void detail::Storage<T>::refresh_binding(void* storage) {
  Property<T>::refresh(*static_cast<Storage<T>*>(storage));
}

// Runs a handler after each real change of what `watch` reads: never for the value at
// creation, never when the new value equals the last one. Reactions are queued when what they
// read changes and run by run_reactions() (a window runs them in each update), so a setter
// never runs a handler inside itself. Destroying the Reaction stops it.
class Reaction {
 public:
  Reaction() = default;

  template <class T>
  static Reaction watch(std::function<T()> watch, std::function<void(const T&)> handler) {
    auto state = std::allocate_shared<State>(detail::BlockAllocator<State>{});
    auto last = std::allocate_shared<T>(detail::BlockAllocator<T>{}, state->node.evaluate(watch));
    State* raw = state.get();
    state->run.emplace([raw, last, watch = std::move(watch), handler = std::move(handler)] {
      T next = raw->node.evaluate(watch);
      if (next == *last) return;
      *last = next;
      handler(next);
    });
    Reaction reaction;
    reaction.state_ = std::move(state);
    reaction.state_->self = reaction.state_;
    return reaction;
  }

  template <class T>
  static Reaction on_change(const Property<T>& property, std::function<void(const T&)> handler) {
    return watch<T>([property] { return property.get(); }, std::move(handler));
  }

  struct State {
    State();
    graph::Node node;
    detail::Binding<void> run;
    std::weak_ptr<State> self;
  };

 private:
  std::shared_ptr<State> state_;
};

// Runs the queued reactions, and those their handlers queue, up to `limit` runs; a reaction
// loop that never settles is cut there and the rest stays queued. Returns the runs made.
std::size_t run_reactions(std::size_t limit = 10000);
bool reactions_pending();

}  // namespace qel_toolkit
