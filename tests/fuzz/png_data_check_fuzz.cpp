// Feeds arbitrary bytes through the check of where a PNG's data ends and
// holds its verdict against zlib's own inflater on the same IDAT data: where
// zlib expands the stream past the rows, the check must refuse the page;
// where zlib ends the stream exactly at the rows with nothing after it, the
// check must let it through. (Damaged data, which zlib rejects, may go
// either way: the decoder stops at the damage.)
#include "png_data_check.h"

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

uint32_t bigEndian32(const unsigned char* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

enum class Zlib { EndsExactly, RunsPast, Other };

// The IDAT chunks' data joined, read as the check reads it (CRCs ignored).
Zlib inflateIdat(const uint8_t* data, size_t size, unsigned long long rows)
{
    static const unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 33 || std::memcmp(data, SIGNATURE, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0 ||
        bigEndian32(data + 8) < 13)
        return Zlib::Other;
    std::vector<unsigned char> stream;
    size_t pos = 8;
    bool seen = false;
    while (size - pos >= 8) {
        size_t length = bigEndian32(data + pos);
        bool idat = std::memcmp(data + pos + 4, "IDAT", 4) == 0;
        if (!idat && (seen || std::memcmp(data + pos + 4, "IEND", 4) == 0))
            break;
        if (length > size - pos - 8)
            return Zlib::Other;
        if (idat) {
            seen = true;
            stream.insert(stream.end(), data + pos + 8, data + pos + 8 + length);
        }
        if (size - pos - 8 - length < 4)
            return Zlib::Other;
        pos += 12 + length;
    }
    z_stream z = {};
    if (inflateInit(&z) != Z_OK)
        return Zlib::Other;
    std::vector<unsigned char> out(1 << 16);
    z.next_in = stream.data();
    z.avail_in = uInt(stream.size());
    unsigned long long total = 0;
    int result = Z_OK;
    while (result == Z_OK && total <= rows) {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        result = inflate(&z, Z_NO_FLUSH);
        total += out.size() - z.avail_out;
        if (result == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    size_t left = z.avail_in;
    inflateEnd(&z);
    if (total > rows)
        return Zlib::RunsPast;
    if (result == Z_STREAM_END && total == rows && left == 0)
        return Zlib::EndsExactly;
    return Zlib::Other;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string why;
    bool ends = pngDataEndsAtLastRow(data, size, why);
    if (size < 33)
        return 0;
    const uint8_t* h = data + 16;
    unsigned long long rows = pngRowBytes(bigEndian32(h), bigEndian32(h + 4), h[8], h[9], h[12] == 1);
    // The fuzzer's inputs are small; a header declaring more rows than a
    // small stream could fill in reasonable time is of no interest here.
    if (rows > (1u << 24))
        return 0;
    Zlib verdict = inflateIdat(data, size, rows);
    if (verdict == Zlib::RunsPast && ends)
        std::abort();
    if (verdict == Zlib::EndsExactly && !ends)
        std::abort();
    return 0;
}
