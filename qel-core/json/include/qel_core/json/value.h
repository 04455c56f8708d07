#pragma once

// The JSON layer's own value: null, a boolean, an integer, a double, a string, an array or an
// object. `Value` keeps an object's keys in ascending byte order at every depth (the generic
// form); `OrderedValue` keeps them in the order they were inserted (the settings file, records
// whose keys follow their declaration). An object holds a key once: setting it again replaces
// its value, and of two equal keys in a brace list the first stays.
//
// Build values with the constructors (a brace list whose elements are all [key, value] pairs is
// an object, any other list an array), `operator[]` on a non-const value and `push_back`; look at
// them with `is_*`, `find`, `contains`, `items`, `size` and `get_ptr`. A builder used on the wrong
// kind of value (`push_back` on a string) is a fault of the caller and ends the program, as the
// library this replaced did. Nothing here throws but allocation.

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <iterator>
#include <map>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "qel_core/json/json_allocator.h"
#include "qel_core/json/json_fwd.h"

namespace qel_core::json {

// The kinds of a value. A parsed non-negative integer is always `Unsigned` and `Signed` holds the
// negative ones; a value made from a C++ integer keeps its type's signedness.
enum class Kind : std::uint8_t { Null, Boolean, Unsigned, Signed, Float, String, Array, Object };

template <Keys K, bool Const>
class Items;
template <Keys K, bool Const>
class ItemIterator;

namespace detail {

template <Keys K>
struct Members;
template <>
struct Members<Keys::Sorted> {
  using type = std::map<std::string, Value, std::less<>,
                        PooledAllocator<std::pair<const std::string, Value>>>;
};
template <>
struct Members<Keys::Inserted> {
  using type = std::vector<std::pair<std::string, OrderedValue>,
                           PooledAllocator<std::pair<std::string, OrderedValue>>>;
};

// Ends the program for a builder used on the wrong kind of value.
[[noreturn]] void misuse(const char* what) noexcept;

template <class T>
concept Integer = std::integral<T> && !std::same_as<T, bool>;
template <class T>
concept Text = std::convertible_to<const T&, std::string_view> && !std::is_null_pointer_v<T>;
// A range of its own kind (a file path) is no list.
template <class R>
concept List = std::ranges::input_range<R> &&
    !std::same_as<std::remove_cvref_t<std::ranges::range_value_t<R>>, std::remove_cvref_t<R>>;
template <class R>
concept Mapping = std::ranges::input_range<R> && requires {
  typename R::key_type;
  typename R::mapped_type;
};

}  // namespace detail

template <Keys K>
class BasicValue {
 public:
  using boolean_t = bool;
  using number_integer_t = std::int64_t;
  using number_unsigned_t = std::uint64_t;
  using number_float_t = double;
  using string_t = std::string;
  using array_t = std::vector<BasicValue, PooledAllocator<BasicValue>>;
  using object_t = typename detail::Members<K>::type;

  template <bool Const>
  class Iterator;
  using iterator = Iterator<false>;
  using const_iterator = Iterator<true>;

  BasicValue() noexcept : kind_(Kind::Null), data_{} {}
  BasicValue(std::nullptr_t) noexcept : BasicValue() {}
  // (A template, so that a pointer is no boolean.)
  template <std::same_as<bool> B>
  BasicValue(B b) noexcept : kind_(Kind::Boolean) {
    data_.boolean = b;
  }
  template <detail::Integer T>
  BasicValue(T v) noexcept {
    if constexpr (std::is_signed_v<T>) {
      kind_ = Kind::Signed;
      data_.signed_value = v;
    } else {
      kind_ = Kind::Unsigned;
      data_.unsigned_value = v;
    }
  }
  template <std::floating_point T>
  BasicValue(T v) noexcept : kind_(Kind::Float) {
    data_.number = static_cast<double>(v);
  }
  template <class T>
  requires(std::is_enum_v<T>) BasicValue(T v)
  noexcept : BasicValue(static_cast<std::underlying_type_t<T>>(v)) {}
  template <detail::Text T>
  BasicValue(const T& text) : BasicValue(std::string(std::string_view(text))) {}
  BasicValue(std::string text);
  // A brace list: an object when every element is a two-element array whose first is a string.
  BasicValue(std::initializer_list<BasicValue> list);
  // A mapping with text keys is an object; any other range of values an array.
  template <detail::List R>
  requires(!detail::Text<R> && !std::same_as<std::remove_cvref_t<R>, BasicValue> &&
           !std::same_as<std::remove_cvref_t<R>, array_t> &&
           !std::same_as<std::remove_cvref_t<R>, object_t>) explicit(false)
      BasicValue(const R& range)
      : BasicValue() {
    if constexpr (detail::Mapping<R>) {
      become_object();
      for (const auto& [key, element] : range) (*this)[std::string_view(key)] = BasicValue(element);
    } else {
      array_t& elements = become_array();
      if constexpr (std::ranges::sized_range<R>) elements.reserve(std::ranges::size(range));
      for (const auto& element : range) elements.emplace_back(element);
    }
  }
  BasicValue(array_t elements);
  BasicValue(object_t members);
  // The same value with the other key order (an object's keys taken in the other's order).
  template <Keys Other>
  requires(Other != K) BasicValue(const BasicValue<Other>& other);

  BasicValue(const BasicValue& other);
  BasicValue(BasicValue&& other) noexcept : kind_(other.kind_), data_(other.data_) {
    other.kind_ = Kind::Null;
    other.data_ = {};
  }
  BasicValue& operator=(const BasicValue& other);
  BasicValue& operator=(BasicValue&& other) noexcept;
  ~BasicValue() { release(); }

  static BasicValue array(std::initializer_list<BasicValue> elements = {});
  // Every element a two-element array whose first is a string.
  static BasicValue object(std::initializer_list<BasicValue> members = {});

  Kind kind() const noexcept { return kind_; }
  bool is_null() const noexcept { return kind_ == Kind::Null; }
  bool is_boolean() const noexcept { return kind_ == Kind::Boolean; }
  bool is_number() const noexcept { return is_number_integer() || kind_ == Kind::Float; }
  bool is_number_integer() const noexcept {
    return kind_ == Kind::Unsigned || kind_ == Kind::Signed;
  }
  bool is_number_unsigned() const noexcept { return kind_ == Kind::Unsigned; }
  bool is_number_float() const noexcept { return kind_ == Kind::Float; }
  bool is_string() const noexcept { return kind_ == Kind::String; }
  bool is_array() const noexcept { return kind_ == Kind::Array; }
  bool is_object() const noexcept { return kind_ == Kind::Object; }

  // Elements or members; null has none and any other value counts one.
  std::size_t size() const noexcept;
  bool empty() const noexcept { return size() == 0; }

  // The payload when the value holds that type, else null: bool, std::int64_t (a value made from
  // a signed integer), std::uint64_t, double, std::string, array_t or object_t.
  template <class P>
  requires std::is_pointer_v<P> P get_ptr()
  noexcept;
  template <class P>
  requires std::is_pointer_v<P> P get_ptr()
  const noexcept;
  // As `get_ptr`, for a value known to hold the type.
  template <class R>
  requires std::is_reference_v<R> R get_ref();
  template <class R>
  requires std::is_reference_v<R> R get_ref()
  const;

  // The member with the key; null and an object gain it (null first becoming an object).
  BasicValue& operator[](std::string_view key);
  // The member, or null when there is none (or this is no object).
  const BasicValue& operator[](std::string_view key) const noexcept;
  // (A template, so that `v[0]` is an index and not a null key.)
  template <std::same_as<char> C>
  BasicValue& operator[](const C* key) {
    return (*this)[std::string_view(key)];
  }
  template <std::same_as<char> C>
  const BasicValue& operator[](const C* key) const noexcept {
    return (*this)[std::string_view(key)];
  }
  // The element; null and an array grow to hold it with nulls.
  BasicValue& operator[](std::size_t index);
  // The element, or null past the end (or when this is no array).
  const BasicValue& operator[](std::size_t index) const noexcept;

  iterator find(std::string_view key) noexcept;
  const_iterator find(std::string_view key) const noexcept;
  bool contains(std::string_view key) const noexcept;

  // Null becomes an array first; an object takes a [key, value] pair.
  void push_back(BasicValue value);
  void push_back(std::initializer_list<BasicValue> list) { push_back(BasicValue(list)); }
  template <class... A>
  BasicValue& emplace_back(A&&... args) {
    push_back(BasicValue(std::forward<A>(args)...));
    return back();
  }
  // Adds the member unless the key is there; null becomes an object first.
  std::pair<iterator, bool> emplace(std::string_view key, BasicValue value);
  // Every member of `other` set here; null becomes an object first.
  void update(const BasicValue& other);
  // Removes the member; gives how many were removed.
  std::size_t erase(std::string_view key);
  // Removes the element.
  void erase(std::size_t index);
  iterator erase(iterator at);
  // The value emptied of its kind: false, 0, "", [] or {}.
  void clear() noexcept;

  BasicValue& front();
  const BasicValue& front() const;
  BasicValue& back();
  const BasicValue& back() const;

  // Arrays' elements and objects' values; a primitive value is its own one element.
  iterator begin() noexcept;
  iterator end() noexcept;
  const_iterator begin() const noexcept;
  const_iterator end() const noexcept;
  // An object's members as (key, value); bindable as `auto& [key, value]`.
  Items<K, false> items() noexcept;
  Items<K, true> items() const noexcept;

  // Numbers equal by value across their kinds (1 == 1.0); see `equal` for the strict form.
  friend bool operator==(const BasicValue& a, const BasicValue& b) noexcept { return a.same(b); }

 private:
  template <Keys>
  friend class BasicValue;
  void release() noexcept;
  bool same(const BasicValue& other) const noexcept;
  object_t& become_object();
  array_t& become_array();

  Kind kind_ = Kind::Null;
  union Data {
    bool boolean;
    std::int64_t signed_value;
    std::uint64_t unsigned_value;
    double number;
    std::string* string;
    array_t* array;
    object_t* object;
  } data_{};
};

template <Keys K>
template <bool Const>
class BasicValue<K>::Iterator {
  using V = std::conditional_t<Const, const BasicValue, BasicValue>;
  using ArrayIt =
      std::conditional_t<Const, typename array_t::const_iterator, typename array_t::iterator>;
  using ObjectIt =
      std::conditional_t<Const, typename object_t::const_iterator, typename object_t::iterator>;

 public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = BasicValue;
  using difference_type = std::ptrdiff_t;
  using pointer = V*;
  using reference = V&;

  Iterator() = default;
  V& operator*() const noexcept {
    if (kind_ == Kind::Array) return *array_;
    if (kind_ == Kind::Object) return object_->second;
    return *value_;
  }
  V* operator->() const noexcept { return &**this; }
  // An object member's key; empty for anything else.
  const std::string& key() const noexcept {
    static const std::string none;
    return kind_ == Kind::Object ? object_->first : none;
  }
  V& value() const noexcept { return **this; }
  Iterator& operator++() noexcept {
    if (kind_ == Kind::Array) {
      ++array_;
    } else if (kind_ == Kind::Object) {
      ++object_;
    } else {
      past_ = true;
    }
    return *this;
  }
  Iterator operator++(int) noexcept {
    Iterator before = *this;
    ++*this;
    return before;
  }
  Iterator& operator--() noexcept {
    if (kind_ == Kind::Array) {
      --array_;
    } else if (kind_ == Kind::Object) {
      --object_;
    } else {
      past_ = false;
    }
    return *this;
  }
  Iterator operator--(int) noexcept {
    Iterator before = *this;
    --*this;
    return before;
  }
  // (A member: the values' explicit instantiation leaves friends of member templates undefined.)
  bool operator==(const Iterator& other) const noexcept {
    if (kind_ != other.kind_) return false;
    if (kind_ == Kind::Array) return array_ == other.array_;
    if (kind_ == Kind::Object) return object_ == other.object_;
    return value_ == other.value_ && past_ == other.past_;
  }
  // A const iterator from a mutable one. (A template: it must not stand in for the copy.)
  template <bool Other>
  requires(Const && !Other) Iterator(const Iterator<Other>& other)
  noexcept
      : kind_(other.kind_),
        array_(other.array_),
        object_(other.object_),
        value_(other.value_),
        past_(other.past_) {}

 private:
  friend class BasicValue;
  friend class Iterator<true>;
  Kind kind_ = Kind::Null;
  ArrayIt array_{};
  ObjectIt object_{};
  V* value_ = nullptr;  // a primitive value
  bool past_ = true;
};

// An object's member as `items` gives it: its key and its value.
template <Keys K, bool Const>
class Item {
 public:
  const std::string& key() const noexcept { return at_.key(); }
  auto& value() const noexcept { return *at_; }
  template <std::size_t N>
  decltype(auto) get() const noexcept {
    if constexpr (N == 0) {
      return key();
    } else {
      return value();
    }
  }

  friend bool operator==(const Item& a, const Item& b) noexcept { return a.at_ == b.at_; }

 private:
  friend class ItemIterator<K, Const>;
  typename BasicValue<K>::template Iterator<Const> at_;
};

template <Keys K, bool Const>
class ItemIterator {
 public:
  using value_type = Item<K, Const>;
  using difference_type = std::ptrdiff_t;
  ItemIterator() = default;
  explicit ItemIterator(typename BasicValue<K>::template Iterator<Const> at) noexcept {
    item_.at_ = at;
  }
  const Item<K, Const>& operator*() const noexcept { return item_; }
  ItemIterator& operator++() noexcept {
    ++item_.at_;
    return *this;
  }
  ItemIterator operator++(int) noexcept {
    ItemIterator before = *this;
    ++*this;
    return before;
  }
  friend bool operator==(const ItemIterator& a, const ItemIterator& b) noexcept {
    return a.item_ == b.item_;
  }

 private:
  Item<K, Const> item_;
};

template <Keys K, bool Const>
class Items {
  using At = typename BasicValue<K>::template Iterator<Const>;

 public:
  using iterator = ItemIterator<K, Const>;
  iterator begin() const noexcept { return iterator(first_); }
  iterator end() const noexcept { return iterator(last_); }

 private:
  friend class BasicValue<K>;
  Items(At first, At last) : first_(first), last_(last) {}
  At first_;
  At last_;
};

// --- Inline bodies -----------------------------------------------------------------------------

template <Keys K>
template <class P>
requires std::is_pointer_v<P> P BasicValue<K>::get_ptr()
noexcept {
  using T = std::remove_cv_t<std::remove_pointer_t<P>>;
  if constexpr (std::same_as<T, bool>) {
    return kind_ == Kind::Boolean ? &data_.boolean : nullptr;
  } else if constexpr (std::same_as<T, std::int64_t>) {
    return kind_ == Kind::Signed ? &data_.signed_value : nullptr;
  } else if constexpr (std::same_as<T, std::uint64_t>) {
    return kind_ == Kind::Unsigned ? &data_.unsigned_value : nullptr;
  } else if constexpr (std::same_as<T, double>) {
    return kind_ == Kind::Float ? &data_.number : nullptr;
  } else if constexpr (std::same_as<T, std::string>) {
    return kind_ == Kind::String ? data_.string : nullptr;
  } else if constexpr (std::same_as<T, array_t>) {
    return kind_ == Kind::Array ? data_.array : nullptr;
  } else {
    static_assert(std::same_as<T, object_t>, "a JSON value holds no such type");
    return kind_ == Kind::Object ? data_.object : nullptr;
  }
}

template <Keys K>
template <class P>
requires std::is_pointer_v<P> P BasicValue<K>::get_ptr()
const noexcept {
  static_assert(std::is_const_v<std::remove_pointer_t<P>>, "a const value gives const payloads");
  return const_cast<BasicValue*>(this)->template get_ptr<P>();
}

template <Keys K>
template <class R>
requires std::is_reference_v<R> R BasicValue<K>::get_ref() {
  auto* p = get_ptr<std::add_pointer_t<std::remove_reference_t<R>>>();
  if (!p) detail::misuse("get_ref of another kind of value");
  return *p;
}

template <Keys K>
template <class R>
requires std::is_reference_v<R> R BasicValue<K>::get_ref()
const {
  auto* p = get_ptr<std::add_pointer_t<std::remove_reference_t<R>>>();
  if (!p) detail::misuse("get_ref of another kind of value");
  return *p;
}

// The compact form (for test failures and logs).
std::ostream& operator<<(std::ostream& out, const Value& value);
std::ostream& operator<<(std::ostream& out, const OrderedValue& value);

extern template class BasicValue<Keys::Sorted>;
extern template class BasicValue<Keys::Inserted>;

}  // namespace qel_core::json

template <qel_core::json::Keys K, bool Const>
struct std::tuple_size<qel_core::json::Item<K, Const>> : std::integral_constant<std::size_t, 2> {};
template <qel_core::json::Keys K, bool Const>
struct std::tuple_element<0, qel_core::json::Item<K, Const>> {
  using type = const std::string;
};
template <qel_core::json::Keys K, bool Const>
struct std::tuple_element<1, qel_core::json::Item<K, Const>> {
  using type =
      std::conditional_t<Const, const qel_core::json::BasicValue<K>, qel_core::json::BasicValue<K>>;
};
