// Little-endian fields of BIFF8 records: the readers check the bounds so that a
// damaged file ends in a clear error instead of a read past the buffer.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <stdexcept>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace jizdomat::biff {

// A byte grown into a Bytes by resize() is left as it was, not zeroed: every
// such buffer is read or written into at once, and zeroing the 3 MiB a book's
// stream is read into cost a tenth of an append's instructions. Bytes whose
// value matters are given it (resize(n, 0), push_back).
template <typename T>
struct UnzeroedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UnzeroedAllocator<U>;
    };
    UnzeroedAllocator() = default;
    template <typename U>
    UnzeroedAllocator(const UnzeroedAllocator<U>&) noexcept
    {
    }
    template <typename U>
    void construct(U* at) noexcept
    {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args)
    {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

using Bytes = std::vector<std::uint8_t, UnzeroedAllocator<std::uint8_t>>;

// Thrown for a record that is shorter than its fields; the workbook turns it
// into an error that names the file. The codec's own findings about damaged
// records derive from it and carry their kind.
class DamagedRecord : public std::runtime_error {
public:
    DamagedRecord() : DamagedRecord("record shorter than its fields") { }

protected:
    explicit DamagedRecord(const std::string& what) : std::runtime_error(what) { }
};

inline void RequireBytes(std::span<const std::uint8_t> data, std::size_t offset, std::size_t count)
{
    if (offset > data.size() || data.size() - offset < count) {
        throw DamagedRecord();
    }
}

// Fields whose bytes are already known to be there (a record's length
// checked once), read without a check of their own.
inline std::uint16_t LoadU16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline std::uint32_t LoadU32(const std::uint8_t* at)
{
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 8) |
           (static_cast<std::uint32_t>(at[2]) << 16) | (static_cast<std::uint32_t>(at[3]) << 24);
}

inline std::uint16_t ReadU16(std::span<const std::uint8_t> data, std::size_t offset)
{
    RequireBytes(data, offset, 2);
    return static_cast<std::uint16_t>(data[offset] | (data[offset + 1] << 8));
}

inline std::uint32_t ReadU32(std::span<const std::uint8_t> data, std::size_t offset)
{
    RequireBytes(data, offset, 4);
    return static_cast<std::uint32_t>(data[offset]) | (static_cast<std::uint32_t>(data[offset + 1]) << 8) |
           (static_cast<std::uint32_t>(data[offset + 2]) << 16) | (static_cast<std::uint32_t>(data[offset + 3]) << 24);
}

inline double ReadF64(std::span<const std::uint8_t> data, std::size_t offset)
{
    RequireBytes(data, offset, 8);
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) {
        bits = (bits << 8) | data[offset + static_cast<std::size_t>(i)];
    }
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

inline void PutU8(Bytes& out, std::uint8_t value)
{
    out.push_back(value);
}

inline void PutU16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

inline void PutU32(Bytes& out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

inline void PutF64(Bytes& out, double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
}

inline void SetU16(Bytes& out, std::size_t offset, std::uint16_t value)
{
    out.at(offset) = static_cast<std::uint8_t>(value);
    out.at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

inline void SetU32(Bytes& out, std::size_t offset, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i) {
        out.at(offset + i) = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

}  // namespace jizdomat::biff
