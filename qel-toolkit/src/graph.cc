// The dependency graph under properties, reactions, layout and paint: reads, changes and
// evaluations on the UI thread.
#include "qel_toolkit/graph.h"

#include <cstring>
#include <stdexcept>

namespace qel_toolkit::graph {
namespace detail {
constinit thread_local Node* current = nullptr;
constinit thread_local std::uint64_t current_epoch = 0;
}  // namespace detail

namespace {

using detail::current;
using detail::current_epoch;
thread_local std::uint64_t next_epoch = 1;

}  // namespace

Node::~Node() {
  for (const Link& link : sources_) {
    if (!link.node) continue;  // the source went
    Node& source = *link.node;
    source.leave_gap_at(link.at);
    if (source.registered_by_ == this) source.registered_by_ = nullptr;
  }
  // A dying source leaves a gap in each dependent's sources rather than moving another edge
  // into its place: a torn-down card's nodes sit together in the window's layout and paint
  // lists, and filling each gap would reach into an unrelated node's memory. The gaps go at the
  // dependent's next evaluation, which starts from no sources.
  for (const Link& link : dependents_)
    if (link.node) link.node->sources_[link.at].node = nullptr;
}

std::size_t Node::dependent_count() const {
  std::size_t count = 0;
  for (const Link& link : dependents_) count += link.node ? 1 : 0;
  return count;
}

void Node::leave_gap_at(std::uint32_t index) {
  dependents_[index].node = nullptr;
  if (index + 1 == dependents_.size()) drop_trailing_gaps();
}

void Node::drop_trailing_gaps() {
  while (!dependents_.empty() && !dependents_.back().node) dependents_.pop_back();
}

void Node::close_gaps() {
  const std::size_t size = dependents_.size();
  std::size_t live = 0;
  for (std::size_t i = 0; i < size; ++i) live += dependents_[i].node ? 1 : 0;
  // Fewer gaps than that: the list grows instead, so that each walk pays for many reads.
  if (live * 4 > size * 3) return;
  std::size_t to = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const Link link = dependents_[i];
    if (!link.node) continue;
    if (to != i) {
      dependents_[to] = link;
      link.node->sources_[link.at].at = static_cast<std::uint32_t>(to);
    }
    ++to;
  }
  dependents_.shrink_to(to);
}

void Node::Links::grow(std::size_t capacity) {
  // Bounded by the 32-bit counts: past them an edge cannot be kept.
  if (capacity > 0xFFFFFFFFu) throw std::length_error("a node's edges outgrew their count");
  auto* grown = static_cast<Link*>(qel_toolkit::detail::take_block(capacity * sizeof(Link)));
  if (size_ != 0) std::memcpy(grown, data_, std::size_t{size_} * sizeof(Link));
  if (data_) qel_toolkit::detail::give_block(data_, std::size_t{capacity_} * sizeof(Link));
  data_ = grown;
  capacity_ = static_cast<std::uint32_t>(capacity);
}

void Node::remove_dependent_at(Node& source, std::uint32_t index) {
  Links& list = source.dependents_;
  // The last edge is never a gap.
  if (index + 1 != list.size()) {
    list[index] = list.back();
    const Link& moved = list[index];
    moved.node->sources_[moved.at].at = index;
  }
  list.pop_back();
  source.drop_trailing_gaps();
}

void Node::register_read() {
  registered_by_ = current;
  registered_epoch_ = current_epoch;
  if (dependents_.full() && !dependents_.empty()) close_gaps();
  dependents_.push_back({current, static_cast<std::uint32_t>(current->sources_.size())});
  current->sources_.push_back({this, static_cast<std::uint32_t>(dependents_.size() - 1), version_});
}

void Node::track_result() {
  if (current == nullptr || current == this) return;
  track();
  if (dirty_ && evaluated_) current->mark_dirty();
}

void Node::turn_dependents_dirty() {
  // A dependent that turns dirty may run code that touches this list (a window asking for a
  // redraw does not, but a queued reaction might later); walk a copy.
  // Most nodes have a few dependents: their copy stays on the stack.
  const std::size_t count = dependents_.size();
  if (count == 0) return;
  constexpr std::size_t kOnStack = 16;
  Node* on_stack[kOnStack];
  std::vector<Node*> on_heap;
  Node** dependents = on_stack;
  if (count > kOnStack) {
    on_heap.resize(count);
    dependents = on_heap.data();
  }
  for (std::size_t i = 0; i < count; ++i) dependents[i] = dependents_[i].node;
  for (std::size_t i = 0; i < count; ++i)
    if (dependents[i]) dependents[i]->mark_dirty();
}

void Node::set_dirty() {
  forced_ = true;
  mark_dirty();
}

void Node::mark_dirty() {
  if (dirty_) return;
  dirty_ = true;
  if (!dependents_.empty()) turn_dependents_dirty();
  if (on_dirty_) on_dirty_(context_);
}

bool Node::settle() {
  if (!dirty_) return true;
  if (!evaluated_ || forced_) return false;
  // A refresh evaluates a binding, which may add sources to the binding, never to this node.
  for (std::size_t i = 0; i < sources_.size(); ++i) {
    // A source that went is a value that changed.
    if (!sources_[i].node) return false;
    Node& source = *sources_[i].node;
    if (source.dirty_ && source.refresh_) source.refresh_(source.context_);
    if (source.version_ != sources_[i].version) return false;
  }
  dirty_ = false;
  return true;
}

void Node::adopt_dependents(Node& from) {
  Links moved = std::move(from.dependents_);
  for (const Link& link : moved) {
    if (!link.node) continue;
    if (dependents_.full() && !dependents_.empty()) close_gaps();
    Link& back = link.node->sources_[link.at];
    back.node = this;
    back.at = static_cast<std::uint32_t>(dependents_.size());
    back.version = kStale;
    dependents_.push_back(link);
  }
  for (const Link& link : moved)
    if (link.node) link.node->set_dirty();
}

void Node::forget_sources() {
  while (!sources_.empty()) {
    const Link link = sources_.back();
    sources_.pop_back();
    if (!link.node) continue;  // the source went
    Node& source = *link.node;
    remove_dependent_at(source, link.at);
    if (source.registered_by_ == this) source.registered_by_ = nullptr;
  }
}

Node::Scope::Scope(Node& node, bool further) : previous_(current), previous_epoch_(current_epoch) {
  current = &node;
  if (further && node.evaluated_) {
    // The same evaluation goes on: what it read before is not registered twice.
    current_epoch = node.epoch_;
    return;
  }
  node.forget_sources();
  node.dirty_ = false;
  node.evaluated_ = true;
  node.forced_ = false;
  node.epoch_ = current_epoch = next_epoch++;
}

Node::Scope::~Scope() {
  current = previous_;
  current_epoch = previous_epoch_;
}

detail::Untracked::Untracked() : previous(current), previous_epoch(current_epoch) {
  current = nullptr;
}

detail::Untracked::~Untracked() {
  current = previous;
  current_epoch = previous_epoch;
}

}  // namespace qel_toolkit::graph
