// TextBuffer: the bytes of a reply as they arrive, in one buffer from new[]
// that a zstring can take over whole (zstring::adopt), so that a large
// article is received, parsed and saved where it first landed.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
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
    // Bytes that can follow the text before the buffer must grow.
    std::size_t room() const { return capacity_ - size_; }
    std::string_view view() const { return {data_ ? data_ : "", size_}; }

    // Room for n bytes of text, and kSpare more past it (what a zstring
    // keeps past its text). False, the text as it was, when memory is short.
    bool Reserve(std::size_t n) {
        if (n <= capacity_) return true;
        char* fresh = new (std::nothrow) char[n + kSpare];
        if (!fresh) return false;
        if (size_) std::memcpy(fresh, data_, size_);
        delete[] data_;
        data_ = fresh;
        capacity_ = n;
        return true;
    }
    bool Append(const char* bytes, std::size_t n) {
        if (size_ + n > capacity_ && !Reserve(std::max(size_ + n, capacity_ * 2))) return false;
        if (n) std::memcpy(data_ + size_, bytes, n);
        size_ += n;
        return true;
    }
    void Assign(std::string_view bytes) {
        size_ = 0;
        Append(bytes.data(), bytes.size());
    }
    // n at most the size plus the room: bytes written past the text are kept.
    void Resize(std::size_t n) { size_ = n <= capacity_ ? n : capacity_; }
    void Clear() { size_ = 0; }
    // Bytes of the buffer Release hands out.
    std::size_t allocated() const { return data_ ? capacity_ + kSpare : 0; }
    // Hands the buffer to the caller, who delete[]s it; the object is empty
    // afterwards.
    char* Release() {
        char* out = data_;
        data_ = nullptr;
        size_ = capacity_ = 0;
        return out;
    }
    void Swap(TextBuffer& other) {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(capacity_, other.capacity_);
    }

private:
    static constexpr std::size_t kSpare = 32;

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};
