#pragma once

// List models for repeaters: rows that can be set, inserted, removed or replaced whole, each
// change told to the model's listeners at once. Reading the row count or a row is tracked.

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "qel_toolkit/graph.h"

namespace qel_toolkit {

struct ModelChange {
  enum class Kind { Changed, Inserted, Removed, Reset } kind = Kind::Reset;
  std::size_t index = 0;
  std::size_t count = 0;
};

template <class T>
class ListModel {
 public:
  using Listener = std::function<void(const ModelChange&)>;

  ListModel() = default;
  explicit ListModel(std::vector<T> rows) : rows_(std::move(rows)) {}

  std::size_t size() const {
    node_.track();
    return rows_.size();
  }
  // A row that does not exist reads as T{}.
  T at(std::size_t index) const {
    node_.track();
    return index < rows_.size() ? rows_[index] : T{};
  }

  void set(std::size_t index, T row) {
    if (index >= rows_.size()) return;
    rows_[index] = std::move(row);
    tell({ModelChange::Kind::Changed, index, 1});
  }
  void insert(std::size_t index, T row) {
    index = std::min(index, rows_.size());
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(index), std::move(row));
    tell({ModelChange::Kind::Inserted, index, 1});
  }
  void push_back(T row) { insert(rows_.size(), std::move(row)); }
  void erase(std::size_t index) {
    if (index >= rows_.size()) return;
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(index));
    tell({ModelChange::Kind::Removed, index, 1});
  }
  void reset(std::vector<T> rows) {
    rows_ = std::move(rows);
    tell({ModelChange::Kind::Reset, 0, rows_.size()});
  }

  // The listener lives as long as the returned token.
  std::shared_ptr<void> listen(Listener listener) {
    auto token = std::make_shared<Listener>(std::move(listener));
    listeners_.push_back(token);
    return token;
  }

 private:
  void tell(const ModelChange& change) {
    node_.changed();
    std::erase_if(listeners_, [](const auto& weak) { return weak.expired(); });
    auto listeners = listeners_;
    for (const auto& weak : listeners) {
      if (auto listener = weak.lock()) (*listener)(change);
    }
  }

  std::vector<T> rows_;
  mutable graph::Node node_;
  std::vector<std::weak_ptr<Listener>> listeners_;
};

template <class T>
using ModelPtr = std::shared_ptr<ListModel<T>>;

}  // namespace qel_toolkit
