#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "layouts.h"

namespace vellaro {

// The ticks cut from a block, in order: a growing array, as a vector of them would be, but
// whose room a kernel may take without filling it first (room_for, then added), so that
// each tick is written once, straight into its place, and no count is kept in memory per
// tick. Kept from block to block, it grows to the most ticks of a block and stays there.
class TickList {
  public:
    static_assert(std::is_trivially_copyable_v<Tick> && std::is_trivially_destructible_v<Tick>);

    TickList() = default;
    TickList(const TickList& other) { *this = other; }
    TickList& operator=(const TickList& other) {
        if (this != &other) {
            clear();
            if (!other.empty()) {  // an empty list may hold no memory to copy from
                std::memcpy(room_for(other.size()), other.data(), other.size() * sizeof(Tick));
                size_ = other.size();
            }
        }
        return *this;
    }
    TickList(TickList&& other) noexcept { *this = std::move(other); }
    TickList& operator=(TickList&& other) noexcept {
        ticks_ = std::move(other.ticks_);
        capacity_ = std::exchange(other.capacity_, 0);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    std::size_t size() const noexcept { return size_; }
    bool empty() const noexcept { return size_ == 0; }
    std::size_t capacity() const noexcept { return capacity_; }
    Tick* data() noexcept { return ticks_.get(); }
    const Tick* data() const noexcept { return ticks_.get(); }
    Tick* begin() noexcept { return data(); }
    Tick* end() noexcept { return data() + size_; }
    const Tick* begin() const noexcept { return data(); }
    const Tick* end() const noexcept { return data() + size_; }
    Tick& operator[](std::size_t i) noexcept { return data()[i]; }
    const Tick& operator[](std::size_t i) const noexcept { return data()[i]; }
    const Tick& front() const noexcept { return data()[0]; }
    const Tick& back() const noexcept { return data()[size_ - 1]; }
    operator std::span<const Tick>() const noexcept { return {data(), size_}; }

    void clear() noexcept { size_ = 0; }
    void push_back(const Tick& tick) {
        *room_for(1) = tick;
        ++size_;
    }
    // A new tick at the end, every field zero.
    Tick& emplace_back() {
        Tick* tick = room_for(1);
        *tick = Tick{};
        ++size_;
        return *tick;
    }
    void pop_back() noexcept { --size_; }

    // Room for `count` ticks after the last: where the first of them goes. The room stays
    // until the list next grows; ticks written there count once added() says so.
    Tick* room_for(std::size_t count) {
        if (capacity_ - size_ < count) grow(size_ + count);
        return end();
    }
    const Tick* room_end() const noexcept { return data() + capacity_; }
    // The ticks written from end() on, up to new_end, are now in the list.
    void added(const Tick* new_end) noexcept { size_ = static_cast<std::size_t>(new_end - data()); }

  private:
    struct Free {
        void operator()(Tick* ticks) const noexcept { ::operator delete(ticks); }
    };

    void grow(std::size_t needed) {
        const std::size_t capacity = std::max({needed, capacity_ + capacity_ / 2, std::size_t{64}});
        std::unique_ptr<Tick[], Free> grown(
            static_cast<Tick*>(::operator new(capacity * sizeof(Tick))));
        if (size_ > 0) std::memcpy(grown.get(), data(), size_ * sizeof(Tick));
        ticks_ = std::move(grown);
        capacity_ = capacity;
    }

    std::unique_ptr<Tick[], Free> ticks_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

}  // namespace vellaro
