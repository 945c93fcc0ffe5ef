// The platform-free part of reading outside files.
#include "outside_file.h"

#include <string>

namespace {

// Reads into anything with resize, data and size (bytes or text).
template <typename Buffer>
bool readWholeInto(const char* path, size_t maxBytes, Buffer* out, OutsideFileProblem* problem)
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
    return readWholeInto(path, maxBytes, bytes, problem);
}

bool readWholeOutsideFile(const char* path, size_t maxBytes, std::string* text, OutsideFileProblem* problem)
{
    return readWholeInto(path, maxBytes, text, problem);
}

bool operator==(const OutsideFileStamp& a, const OutsideFileStamp& b)
{
    return a.exists == b.exists && (!a.exists || (a.size == b.size && a.identity == b.identity &&
                                                  a.written == b.written && a.changed == b.changed));
}
