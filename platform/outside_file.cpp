// The platform-free part of reading outside files.
#include "outside_file.h"

#include <string>

bool readWholeOutsideFile(const char* path, size_t maxBytes, std::vector<unsigned char>* bytes,
                          OutsideFileProblem* problem)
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
    bytes->resize(size_t(file.size));
    size_t got = readOutsideFile(&file, bytes->data(), bytes->size());
    closeOutsideFile(&file);
    if (got != bytes->size()) {
        bytes->clear();
        *problem = OutsideFileProblem{};
        problem->reason = "cannot be read in full";
        return false;
    }
    return true;
}

bool readWholeOutsideFile(const char* path, size_t maxBytes, std::string* text, OutsideFileProblem* problem)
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
    text->resize(size_t(file.size));
    size_t got = readOutsideFile(&file, text->data(), text->size());
    closeOutsideFile(&file);
    if (got != text->size()) {
        text->clear();
        *problem = OutsideFileProblem{};
        problem->reason = "cannot be read in full";
        return false;
    }
    return true;
}

bool operator==(const OutsideFileStamp& a, const OutsideFileStamp& b)
{
    return a.exists == b.exists && (!a.exists || (a.size == b.size && a.identity == b.identity &&
                                                  a.written == b.written && a.changed == b.changed));
}
