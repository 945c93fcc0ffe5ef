#include "png_data_check.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

constexpr unsigned char SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr size_t BUFFER_BYTES = 64 * 1024;

// The outcome of following the stream.
enum class Count { EndsExactly, RunsPast, CannotFollow };

// The file read through a buffer of its own, chunk by chunk: the IDAT
// chunks' data joined together is the compressed stream.
struct Reader {
    PngByteSource source;
    unsigned char buffer[BUFFER_BYTES];
    size_t have;
    size_t at;
    uint64_t idatLeft; // bytes of the current IDAT chunk's data not yet taken
    bool inIdat;       // between the first IDAT and the chunk after the last one
    bool idatEnded;    // a chunk of another type followed the IDAT chunks
    bool failed;       // the file ended or a chunk was unreadable
};

// Refills an emptied buffer from the source; false (and failed) at its end.
bool haveBytes(Reader& r)
{
    if (r.at < r.have)
        return true;
    r.have = r.source.read(r.source.context, r.buffer, sizeof r.buffer);
    r.at = 0;
    if (r.have == 0) {
        r.failed = true;
        return false;
    }
    return true;
}

bool readByte(Reader& r, unsigned char* byte)
{
    if (!haveBytes(r))
        return false;
    *byte = r.buffer[r.at++];
    return true;
}

bool readBigEndian32(Reader& r, uint32_t* value)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        unsigned char b;
        if (!readByte(r, &b))
            return false;
        v = v << 8 | b;
    }
    *value = v;
    return true;
}

bool skipBytes(Reader& r, uint64_t count)
{
    while (count > 0) {
        if (!haveBytes(r))
            return false;
        size_t step = r.have - r.at < count ? r.have - r.at : size_t(count);
        r.at += step;
        count -= step;
    }
    return true;
}

// Reads chunk headers (skipping other chunks' data and every CRC) up to the
// next IDAT chunk with data; false when the IDAT chunks have ended.
bool nextIdatChunk(Reader& r)
{
    while (r.idatLeft == 0 && !r.idatEnded && !r.failed) {
        if (r.inIdat && !skipBytes(r, 4)) // the CRC of the IDAT chunk just used
            return false;
        uint32_t length;
        unsigned char type[4];
        if (!readBigEndian32(r, &length))
            return false;
        for (unsigned char& t : type)
            if (!readByte(r, &t))
                return false;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            r.inIdat = true;
            r.idatLeft = length;
            continue;
        }
        if (r.inIdat || std::memcmp(type, "IEND", 4) == 0) {
            r.idatEnded = true;
            return false;
        }
        if (!skipBytes(r, uint64_t(length) + 4))
            return false;
    }
    return r.idatLeft > 0;
}

// One byte of the compressed stream; false at its end (or the file's).
bool streamByte(Reader& r, unsigned char* byte)
{
    if (r.idatLeft == 0 && !nextIdatChunk(r))
        return false;
    if (!readByte(r, byte))
        return false;
    r.idatLeft--;
    return true;
}

// Bytes of the stream passed over unread (a stored block's contents).
bool skipStream(Reader& r, uint64_t count)
{
    while (count > 0) {
        if (r.idatLeft == 0 && !nextIdatChunk(r))
            return false;
        uint64_t step = r.idatLeft < count ? r.idatLeft : count;
        if (!skipBytes(r, step))
            return false;
        r.idatLeft -= step;
        count -= step;
    }
    return true;
}

// --- counting what the deflate stream expands to --------------------------

constexpr int MAX_BITS = 15;
// Codes up to this long are looked up from the next bits at once; longer
// ones (rare) are read a bit at a time.
constexpr int FAST_BITS = 10;

// A canonical Huffman code: how many codes of each length, the symbols in
// code order, and a table from the next FAST_BITS bits (first bit lowest) to
// symbol | length << 12 (0: a longer code).
struct Code {
    uint16_t count[MAX_BITS + 1];
    uint16_t symbol[288];
    uint16_t fast[1 << FAST_BITS];
};

struct Inflater {
    Reader* reader;
    uint64_t bits;     // taken from the stream, not yet used; the next bit lowest
    int bitCount;
    uint64_t produced; // bytes the stream has expanded to so far
};

// Fills the bit buffer with whole bytes of the stream, as far as it goes.
void refill(Inflater& in)
{
    Reader& r = *in.reader;
    while (in.bitCount <= 56) {
        unsigned char byte;
        if (r.idatLeft > 0 && r.at < r.have) {
            byte = r.buffer[r.at++];
            r.idatLeft--;
        } else if (!streamByte(r, &byte)) {
            return;
        }
        in.bits |= uint64_t(byte) << in.bitCount;
        in.bitCount += 8;
    }
}

bool needBits(Inflater& in, int n)
{
    if (in.bitCount < n)
        refill(in);
    return in.bitCount >= n;
}

bool takeBits(Inflater& in, int n, uint32_t* value)
{
    if (!needBits(in, n))
        return false;
    *value = uint32_t(in.bits & ((uint64_t(1) << n) - 1));
    in.bits >>= n;
    in.bitCount -= n;
    return true;
}

// Drops the bits left of the byte being read, keeping whole bytes taken.
void toByteBoundary(Inflater& in)
{
    int partial = in.bitCount % 8;
    in.bits >>= partial;
    in.bitCount -= partial;
}

// Passes over `count` bytes of the stream: first those in the bit buffer.
bool skipStreamBytes(Inflater& in, uint64_t count)
{
    while (count > 0 && in.bitCount >= 8) {
        in.bits >>= 8;
        in.bitCount -= 8;
        count--;
    }
    return skipStream(*in.reader, count);
}

// Builds a code from its lengths; false when the lengths over-subscribe
// the code space (an incomplete code is allowed, as for a single distance).
bool buildCode(Code& code, const uint8_t* lengths, int count)
{
    std::memset(code.count, 0, sizeof code.count);
    for (int i = 0; i < count; ++i)
        code.count[lengths[i]]++;
    code.count[0] = 0;
    int left = 1;
    for (int len = 1; len <= MAX_BITS; ++len) {
        left = 2 * left - code.count[len];
        if (left < 0)
            return false;
    }
    uint16_t offset[MAX_BITS + 2];
    offset[1] = 0;
    for (int len = 1; len <= MAX_BITS; ++len)
        offset[len + 1] = uint16_t(offset[len] + code.count[len]);
    for (int i = 0; i < count; ++i)
        if (lengths[i] != 0)
            code.symbol[offset[lengths[i]]++] = uint16_t(i);
    // The table: codes in order, each length's first code one past the
    // previous length's last, doubled; the stream sends a code's highest bit
    // first, so the table is indexed by the code's bits reversed.
    std::memset(code.fast, 0, sizeof code.fast);
    unsigned next = 0;
    int index = 0;
    for (int len = 1; len <= FAST_BITS; ++len) {
        for (int k = 0; k < code.count[len]; ++k, ++next, ++index) {
            unsigned reversed = 0;
            for (int b = 0; b < len; ++b)
                reversed |= ((next >> b) & 1u) << (len - 1 - b);
            for (unsigned r = reversed; r < (1u << FAST_BITS); r += 1u << len)
                code.fast[r] = uint16_t(code.symbol[index] | len << 12);
        }
        next <<= 1;
    }
    return true;
}

// Codes are read a bit at a time, first bit the code's highest.
bool decodeSymbolSlowly(Inflater& in, const Code& code, int* symbol)
{
    int value = 0;  // the code's bits so far
    int first = 0;  // the first code of this length
    int index = 0;  // where this length's symbols start
    for (int len = 1; len <= MAX_BITS; ++len) {
        uint32_t bit;
        if (!takeBits(in, 1, &bit))
            return false;
        value |= int(bit);
        int count = code.count[len];
        if (value - first < count) {
            *symbol = code.symbol[index + value - first];
            return true;
        }
        index += count;
        first = (first + count) << 1;
        value <<= 1;
    }
    return false;
}

bool decodeSymbol(Inflater& in, const Code& code, int* symbol)
{
    // Near the stream's end fewer bits than the table's may be left.
    if (needBits(in, FAST_BITS)) {
        uint16_t entry = code.fast[in.bits & ((1u << FAST_BITS) - 1)];
        if (entry != 0) {
            int len = entry >> 12;
            *symbol = entry & 0x1FF;
            in.bits >>= len;
            in.bitCount -= len;
            return true;
        }
    }
    return decodeSymbolSlowly(in, code, symbol);
}

constexpr uint16_t LENGTH_BASE[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                      2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DISTANCE_BASE[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                        33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                        1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DISTANCE_EXTRA[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                        6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

// Counts one block's output from its codes. `limit`: the count at which to
// stop.
Count countCodedBlock(Inflater& in, const Code& lengths, const Code& distances, uint64_t limit)
{
    for (;;) {
        int symbol;
        if (!decodeSymbol(in, lengths, &symbol))
            return Count::CannotFollow;
        if (symbol < 256) {
            in.produced++;
        } else if (symbol == 256) {
            return Count::EndsExactly; // the block's end
        } else {
            symbol -= 257;
            if (symbol >= 29)
                return Count::CannotFollow;
            uint32_t extra;
            if (!takeBits(in, LENGTH_EXTRA[symbol], &extra))
                return Count::CannotFollow;
            uint64_t length = LENGTH_BASE[symbol] + extra;
            int distanceSymbol;
            if (!decodeSymbol(in, distances, &distanceSymbol) || distanceSymbol >= 30)
                return Count::CannotFollow;
            if (!takeBits(in, DISTANCE_EXTRA[distanceSymbol], &extra))
                return Count::CannotFollow;
            if (DISTANCE_BASE[distanceSymbol] + extra > in.produced)
                return Count::CannotFollow; // reaches back before the start
            in.produced += length;
        }
        if (in.produced > limit)
            return Count::RunsPast;
    }
}

bool fixedCodes(Code& lengths, Code& distances)
{
    uint8_t l[288];
    for (int i = 0; i < 288; ++i)
        l[i] = uint8_t(i < 144 ? 8 : i < 256 ? 9 : i < 280 ? 7 : 8);
    uint8_t d[30];
    std::memset(d, 5, sizeof d);
    return buildCode(lengths, l, 288) && buildCode(distances, d, 30);
}

bool dynamicCodes(Inflater& in, Code& lengths, Code& distances)
{
    static const uint8_t ORDER[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    uint32_t nlen, ndist, ncode;
    if (!takeBits(in, 5, &nlen) || !takeBits(in, 5, &ndist) || !takeBits(in, 4, &ncode))
        return false;
    nlen += 257;
    ndist += 1;
    ncode += 4;
    if (nlen > 286 || ndist > 30)
        return false;
    uint8_t codeLengths[19] = {};
    for (uint32_t i = 0; i < ncode; ++i) {
        uint32_t v;
        if (!takeBits(in, 3, &v))
            return false;
        codeLengths[ORDER[i]] = uint8_t(v);
    }
    Code lengthCode;
    if (!buildCode(lengthCode, codeLengths, 19))
        return false;
    uint8_t all[286 + 30] = {};
    uint32_t at = 0;
    while (at < nlen + ndist) {
        int symbol;
        if (!decodeSymbol(in, lengthCode, &symbol))
            return false;
        if (symbol < 16) {
            all[at++] = uint8_t(symbol);
            continue;
        }
        uint8_t repeated = 0;
        uint32_t times;
        if (symbol == 16) {
            if (at == 0 || !takeBits(in, 2, &times))
                return false;
            repeated = all[at - 1];
            times += 3;
        } else if (symbol == 17) {
            if (!takeBits(in, 3, &times))
                return false;
            times += 3;
        } else {
            if (!takeBits(in, 7, &times))
                return false;
            times += 11;
        }
        if (at + times > nlen + ndist)
            return false;
        while (times-- > 0)
            all[at++] = repeated;
    }
    if (all[256] == 0)
        return false; // no end-of-block code
    return buildCode(lengths, all, int(nlen)) && buildCode(distances, all + nlen, int(ndist));
}

// Follows the zlib stream to its end or until it passes `limit` bytes.
Count countStream(Reader& reader, uint64_t limit, uint64_t* produced)
{
    Inflater in = {&reader, 0, 0, 0};
    uint32_t header;
    if (!takeBits(in, 16, &header))
        return Count::CannotFollow;
    unsigned cmf = header & 0xFF, flg = header >> 8;
    if ((cmf & 0x0F) != 8 || (cmf << 8 | flg) % 31 != 0 || (flg & 0x20) != 0)
        return Count::CannotFollow;
    Code lengths, distances;
    for (bool last = false; !last;) {
        uint32_t final, type;
        if (!takeBits(in, 1, &final) || !takeBits(in, 2, &type))
            return Count::CannotFollow;
        last = final != 0;
        Count count = Count::EndsExactly;
        if (type == 0) {
            // Stored: to a byte boundary, then its length twice.
            toByteBoundary(in);
            uint32_t length, complement;
            if (!takeBits(in, 16, &length) || !takeBits(in, 16, &complement) || (length ^ 0xFFFF) != complement)
                return Count::CannotFollow;
            if (in.produced + length > limit) {
                in.produced += length;
                count = Count::RunsPast;
            } else if (!skipStreamBytes(in, length)) {
                return Count::CannotFollow;
            } else {
                in.produced += length;
            }
        } else if (type == 1) {
            if (!fixedCodes(lengths, distances))
                return Count::CannotFollow;
            count = countCodedBlock(in, lengths, distances, limit);
        } else if (type == 2) {
            if (!dynamicCodes(in, lengths, distances))
                return Count::CannotFollow;
            count = countCodedBlock(in, lengths, distances, limit);
        } else {
            return Count::CannotFollow;
        }
        if (count != Count::EndsExactly) {
            *produced = in.produced;
            return count;
        }
    }
    *produced = in.produced;
    // The checksum, then nothing more: whole bytes of the checksum, since
    // the bits left in the last byte are padding.
    toByteBoundary(in);
    uint32_t checksum;
    if (!takeBits(in, 16, &checksum) || !takeBits(in, 16, &checksum))
        return Count::CannotFollow;
    unsigned char extra;
    if (in.bitCount > 0 || streamByte(reader, &extra))
        return Count::RunsPast;
    return Count::EndsExactly;
}

size_t readMemory(void* context, unsigned char* buffer, size_t count)
{
    auto* span = static_cast<std::pair<const unsigned char*, size_t>*>(context);
    size_t n = span->second < count ? span->second : count;
    if (n == 0)
        return 0; // an empty file's bytes may be a null pointer
    std::memcpy(buffer, span->first, n);
    span->first += n;
    span->second -= n;
    return n;
}

} // namespace

unsigned long long pngRowBytes(unsigned width, unsigned height, unsigned bitDepth, unsigned colourType,
                               bool interlaced)
{
    unsigned channels = colourType == 2 ? 3 : colourType == 4 ? 2 : colourType == 6 ? 4 : 1;
    unsigned long long bitsPerPixel = channels * bitDepth;
    auto bytesOf = [&](unsigned long long w, unsigned long long h) {
        if (w == 0 || h == 0)
            return 0ULL;
        return h * (1 + (w * bitsPerPixel + 7) / 8);
    };
    if (!interlaced)
        return bytesOf(width, height);
    // The seven passes: where each starts and how far apart its pixels lie.
    static const unsigned PASSES[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                          {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    unsigned long long total = 0;
    for (const auto& p : PASSES) {
        unsigned long long w = width > p[0] ? (width - p[0] + p[2] - 1) / p[2] : 0;
        unsigned long long h = height > p[1] ? (height - p[1] + p[3] - 1) / p[3] : 0;
        total += bytesOf(w, h);
    }
    return total;
}

bool pngDataEndsAtLastRow(PngByteSource source, std::string& why)
{
    // On the heap: the buffer is 64 KiB.
    auto* reader = new Reader{};
    reader->source = source;
    unsigned char header[8 + 8 + 13];
    bool ok = true;
    for (unsigned char& b : header)
        ok = ok && readByte(*reader, &b);
    Count count = Count::CannotFollow;
    uint64_t rows = 0, produced = 0;
    if (ok && std::memcmp(header, SIGNATURE, 8) == 0 && std::memcmp(header + 12, "IHDR", 4) == 0) {
        const unsigned char* h = header + 16;
        unsigned width = unsigned(h[0]) << 24 | unsigned(h[1]) << 16 | unsigned(h[2]) << 8 | h[3];
        unsigned height = unsigned(h[4]) << 24 | unsigned(h[5]) << 16 | unsigned(h[6]) << 8 | h[7];
        rows = pngRowBytes(width, height, h[8], h[9], h[12] == 1);
        uint32_t headerLength = uint32_t(header[8]) << 24 | uint32_t(header[9]) << 16 | uint32_t(header[10]) << 8 |
                                header[11];
        // The rest of the header chunk and its CRC.
        if (headerLength >= 13 && skipBytes(*reader, uint64_t(headerLength - 13) + 4))
            count = countStream(*reader, rows, &produced);
    }
    delete reader;
    if (count != Count::RunsPast)
        return true;
    if (produced > rows)
        why = "its data runs on past its last row (the rows take " + std::to_string(rows) + " bytes)";
    else
        why = "more data follows the end of its rows";
    return false;
}

bool pngDataEndsAtLastRow(const unsigned char* bytes, size_t length, std::string& why)
{
    std::pair<const unsigned char*, size_t> span(bytes, length);
    return pngDataEndsAtLastRow(PngByteSource{readMemory, &span}, why);
}
