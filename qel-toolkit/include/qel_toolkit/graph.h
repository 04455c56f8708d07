#pragma once

// The dependency graph under properties, reactions and a window's layout and paint: a node is
// read (it becomes a source of whatever is evaluating), changes (its dependents turn dirty) and
// evaluates (what it reads becomes its sources). Everything runs on one thread, the UI thread.

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "qel_toolkit/blocks.h"

namespace qel_toolkit::graph {

class Node;

namespace detail {
// The node evaluating now, and the number of its evaluation: read inline by every tracked read.
extern constinit thread_local Node* current;
extern constinit thread_local std::uint64_t current_epoch;
}  // namespace detail

class Node {
 public:
  // on_dirty(context) runs when the node turns from clean to dirty (a reaction queues itself, a
  // window asks for a redraw). A new node is dirty: it has never evaluated.
  Node() = default;
  Node(void (*on_dirty)(void*), void* context) { set_on_dirty(on_dirty, context); }
  ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // Makes this node a source of the evaluation running now, if any. Most reads repeat one the
  // same evaluation made: those stop here, without a call.
  void track() {
    Node* evaluating = detail::current;
    if (evaluating == nullptr || evaluating == this) return;
    if (registered_by_ == evaluating && registered_epoch_ == detail::current_epoch) return;
    register_read();
  }
  // The same for a result computed from its own sources and read as it was kept: while those
  // moved since (the node is dirty), the evaluation reading it is dirty too.
  void track_result();
  // This node's value changed: every dependent turns dirty. Most nodes that change as a card
  // is built have no dependents yet: those stop here, without a call.
  void changed() {
    next_version();
    if (!dependents_.empty()) turn_dependents_dirty();
  }
  // A lazily computed value took a new value after its dependents had already turned dirty.
  void value_changed() { next_version(); }
  // Lets `settle` bring this node's lazily computed value up to date (a binding's storage).
  // The node keeps one context for its refresh and its on_dirty: a node with both gives both
  // the same.
  void set_refresh(void (*refresh)(void*), void* owner) {
    assert(!on_dirty_ || context_ == owner);
    refresh_ = refresh;
    context_ = owner;
  }
  // A dirty node that has evaluated, and was not turned dirty by set_dirty, turns clean, keeping
  // its sources, when none of them took a new value since it read them (a binding that read a size
  // now gives what it gave) and none went: what it computed from them stands. True when the node is
  // clean.
  bool settle();

  bool dirty() const { return dirty_; }
  // A plain function and its context rather than a callable: every painted element's nodes
  // ask their window for redraws, and a callable copied into each would be made and freed
  // with every card. None stops the calls.
  void set_on_dirty(void (*on_dirty)(void*), void* context) {
    assert(!refresh_ || context_ == context);
    on_dirty_ = on_dirty;
    context_ = context;
  }
  // Turns the node dirty (and its dependents); a dirty node stays as it is.
  void set_dirty();
  // Forgets the old sources, runs f with this node as the evaluator, and leaves it clean.
  template <class F>
  decltype(auto) evaluate(F&& f) {
    Scope scope(*this, false);
    return std::forward<F>(f)();
  }
  // The same, keeping what the node's last evaluation read: a result computed in parts (an
  // element's layout queries in one pass) depends on what every part read.
  template <class F>
  decltype(auto) evaluate_further(F&& f) {
    Scope scope(*this, true);
    return std::forward<F>(f)();
  }

  // Moves every dependent of `from` to this node and turns them dirty: two-way links join
  // their storage this way.
  void adopt_dependents(Node& from);
  // The live dependents, counted over the list's gaps.
  std::size_t dependent_count() const;
  // Whether anything reads this node; without a walk, since a list never ends in a gap.
  bool has_dependents() const { return !dependents_.empty(); }
  // The edges the dependents list holds room for, gaps and all: it stays within a few times
  // the live dependents however many come and go.
  std::size_t dependent_room() const { return dependents_.capacity(); }
  // Stops depending on what the last evaluation read (a binding that was dropped).
  void forget_sources();

 private:
  class Scope {
   public:
    Scope(Node& node, bool further);
    ~Scope();

   private:
    Node* previous_;
    std::uint64_t previous_epoch_;
  };

  // One end of an edge: the node at the other end, and where the edge sits in that node's
  // list, so that either end drops it without searching (a shared property's dependents can
  // be thousands).
  struct Link {
    Node* node;
    std::uint32_t at;
    // In a sources list: the source's version when the evaluation first read it.
    std::uint32_t version = kStale;
  };
  // A recorded version no source holds: the link was moved to another source.
  static constexpr std::uint32_t kStale = 0xFFFFFFFF;
  void next_version() {
    if (++version_ == kStale) version_ = 0;
  }
  // The first read of this node by the evaluation running now: an edge between them.
  void register_read();
  void turn_dependents_dirty();
  void mark_dirty();
  static void remove_dependent_at(Node& source, std::uint32_t index);
  // A dependent that goes leaves a gap in this node's list.
  void leave_gap_at(std::uint32_t index);
  void drop_trailing_gaps();
  // Closes the gaps of a full dependents list when they are a quarter of it or more.
  void close_gaps();
  // An edge list in a kept block: a pointer and two 32-bit counts, since every element holds
  // several nodes and most lists stay short.
  class Links {
   public:
    Links() = default;
    ~Links() { release(); }
    Links(Links&& other) noexcept
        : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
      other.data_ = nullptr;
      other.size_ = other.capacity_ = 0;
    }
    Links(const Links&) = delete;
    Links& operator=(const Links&) = delete;
    Links& operator=(Links&&) = delete;

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    bool empty() const { return size_ == 0; }
    bool full() const { return size_ == capacity_; }
    void shrink_to(std::size_t size) { size_ = static_cast<std::uint32_t>(size); }
    Link& operator[](std::size_t i) { return data_[i]; }
    const Link& operator[](std::size_t i) const { return data_[i]; }
    Link& back() { return data_[size_ - 1]; }
    const Link* begin() const { return data_; }
    const Link* end() const { return data_ + size_; }
    void pop_back() { --size_; }
    void push_back(const Link& link) {
      // A list that grows from nothing goes to four at once: most of a card's nodes read or
      // are read a few times, and each growth is a block taken and one given back.
      if (size_ == capacity_) grow(capacity_ == 0 ? 4 : std::size_t{capacity_} * 2);
      data_[size_++] = link;
    }
    // Forgets every edge, keeping no block.
    void release() {
      if (data_) qel_toolkit::detail::give_block(data_, std::size_t{capacity_} * sizeof(Link));
      data_ = nullptr;
      size_ = capacity_ = 0;
    }

   private:
    void grow(std::size_t capacity);
    Link* data_ = nullptr;
    std::uint32_t size_ = 0;
    std::uint32_t capacity_ = 0;
  };

  // What a read touches comes first, so that a read of a cold node fetches one line.
  // The evaluation that registered this node last, so that repeated reads register once.
  Node* registered_by_ = nullptr;
  std::uint64_t registered_epoch_ = 0;
  // `at`: the edge's place in the dependent's sources. A dependent that went leaves a gap (no
  // node) rather than another edge moved into its place, which would reach into a third
  // node's memory: a torn-down card's nodes each read several others. It never ends in a gap.
  Links dependents_;
  std::uint32_t version_ = 0;
  bool dirty_ = true;
  bool evaluated_ = false;
  bool forced_ = false;  // turned dirty by set_dirty, not by a source
  void (*on_dirty_)(void*) = nullptr;
  void* context_ = nullptr;  // given to refresh_ and on_dirty_
  Links sources_;            // `at`: the edge's place in the source's dependents
  void (*refresh_)(void*) = nullptr;
  // The number of this node's last evaluation, which a further evaluation goes on with.
  std::uint64_t epoch_ = 0;
};

// Runs f with no evaluation current, so that what it reads is not tracked.
template <class F>
decltype(auto) untracked(F&& f);

namespace detail {
struct Untracked {
  Untracked();
  ~Untracked();
  Node* previous;
  std::uint64_t previous_epoch;
};
}  // namespace detail

template <class F>
decltype(auto) untracked(F&& f) {
  detail::Untracked scope;
  return std::forward<F>(f)();
}

}  // namespace qel_toolkit::graph
