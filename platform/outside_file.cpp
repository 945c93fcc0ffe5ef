// The platform-free part of reading outside files.
#include "outside_file.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

// Reads into anything with resize, data and size (bytes or text).
// `room` more bytes are reserved beyond the file's size (for edits in place).
template <typename Buffer>
bool readWholeInto(const char* path, size_t maxBytes, Buffer* out, OutsideFileProblem* problem, size_t room)
{
    OutsideFile file;
    if (!openOutsideFile(path, &file, problem))
        return false;
    if (file.size > maxBytes) {
        closeOutsideFile(&file);
        *problem = OutsideFileProblem{};
        problem->reason = "larger than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    // The size is the one seen at opening: a file that grows meanwhile is
    // read no further, one that shrinks fails below.
    out->reserve(size_t(file.size) + room);
    out->resize(size_t(file.size));
    size_t got = readOutsideFile(&file, out->data(), out->size());
    closeOutsideFile(&file);
    if (got != out->size()) {
        out->clear();
        *problem = OutsideFileProblem{};
        problem->reason = "cannot be read in full";
        return false;
    }
    return true;
}

} // namespace

bool readWholeOutsideFile(const char* path, size_t maxBytes, std::vector<unsigned char>* bytes,
                          OutsideFileProblem* problem)
{
    return readWholeInto(path, maxBytes, bytes, problem, 0);
}

bool readWholeOutsideFile(const char* path, size_t maxBytes, std::string* text, OutsideFileProblem* problem,
                          size_t room)
{
    return readWholeInto(path, maxBytes, text, problem, room);
}

bool operator==(const OutsideFileStamp& a, const OutsideFileStamp& b)
{
    return a.exists == b.exists && (!a.exists || (a.size == b.size && a.identity == b.identity &&
                                                  a.written == b.written && a.changed == b.changed));
}

bool outsideFileHolds(const char* path, const std::vector<ByteSpan>& pieces)
{
    OutsideFile file;
    OutsideFileProblem problem;
    if (!openOutsideFile(path, &file, &problem))
        return false;
    uint64_t size = 0;
    for (const ByteSpan& piece : pieces)
        size += piece.size;
    bool same = file.size == size;
    std::vector<char> read(size_t(1) << 20);
    for (size_t p = 0; same && p < pieces.size(); ++p) {
        for (size_t done = 0; same && done < pieces[p].size;) {
            size_t want = std::min(read.size(), pieces[p].size - done);
            same = readOutsideFile(&file, read.data(), want) == want &&
                   std::memcmp(read.data(), pieces[p].data + done, want) == 0;
            done += want;
        }
    }
    closeOutsideFile(&file);
    return same;
}

bool outsideFileHolds(const char* path, const std::string& text)
{
    return outsideFileHolds(path, {ByteSpan{text.data(), text.size()}});
}
