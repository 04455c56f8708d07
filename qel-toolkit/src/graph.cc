#include "qel_toolkit/graph.h"

#include <algorithm>

namespace qel_toolkit::graph {
namespace {

// The node evaluating now, and the number of its evaluation.
thread_local Node* current = nullptr;
thread_local std::uint64_t current_epoch = 0;
thread_local std::uint64_t next_epoch = 1;

// Searched from the back: the links a torn-down subtree drops were mostly made last, and a
// shared property's list of dependents can be thousands long.
void erase_one(std::vector<Node*>& nodes, Node* node) {
  auto found = std::find(nodes.rbegin(), nodes.rend(), node);
  if (found != nodes.rend()) {
    *found = nodes.back();
    nodes.pop_back();
  }
}

}  // namespace

Node::Node(std::function<void()> on_dirty) : on_dirty_(std::move(on_dirty)) {}

Node::~Node() {
  forget_sources();
  for (Node* dependent : dependents_) erase_one(dependent->sources_, this);
}

void Node::track() {
  if (current == nullptr || current == this) return;
  if (registered_by_ == current && registered_epoch_ == current_epoch) return;
  registered_by_ = current;
  registered_epoch_ = current_epoch;
  dependents_.push_back(current);
  current->sources_.push_back(this);
}

void Node::changed() {
  // A dependent that turns dirty may run code that touches this list (a window asking for a
  // redraw does not, but a queued reaction might later); walk a copy.
  if (dependents_.empty()) return;
  std::vector<Node*> dependents = dependents_;
  for (Node* dependent : dependents) dependent->set_dirty();
}

void Node::set_dirty() {
  if (dirty_) return;
  dirty_ = true;
  changed();
  if (on_dirty_) on_dirty_();
}

void Node::adopt_dependents(Node& from) {
  std::vector<Node*> moved = std::move(from.dependents_);
  from.dependents_.clear();
  for (Node* dependent : moved) {
    std::replace(dependent->sources_.begin(), dependent->sources_.end(), &from, this);
    dependents_.push_back(dependent);
  }
  for (Node* dependent : moved) dependent->set_dirty();
}

void Node::forget_sources() {
  for (Node* source : sources_) source->drop_dependent(this);
  sources_.clear();
}

void Node::drop_dependent(Node* node) {
  erase_one(dependents_, node);
  if (registered_by_ == node) registered_by_ = nullptr;
}

Node::Scope::Scope(Node& node) : previous_(current), previous_epoch_(current_epoch) {
  node.forget_sources();
  node.dirty_ = false;
  current = &node;
  current_epoch = next_epoch++;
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
