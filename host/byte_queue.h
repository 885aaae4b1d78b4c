// Bytes in arrival order, taken from the front.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

// A plain vector and the index of its front: an empty queue costs no
// allocation, so that resetting the models stays cheap, and the taken front
// is dropped once it is half the storage, so that a queue that never quite
// empties does not grow.
class ByteQueue {
public:
    bool empty() const { return head_ == bytes_.size(); }
    std::size_t size() const { return bytes_.size() - head_; }
    std::uint8_t front() const { return bytes_[head_]; }
    const std::uint8_t* begin() const { return bytes_.data() + head_; }
    const std::uint8_t* end() const { return bytes_.data() + bytes_.size(); }

    // Empty, keeping the storage.
    void clear()
    {
        bytes_.clear();
        head_ = 0;
    }
    void push_back(std::uint8_t byte) { bytes_.push_back(byte); }
    void append(const std::vector<std::uint8_t>& bytes)
    {
        bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    }
    void pop_front()
    {
        ++head_;
        if (head_ == bytes_.size()) {
            clear();
        } else if (head_ * 2 >= bytes_.size() && head_ >= kCompactAfter) {
            bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(head_));
            head_ = 0;
        }
    }

private:
    static constexpr std::size_t kCompactAfter = 64;
    std::vector<std::uint8_t> bytes_;
    std::size_t head_ = 0;  // bytes before it are taken
};

}  // namespace host
