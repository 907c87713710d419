#pragma once

#include "program/Exception.h"
#include "program/Messages.h"

#include <cstddef>
#include <cstdint>

// Reads little-endian fields from a byte span and never steps outside it:
// a read past the end throws EReadError, as a stream that ends early does.
class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t size() const { return m_size; }
    std::size_t position() const { return m_pos; }
    std::size_t remaining() const { return m_size - m_pos; }
    bool has(std::size_t count) const { return count <= remaining(); }

    // Moves to an absolute position; the end of the span is allowed.
    void seek(std::size_t position)
    {
        if (position > m_size)
            throw EReadError(msg::ReadError);
        m_pos = position;
    }
    void skip(std::size_t count) { seek(m_pos + need(count)); }
    // Moves to an absolute position for the read that follows: in.at(8).u32().
    ByteReader& at(std::size_t position)
    {
        seek(position);
        return *this;
    }

    std::uint8_t u8() { return *take(1); }
    std::uint16_t u16()
    {
        const std::uint8_t* p = take(2);
        return std::uint16_t(p[0] | (p[1] << 8));
    }
    std::uint32_t u32()
    {
        const std::uint8_t* p = take(4);
        return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
               (std::uint32_t(p[3]) << 24);
    }
    std::int32_t i32() { return std::int32_t(u32()); }
    std::uint64_t u64()
    {
        const std::uint64_t low = u32();
        return low | (std::uint64_t(u32()) << 32);
    }

    // A pointer to the next count bytes, which the reader then steps over.
    const std::uint8_t* take(std::size_t count)
    {
        const std::uint8_t* p = m_data + m_pos;
        m_pos += need(count);
        return p;
    }

private:
    std::size_t need(std::size_t count) const
    {
        if (!has(count))
            throw EReadError(msg::ReadError);
        return count;
    }

    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};
