// A digest of pixel bytes (64-bit FNV-1a), to compare decoded images between
// the two builds without keeping them.
#pragma once

#include <cstddef>
#include <cstdint>

inline uint64_t pixelDigest(const unsigned char* bytes, size_t size)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 0x100000001b3ull;
    return h;
}
