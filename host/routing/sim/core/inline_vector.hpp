// A vector that keeps its first N elements inside itself. A run holds tens
// of millions of routes and BGP paths, nearly all with one next hop and one
// or two paths: kept inside, they take no memory of their own (a heap block
// costs at least 32 bytes), and the vector is as small as std::vector (a
// library small vector adds a pointer and a capacity: 40 bytes for one next
// hop instead of 24). Only for trivially copyable elements.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>

namespace routesim {

template <typename T, uint32_t N>
class InlineVector {
    static_assert(std::is_trivially_copyable_v<T> && N > 0);

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    InlineVector() = default;
    InlineVector(std::initializer_list<T> values) {
        for (const T& value : values) push_back(value);
    }
    InlineVector(const InlineVector& other) { append(other); }
    InlineVector(InlineVector&& other) noexcept { take(other); }
    InlineVector& operator=(const InlineVector& other) {
        if (this != &other) {
            clear();
            append(other);
        }
        return *this;
    }
    InlineVector& operator=(InlineVector&& other) noexcept {
        if (this != &other) {
            release();
            take(other);
        }
        return *this;
    }
    ~InlineVector() { release(); }

    T* begin() { return data(); }
    T* end() { return data() + size_; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T& operator[](size_t i) { return data()[i]; }
    const T& operator[](size_t i) const { return data()[i]; }
    const T& front() const { return data()[0]; }

    void push_back(const T& value) {
        if (size_ == capacity_) grow();
        std::construct_at(data() + size_, value);
        ++size_;
    }
    // Puts value before at; the iterator to it.
    T* insert(const T* at, const T& value) {
        const size_t index = static_cast<size_t>(at - begin());
        push_back(value);
        std::rotate(begin() + index, end() - 1, end());
        return begin() + index;
    }
    void erase(const T* at) {
        const size_t index = static_cast<size_t>(at - begin());
        std::move(begin() + index + 1, end(), begin() + index);
        --size_;
    }
    void clear() { size_ = 0; }

    bool operator==(const InlineVector& other) const {
        return std::equal(begin(), end(), other.begin(), other.end());
    }

private:
    bool inside() const { return capacity_ == N; }
    T* data() { return inside() ? storage_.inside : storage_.many; }
    const T* data() const { return inside() ? storage_.inside : storage_.many; }

    void append(const InlineVector& other) {
        for (const T& value : other) push_back(value);
    }
    void take(InlineVector& other) {
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, N);
        std::memcpy(static_cast<void*>(&storage_), &other.storage_, sizeof storage_);
    }
    void grow() {
        const uint32_t capacity = capacity_ * 2;
        T* many = std::allocator<T>().allocate(capacity);
        std::uninitialized_copy(begin(), end(), many);
        release();
        storage_.many = many;
        capacity_ = capacity;
    }
    void release() {
        if (!inside()) std::allocator<T>().deallocate(storage_.many, capacity_);
        capacity_ = N;
    }

    uint32_t size_ = 0;
    uint32_t capacity_ = N;
    union Storage {
        Storage() : many(nullptr) {}
        T inside[N];
        T* many;
    } storage_;
};

} // namespace routesim
