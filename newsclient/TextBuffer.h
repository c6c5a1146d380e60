// TextBuffer: the bytes of a reply as they arrive, in one buffer from new[]
// that a zstring can take over whole (zstring::adopt), so that a large
// article is received, parsed and saved where it first landed.
//
// Unlike a std::vector, the buffer always has kSpare bytes behind its text
// capacity (the room a zstring keeps past its text), which TextCapacity does
// not count and AllocatedBytes does; and every growth that fails says so,
// leaving the text as it was.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <string_view>
#include <utility>

class TextBuffer {
public:
    TextBuffer() = default;
    ~TextBuffer() { delete[] data_; }
    TextBuffer(const TextBuffer&) = delete;
    TextBuffer& operator=(const TextBuffer&) = delete;

    char* data() { return data_; }
    const char* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::string_view view() const { return {data_ ? data_ : "", size_}; }

    // Bytes of text the buffer holds before it must grow; the spare bytes
    // behind them are not counted.
    std::size_t TextCapacity() const { return textCapacity_; }
    // Bytes that can follow the text before the buffer must grow.
    std::size_t Room() const { return textCapacity_ - size_; }
    // Bytes of the buffer Release hands out: the text capacity and the spare.
    std::size_t allocated() const { return data_ ? textCapacity_ + kSpare : 0; }
    // Buffers allocated for the text so far (each growth is one).
    std::size_t Allocations() const { return allocations_; }

    // A text capacity of at least n bytes. False, the text as it was, when
    // memory is short.
    bool ReserveText(std::size_t n) {
        if (n <= textCapacity_) return true;
        if (n > kLargest) return false;
        char* fresh = new (std::nothrow) char[n + kSpare];
        if (!fresh) return false;
        if (size_) std::memcpy(fresh, data_, size_);
        delete[] data_;
        data_ = fresh;
        textCapacity_ = n;
        ++allocations_;
        return true;
    }
    // Room for at least n more bytes. A buffer that must grow at least
    // doubles its text capacity, so text that arrives in small pieces is
    // moved a number of times that grows with the logarithm of its size.
    bool MakeRoom(std::size_t n) {
        if (Room() >= n) return true;
        if (n > kLargest - size_) return false;
        const std::size_t doubled = textCapacity_ <= kLargest / 2 ? textCapacity_ * 2 : kLargest;
        return ReserveText(std::max(size_ + n, doubled));
    }
    // False, the text as it was, when the buffer cannot grow.
    bool Append(const char* bytes, std::size_t n) {
        if (!MakeRoom(n)) return false;
        if (n) std::memcpy(data_ + size_, bytes, n);
        size_ += n;
        return true;
    }
    // False, the text as it was, when the buffer cannot grow.
    bool Assign(std::string_view bytes) {
        if (!ReserveText(bytes.size())) return false;
        if (!bytes.empty()) std::memmove(data_, bytes.data(), bytes.size());
        size_ = bytes.size();
        return true;
    }
    // The n bytes written into the room past the text join it. False,
    // nothing changed, when n is more than the room.
    bool Extend(std::size_t n) {
        if (n > Room()) return false;
        size_ += n;
        return true;
    }
    // Keeps at most the first n bytes of the text.
    void Truncate(std::size_t n) { size_ = std::min(size_, n); }
    void Clear() { size_ = 0; }
    // Hands the buffer to the caller, who delete[]s it; the object is empty
    // afterwards.
    char* Release() {
        char* out = data_;
        data_ = nullptr;
        size_ = textCapacity_ = 0;
        allocations_ = 0;
        return out;
    }
    void Swap(TextBuffer& other) {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(textCapacity_, other.textCapacity_);
        std::swap(allocations_, other.allocations_);
    }

private:
    static constexpr std::size_t kSpare = 32;
    // The largest text capacity: its spare bytes still fit in a size.
    static constexpr std::size_t kLargest = std::numeric_limits<std::size_t>::max() - kSpare;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t textCapacity_ = 0;
    std::size_t allocations_ = 0;
};
