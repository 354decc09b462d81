// Records between processes of the platform: one record is one packet of a sequenced-packet
// Unix socket, optionally carrying one file descriptor. Writer and Reader encode the fields of
// a record in the machine's own byte order (both ends run on the same machine).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace plat::remote {

// The largest record either side sends or accepts.
constexpr size_t kMaxRecord = 256 * 1024;

class Writer {
public:
    template <class T>
    void put(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        const size_t at = bytes_.size();
        bytes_.resize(at + sizeof(T));
        std::memcpy(bytes_.data() + at, &value, sizeof(T));
    }
    void putBytes(const void* data, size_t length) {
        if (length == 0) return;
        const size_t at = bytes_.size();
        bytes_.resize(at + length);
        std::memcpy(bytes_.data() + at, data, length);
    }
    size_t size() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    void clear() { bytes_.clear(); }

private:
    std::vector<uint8_t> bytes_;
};

// Reads fields in order; once a read would pass the end, every further read fails and ok()
// stays false, so a short or malformed record is refused as a whole.
class Reader {
public:
    Reader(const uint8_t* data, size_t length) : data_(data), length_(length) {}
    template <class T>
    bool get(T* out) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (!ok_ || length_ - pos_ < sizeof(T)) return ok_ = false;
        std::memcpy(out, data_ + pos_, sizeof(T));
        pos_ += sizeof(T);
        return true;
    }
    // A view of the next `length` bytes (null when they are not there).
    const uint8_t* getBytes(size_t length) {
        if (!ok_ || length_ - pos_ < length) {
            ok_ = false;
            return nullptr;
        }
        const uint8_t* p = data_ + pos_;
        pos_ += length;
        return p;
    }
    bool ok() const { return ok_; }
    bool atEnd() const { return pos_ == length_; }
    size_t position() const { return pos_; }

private:
    const uint8_t* data_;
    size_t length_;
    size_t pos_ = 0;
    bool ok_ = true;
};

enum class IoResult { OK, TIMED_OUT, CLOSED };

// Sends one record (and `fd` when it is not -1) within `timeoutMs` milliseconds. `whileBlocked`,
// when given, is called each time the socket is full (the caller serves its own requests).
IoResult SendRecord(int socket, const void* data, size_t length, int fd, int timeoutMs,
                    void (*whileBlocked)() = nullptr);
// Receives one record without waiting; TIMED_OUT when none is there. A descriptor that came
// with it is stored in *fd (else -1); a record that was too long is refused as CLOSED.
IoResult ReceiveRecord(int socket, std::vector<uint8_t>* out, int* fd);

// Milliseconds left until `deadline` (a steady-clock time in ms), never negative.
int64_t NowMs();
int RemainingMs(int64_t deadline);

}  // namespace plat::remote
