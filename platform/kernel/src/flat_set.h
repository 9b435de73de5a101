// Kernel-private: sets and maps of small keys (tags, addresses), each in one array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace qzk {

// Open addressing with linear probing: a view or a rebind of a large body puts tens of thousands
// of keys in its sets and maps, and a node per key cost more than the rest of the work. Key{} (0,
// null) may be held too. A map is walked with for_each, in no particular order.
template <typename Key, typename Value>
class FlatMap {
 public:
  void reserve(size_t n) {
    size_t want = 16;
    while (want < 2 * n) want *= 2;
    if (want > keys_.size()) grow(want);
  }
  // The key's value, or null.
  Value *find(Key k) {
    if (k == Key{}) return has_empty_ ? &empty_value_ : nullptr;
    if (keys_.empty()) return nullptr;
    const size_t i = at(k);
    return keys_[i] == k ? &value_at(i) : nullptr;
  }
  const Value *find(Key k) const { return const_cast<FlatMap *>(this)->find(k); }
  // The key's value, made (Value{}) when the key was not in; `added` tells which.
  Value &get(Key k, bool *added = nullptr) {
    if (k == Key{}) {
      if (added) *added = !has_empty_;
      has_empty_ = true;
      return empty_value_;
    }
    if (2 * (size_ + 1) > keys_.size()) grow(keys_.size() < 16 ? 16 : 2 * keys_.size());
    const size_t i = at(k);
    if (added) *added = keys_[i] != k;
    if (keys_[i] != k) {
      keys_[i] = k;
      value_at(i) = Value{};
      ++size_;
    }
    return value_at(i);
  }
  // Puts the value in unless the key is in already; false then (the held value stays).
  bool emplace(Key k, Value value) {
    bool added = false;
    Value &v = get(k, &added);
    if (added) v = std::move(value);
    return added;
  }
  size_t count(Key k) const { return find(k) ? 1 : 0; }
  size_t size() const { return size_ + (has_empty_ ? 1 : 0); }
  bool empty() const { return size() == 0; }
  // Empties the map and keeps its room.
  void clear() {
    if (empty()) return;
    for (Key &k : keys_) k = Key{};
    if constexpr (!kNoValues)
      for (Value &v : values_) v = Value{};
    size_ = 0;
    has_empty_ = false;
    empty_value_ = Value{};
  }
  // Calls f(key, value) for every entry, in no particular order.
  template <typename F>
  void for_each(F f) const {
    if (has_empty_) f(Key{}, empty_value_);
    for (size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i] != Key{}) f(keys_[i], value_at(i));
  }

 private:
  // The key's place, or the empty place where it would go.
  size_t at(Key k) const {
    const size_t mask = keys_.size() - 1;
    size_t i = static_cast<size_t>((bits(k) * 0x9E3779B97F4A7C15ull) >> 32) & mask;
    while (keys_[i] != k && keys_[i] != Key{}) i = (i + 1) & mask;
    return i;
  }
  static uint64_t bits(Key k) {
    if constexpr (std::is_pointer_v<Key>) return reinterpret_cast<uintptr_t>(k) >> 3;  // aligned
    else return static_cast<uint64_t>(static_cast<uint32_t>(k));
  }
  // A set's values are all the one empty value: it keeps no array of them.
  static constexpr bool kNoValues = std::is_empty_v<Value>;
  Value &value_at(size_t i) {
    if constexpr (kNoValues) return empty_value_;
    else return values_[i];
  }
  const Value &value_at(size_t i) const { return const_cast<FlatMap *>(this)->value_at(i); }
  void grow(size_t capacity) {
    std::vector<Key> old_keys = std::move(keys_);
    std::vector<Value> old_values = std::move(values_);
    keys_.assign(capacity, Key{});
    if constexpr (!kNoValues) values_.assign(capacity, Value{});
    size_ = 0;
    for (size_t i = 0; i < old_keys.size(); ++i) {
      if (old_keys[i] == Key{}) continue;
      if constexpr (kNoValues) get(old_keys[i]);
      else get(old_keys[i]) = std::move(old_values[i]);
    }
  }
  std::vector<Key> keys_;
  std::vector<Value> values_;
  size_t size_ = 0;
  bool has_empty_ = false;
  Value empty_value_{};
};

// A set of keys as a map whose values are empty.
template <typename Key>
class FlatSet {
 public:
  void reserve(size_t n) { map_.reserve(n); }
  // False when the key was in already.
  bool insert(Key k) {
    bool added = false;
    map_.get(k, &added);
    return added;
  }
  size_t count(Key k) const { return map_.find(k) ? 1 : 0; }
  size_t size() const { return map_.size(); }
  bool empty() const { return map_.empty(); }
  void clear() { map_.clear(); }

 private:
  struct Nothing {};
  FlatMap<Key, Nothing> map_;
};

}  // namespace qzk
