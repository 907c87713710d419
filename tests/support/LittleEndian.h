#pragma once

#include <cstddef>
#include <cstdint>

// The little-endian fields of a file's bytes, read byte by byte so that the
// host's own byte order plays no part. Bytes is any container of bytes or
// chars with at(): std::vector<std::uint8_t>, std::string, QByteArray.
template <class Bytes>
std::uint16_t readLe16(const Bytes& bytes, std::size_t at)
{
    return std::uint16_t(std::uint8_t(bytes.at(at)) | std::uint8_t(bytes.at(at + 1)) << 8);
}

template <class Bytes>
std::uint32_t readLe32(const Bytes& bytes, std::size_t at)
{
    return std::uint32_t(readLe16(bytes, at)) | std::uint32_t(readLe16(bytes, at + 2)) << 16;
}
