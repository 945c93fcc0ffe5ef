// The all-or-none protocol over the platform's four steps.
#include "output_files.h"

#include "output_files_platform.h"

namespace {

std::string quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

void removeTemporaries(std::vector<PlannedOutput>& planned, size_t from)
{
    for (size_t i = from; i < planned.size(); ++i) {
        removeOutputTemporary(planned[i]);
        planned[i].temporary.clear();
    }
}

// Finds the output again just before the rename: while the file was
// written, the output may have become a link elsewhere, a FIFO or a device,
// and a rename would replace it.
bool renameIfUnchanged(const PlannedOutput& planned, std::string& why)
{
    PlannedOutput now = planned;
    if (!findOutputTarget(now, why))
        return false;
    if (now.target != planned.target) {
        why = "it changed while it was being written (now " + quoted(now.target) + ")";
        return false;
    }
    return renameOutputTemporary(planned, why);
}

} // namespace

bool planOutput(const std::string& path, PlannedOutput& planned, std::string& why)
{
    planned = PlannedOutput{path, {}, {}, 0};
    std::string reason;
    if (!findOutputTarget(planned, reason)) {
        why = "cannot write " + quoted(path) + ": " + reason;
        return false;
    }
    return true;
}

bool placeOutput(PlannedOutput& planned, std::string& why)
{
    std::string reason;
    bool ok = renameIfUnchanged(planned, reason);
    if (!ok) {
        why = "cannot write " + quoted(planned.path) + ": " + reason;
        removeOutputTemporary(planned);
    }
    planned.temporary.clear();
    return ok;
}

bool writeFilesAllOrNone(const std::vector<OutputFile>& files, std::string& why)
{
    std::vector<PlannedOutput> planned(files.size());
    for (size_t i = 0; i < files.size(); ++i) {
        if (!planOutput(files[i].path, planned[i], why))
            return false;
    }
    std::string reason;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!writeOutputTemporary(planned[i], files[i].bytes.data(), files[i].bytes.size(), reason)) {
            why = "cannot write " + quoted(planned[i].target) + ": " + reason;
            removeTemporaries(planned, 0);
            return false;
        }
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (!renameIfUnchanged(planned[i], reason)) {
            why = "cannot replace " + quoted(planned[i].target) + ": " + reason;
            if (i > 0)
                why += " (" + std::to_string(i) + " of " + std::to_string(files.size()) +
                         " files were already replaced)";
            removeTemporaries(planned, i);
            return false;
        }
        planned[i].temporary.clear();
    }
    return true;
}

bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes, std::string& why)
{
    return writeFilesAllOrNone({OutputFile{path, bytes}}, why);
}
