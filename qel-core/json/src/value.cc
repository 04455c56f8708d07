// The values' bodies: their payloads on the pooled allocator, the builders and equality.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

#include "qel_core/json/json.h"

namespace qel_core::json {

namespace detail {

// Holds JSON values as a kind tag beside a small union of data: scalars sit in place, while
// strings, arrays and objects live behind owned pointers to pooled memory. The tag and the pointer
// must change together, since release() and the copies choose what to do by the tag alone. Writing
// into a null turns it into the container needed, through become_object() or become_array(), and
// reading something absent gives a shared null. A use that fits neither rule prints a message and
// aborts the process instead of throwing. One template serves sorted and insertion-ordered
// objects, with `if constexpr` where their containers differ.
void misuse(const char* what) noexcept {
  std::fprintf(stderr, "qel: a JSON value was misused: %s\n", what);
  std::abort();
}

}  // namespace detail

namespace {

// If the constructor throws, the memory goes back to the pool before the exception moves on, so
// nothing leaks. What this returns must be given up through unmade(), not `delete`.
template <class T, class... A>
T* made(A&&... args) {
  PooledAllocator<T> pool;
  T* p = pool.allocate(1);
  try {
    return new (p) T(std::forward<A>(args)...);
  } catch (...) {
    pool.deallocate(p, 1);
    throw;
  }
}

template <class T>
void unmade(T* p) noexcept {
  p->~T();
  PooledAllocator<T>{}.deallocate(p, 1);
}

template <class V>
bool pair_shaped(const V& v) {
  return v.is_array() && v.size() == 2 && v[std::size_t{0}].is_string();
}

// Uses the container's own lookup when it has one that takes a string_view, otherwise scans from
// the front, so a lookup there costs time in proportion to the number of members. Taking `Object&`
// lets one body serve const and mutable containers.
template <class Object>
auto find_member(Object& members, std::string_view key) {
  if constexpr (requires { members.find(key); }) {
    return members.find(key);
  } else {
    return std::find_if(members.begin(), members.end(),
                        [key](const auto& m) { return m.first == key; });
  }
}

}  // namespace

template <Keys K>
BasicValue<K>::BasicValue(std::string text) : kind_(Kind::String) {
  data_.string = made<std::string>(std::move(text));
}

template <Keys K>
BasicValue<K>::BasicValue(array_t elements) : kind_(Kind::Array) {
  data_.array = made<array_t>(std::move(elements));
}

template <Keys K>
BasicValue<K>::BasicValue(object_t members) : kind_(Kind::Object) {
  data_.object = made<object_t>(std::move(members));
}

// Converts between the two key orders. Nested values are converted as well, because a child has
// the same key order as its parent.
template <Keys K>
template <Keys Other>
requires(Other != K) BasicValue<K>::BasicValue(const BasicValue<Other>& other)
    : kind_(other.kind_) {
  switch (kind_) {
    case Kind::String:
      data_.string = made<std::string>(*other.data_.string);
      break;
    case Kind::Array: {
      array_t& elements = *(data_.array = made<array_t>());
      elements.reserve(other.data_.array->size());
      for (const auto& element : *other.data_.array) elements.emplace_back(element);
      break;
    }
    case Kind::Object:
      data_.object = made<object_t>();
      // operator[] finds the kind already set to Object and the container in place, so it adds to
      // this object and does not make another. For sorted keys this is also what puts the members
      // in order.
      for (const auto& [key, member] : *other.data_.object) (*this)[key] = BasicValue(member);
      break;
    default:
      // The two unions are distinct types, so a scalar, or the empty data of a null, is carried
      // over as bytes.
      std::memcpy(&data_, &other.data_, sizeof data_);
      break;
  }
}

// A list whose elements are all [string, value] pairs becomes an object, any other list an array:
// {{"a", 1}} is {"a": 1}, while {1, 2} is [1, 2]. An empty list passes the test too and becomes an
// empty object. Use array() where an array of such pairs is meant.
template <Keys K>
BasicValue<K>::BasicValue(std::initializer_list<BasicValue> list) {
  if (std::all_of(list.begin(), list.end(), pair_shaped<BasicValue>)) {
    object_t& members = become_object();
    // Of two equal keys the first stays, as the library this replaced kept it.
    if constexpr (K == Keys::Inserted) members.reserve(list.size());
    for (const BasicValue& pair : list) {
      emplace(*(*pair.data_.array)[0].data_.string, (*pair.data_.array)[1]);
    }
  } else {
    become_array().assign(list.begin(), list.end());
  }
}

// The initializer copies the other value's pointer first; the switch then replaces it with a
// payload of its own, so that two values do not own the same memory. Scalars are complete after
// the initializer.
template <Keys K>
BasicValue<K>::BasicValue(const BasicValue& other) : kind_(other.kind_), data_(other.data_) {
  switch (kind_) {
    case Kind::String:
      data_.string = made<std::string>(*other.data_.string);
      break;
    case Kind::Array:
      data_.array = made<array_t>(*other.data_.array);
      break;
    case Kind::Object:
      data_.object = made<object_t>(*other.data_.object);
      break;
    default:
      break;
  }
}

template <Keys K>
BasicValue<K>& BasicValue<K>::operator=(const BasicValue& other) {
  // The copy is finished before this value is touched, so an exception while copying leaves it as
  // it was. It also allows assigning a value from one of its own members.
  if (this != &other) *this = BasicValue(other);
  return *this;
}

template <Keys K>
BasicValue<K>& BasicValue<K>::operator=(BasicValue&& other) noexcept {
  if (this == &other) return *this;
  // Taken before the old payload goes: `other` may live inside it (v = std::move(v["x"])).
  const Kind kind = other.kind_;
  const Data data = other.data_;
  // Emptied before release(), so that destroying the old payload, with `other` perhaps inside it,
  // does not free what has just been taken.
  other.kind_ = Kind::Null;
  other.data_ = {};
  release();
  kind_ = kind;
  data_ = data;
  return *this;
}

// Leaves a valid null behind, so a second call does nothing. Elements free their own payloads as
// the container is destroyed.
template <Keys K>
void BasicValue<K>::release() noexcept {
  switch (kind_) {
    case Kind::String:
      unmade(data_.string);
      break;
    case Kind::Array:
      unmade(data_.array);
      break;
    case Kind::Object:
      unmade(data_.object);
      break;
    default:
      break;
  }
  kind_ = Kind::Null;
  data_ = {};
}

// Skips the pair test of the list constructor, so array({{"a", 1}}) stays [["a", 1]].
template <Keys K>
BasicValue<K> BasicValue<K>::array(std::initializer_list<BasicValue> elements) {
  BasicValue out;
  out.become_array().assign(elements.begin(), elements.end());
  return out;
}

template <Keys K>
BasicValue<K> BasicValue<K>::object(std::initializer_list<BasicValue> members) {
  if (!std::all_of(members.begin(), members.end(), pair_shaped<BasicValue>)) {
    detail::misuse("an object made of something other than [key, value] pairs");
  }
  return BasicValue(members);  // no members at all is the empty object
}

// A null becomes an empty object, which lets v["a"]["b"] = 1 build its levels as it goes; another
// kind aborts. The tag is set after the allocation, so if that throws the value is still a plain
// null.
template <Keys K>
typename BasicValue<K>::object_t& BasicValue<K>::become_object() {
  if (kind_ == Kind::Null) {
    data_.object = made<object_t>();
    kind_ = Kind::Object;
  }
  if (kind_ != Kind::Object) detail::misuse("a member of a value that is no object");
  return *data_.object;
}

template <Keys K>
typename BasicValue<K>::array_t& BasicValue<K>::become_array() {
  if (kind_ == Kind::Null) {
    data_.array = made<array_t>();
    kind_ = Kind::Array;
  }
  if (kind_ != Kind::Array) detail::misuse("an element of a value that is no array");
  return *data_.array;
}

// A scalar counts as one element, in line with begin() and end(), and so does a string whatever
// its length.
template <Keys K>
std::size_t BasicValue<K>::size() const noexcept {
  switch (kind_) {
    case Kind::Null:
      return 0;
    case Kind::Array:
      return data_.array->size();
    case Kind::Object:
      return data_.object->size();
    default:
      return 1;
  }
}

// Looks a member up and adds a null one if it is absent, so even a read through a non-const value
// can change the object. With inserted keys, adding a member may move the others and leave earlier
// references dangling.
template <Keys K>
BasicValue<K>& BasicValue<K>::operator[](std::string_view key) {
  object_t& members = become_object();
  if constexpr (K == Keys::Sorted) {
    // lower_bound finds the key or the place where it belongs, and that place then serves as the
    // hint, which spares a second search.
    auto at = members.lower_bound(key);
    if (at == members.end() || at->first != key) {
      at = members.emplace_hint(at, std::string(key), BasicValue());
    }
    return at->second;
  } else {
    auto at = find_member(members, key);
    if (at != members.end()) return at->second;
    return members.emplace_back(std::string(key), BasicValue()).second;
  }
}

namespace {
// Stand for whatever is absent in the const operator[], which returns a reference and so needs an
// object that outlives the call.
const Value kNoValue;
const OrderedValue kNoOrderedValue;
}  // namespace

template <Keys K>
const BasicValue<K>& BasicValue<K>::operator[](std::string_view key) const noexcept {
  const auto none = []() -> const BasicValue& {
    // The two nulls have different types, so the choice must be made at compile time; an ordinary
    // `if` would not compile.
    if constexpr (K == Keys::Sorted) {
      return kNoValue;
    } else {
      return kNoOrderedValue;
    }
  };
  if (kind_ != Kind::Object) return none();
  const auto at = find_member(std::as_const(*data_.object), key);
  return at == data_.object->end() ? none() : at->second;
}

// Grows the array to reach the index, filling the gap with nulls: index 3 on an array of one
// element gives four. Growing can move the elements, so references to them do not survive it.
template <Keys K>
BasicValue<K>& BasicValue<K>::operator[](std::size_t index) {
  array_t& elements = become_array();
  if (index >= elements.size()) elements.resize(index + 1);
  return elements[index];
}

template <Keys K>
const BasicValue<K>& BasicValue<K>::operator[](std::size_t index) const noexcept {
  if (kind_ != Kind::Array || index >= data_.array->size()) {
    if constexpr (K == Keys::Sorted) {
      return kNoValue;
    } else {
      return kNoOrderedValue;
    }
  }
  return (*data_.array)[index];
}

template <Keys K>
typename BasicValue<K>::iterator BasicValue<K>::find(std::string_view key) noexcept {
  // On a value that is no object the answer is its end(), so the usual comparison with end() works
  // for any kind.
  if (kind_ != Kind::Object) return end();
  iterator out = end();
  out.object_ = find_member(*data_.object, key);
  return out;
}

// Dropping const is harmless here, as the other overload only searches and the result is handed
// out as a const_iterator.
template <Keys K>
typename BasicValue<K>::const_iterator BasicValue<K>::find(std::string_view key) const noexcept {
  return const_cast<BasicValue*>(this)->find(key);
}

template <Keys K>
bool BasicValue<K>::contains(std::string_view key) const noexcept {
  return kind_ == Kind::Object &&
         find_member(std::as_const(*data_.object), key) != data_.object->end();
}

template <Keys K>
void BasicValue<K>::push_back(BasicValue value) {
  // An object takes a [key, value] pair as a member, and a key already present keeps its old
  // value, because emplace() does not overwrite.
  if (kind_ == Kind::Object) {
    if (!pair_shaped(value)) detail::misuse("an object given something other than a [key, value]");
    // The key is a view into element 0 of the pair; only element 1 is moved from, so the view
    // stays good during the call.
    emplace(*(*value.data_.array)[0].data_.string, std::move((*value.data_.array)[1]));
    return;
  }
  become_array().push_back(std::move(value));
}

// Inserts only if the key is new; the flag tells which happened, and the iterator leads to the
// member in either case. `value` is dropped when the key exists.
template <Keys K>
std::pair<typename BasicValue<K>::iterator, bool> BasicValue<K>::emplace(std::string_view key,
                                                                         BasicValue value) {
  object_t& members = become_object();
  iterator out = end();
  out.object_ = find_member(members, key);
  if (out.object_ != members.end()) return {out, false};
  if constexpr (K == Keys::Sorted) {
    out.object_ = members.emplace(std::string(key), std::move(value)).first;
  } else {
    members.emplace_back(std::string(key), std::move(value));
    out.object_ = std::prev(members.end());
  }
  return {out, true};
}

// Overwrites members that exist, unlike emplace(), and replaces nested objects whole instead of
// merging them. A null target becomes an object even when `other` has no members.
template <Keys K>
void BasicValue<K>::update(const BasicValue& other) {
  become_object();
  if (other.kind_ != Kind::Object) detail::misuse("an object updated from something else");
  for (const auto& [key, member] : *other.data_.object) (*this)[key] = member;
}

// An absent key is no error and gives 0, but calling this on a value that is no object aborts,
// null included.
template <Keys K>
std::size_t BasicValue<K>::erase(std::string_view key) {
  if (kind_ != Kind::Object) detail::misuse("a member erased from a value that is no object");
  const auto at = find_member(*data_.object, key);
  if (at == data_.object->end()) return 0;
  data_.object->erase(at);
  return 1;
}

template <Keys K>
void BasicValue<K>::erase(std::size_t index) {
  if (kind_ != Kind::Array || index >= data_.array->size()) {
    detail::misuse("an element erased that is not there");
  }
  data_.array->erase(data_.array->begin() + static_cast<std::ptrdiff_t>(index));
}

// Returns the iterator after the erased element, so a loop that erases must go on from the result.
// Only the kinds are compared, so the caller must pass an iterator of this very value.
template <Keys K>
typename BasicValue<K>::iterator BasicValue<K>::erase(iterator at) {
  iterator out = at;
  if (kind_ == Kind::Array && at.kind_ == Kind::Array) {
    out.array_ = data_.array->erase(at.array_);
  } else if (kind_ == Kind::Object && at.kind_ == Kind::Object) {
    out.object_ = data_.object->erase(at.object_);
  } else {
    detail::misuse("an element erased by an iterator of another value");
  }
  return out;
}

// Empties the content but keeps the kind: a string becomes "", a number 0, an array [], and none
// of them turns into null.
template <Keys K>
void BasicValue<K>::clear() noexcept {
  switch (kind_) {
    case Kind::Boolean:
      data_.boolean = false;
      break;
    case Kind::Unsigned:
      data_.unsigned_value = 0;
      break;
    case Kind::Signed:
      data_.signed_value = 0;
      break;
    case Kind::Float:
      data_.number = 0.0;
      break;
    case Kind::String:
      data_.string->clear();
      break;
    case Kind::Array:
      data_.array->clear();
      break;
    case Kind::Object:
      data_.object->clear();
      break;
    case Kind::Null:
      break;
  }
}

template <Keys K>
BasicValue<K>& BasicValue<K>::front() {
  if (empty()) detail::misuse("the first element of an empty value");
  return *begin();
}
template <Keys K>
const BasicValue<K>& BasicValue<K>::front() const {
  return const_cast<BasicValue*>(this)->front();
}
template <Keys K>
BasicValue<K>& BasicValue<K>::back() {
  if (empty()) detail::misuse("the last element of an empty value");
  // For a scalar the step back from end() has to land on the value itself, as its range holds just
  // that.
  return *std::prev(end());
}
template <Keys K>
const BasicValue<K>& BasicValue<K>::back() const {
  return const_cast<BasicValue*>(this)->back();
}

template <Keys K>
typename BasicValue<K>::iterator BasicValue<K>::begin() noexcept {
  iterator out;
  out.kind_ = kind_;
  if (kind_ == Kind::Array) {
    out.array_ = data_.array->begin();
  } else if (kind_ == Kind::Object) {
    out.object_ = data_.object->begin();
  } else {
    out.value_ = this;
    // A null starts out already past its end, so begin() carries the same state as end() and a
    // loop over it does not run. Other scalars give one step, the value itself.
    out.past_ = kind_ == Kind::Null;
  }
  return out;
}

template <Keys K>
typename BasicValue<K>::iterator BasicValue<K>::end() noexcept {
  iterator out;
  out.kind_ = kind_;
  if (kind_ == Kind::Array) {
    out.array_ = data_.array->end();
  } else if (kind_ == Kind::Object) {
    out.object_ = data_.object->end();
  } else {
    out.value_ = this;
    out.past_ = true;
  }
  return out;
}

template <Keys K>
typename BasicValue<K>::const_iterator BasicValue<K>::begin() const noexcept {
  return const_cast<BasicValue*>(this)->begin();
}
template <Keys K>
typename BasicValue<K>::const_iterator BasicValue<K>::end() const noexcept {
  return const_cast<BasicValue*>(this)->end();
}

template <Keys K>
Items<K, false> BasicValue<K>::items() noexcept {
  return {begin(), end()};
}
template <Keys K>
Items<K, true> BasicValue<K>::items() const noexcept {
  return {begin(), end()};
}

// Equal kinds compare their payloads, and containers compare their elements in turn. Different
// kinds can be equal only if both are numbers, so false is unlike 0 and null unlike an empty
// array.
template <Keys K>
bool BasicValue<K>::same(const BasicValue& other) const noexcept {
  const Kind a = kind_;
  const Kind b = other.kind_;
  if (a == b) {
    switch (a) {
      case Kind::Null:
        return true;
      case Kind::Boolean:
        return data_.boolean == other.data_.boolean;
      case Kind::Unsigned:
        return data_.unsigned_value == other.data_.unsigned_value;
      case Kind::Signed:
        return data_.signed_value == other.data_.signed_value;
      case Kind::Float:
        // Ordinary floating point equality, so a NaN differs even from itself.
        return data_.number == other.data_.number;
      case Kind::String:
        return *data_.string == *other.data_.string;
      case Kind::Array:
        return *data_.array == *other.data_.array;
      case Kind::Object:
        return *data_.object == *other.data_.object;
    }
  }
  // Numbers of two kinds compare as the library this replaced did: a float as a double, and an
  // unsigned integer against a signed one as a signed 64-bit number.
  const auto as_double = [](const BasicValue& v) {
    return v.kind_ == Kind::Signed ? static_cast<double>(v.data_.signed_value)
                                   : static_cast<double>(v.data_.unsigned_value);
  };
  // A large integer is rounded on its way to double, so 9007199254740993 equals the float
  // 9007199254740992.0.
  if (a == Kind::Float && other.is_number_integer()) return data_.number == as_double(other);
  if (b == Kind::Float && is_number_integer()) return as_double(*this) == other.data_.number;
  const auto as_signed = [](const BasicValue& v) {
    return v.kind_ == Kind::Signed ? v.data_.signed_value
                                   : static_cast<std::int64_t>(v.data_.unsigned_value);
  };
  // Above the signed range the unsigned number wraps, so the unsigned 18446744073709551615 equals
  // the signed -1.
  if (is_number_integer() && other.is_number_integer()) return as_signed(*this) == as_signed(other);
  return false;
}

// The member bodies are in this source and not in the header, so both key orders must be
// instantiated here for other sources to link.
template class BasicValue<Keys::Sorted>;
template class BasicValue<Keys::Inserted>;
// Instantiating the class does not instantiate its member templates, so the two conversions are
// named separately.
template BasicValue<Keys::Sorted>::BasicValue(const BasicValue<Keys::Inserted>&);
template BasicValue<Keys::Inserted>::BasicValue(const BasicValue<Keys::Sorted>&);

std::ostream& operator<<(std::ostream& out, const Value& value) {
  return out << write_compact(value);
}
std::ostream& operator<<(std::ostream& out, const OrderedValue& value) {
  return out << write_compact(value);
}

}  // namespace qel_core::json
