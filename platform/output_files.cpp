// The all-or-none protocol and the guarded replacement over the platform's
// steps; the table of temporary files for signal handlers; the leftovers of
// runs that were killed.
#include "output_files.h"

#include "output_files_platform.h"
#include "outside_file.h"

#include <algorithm>
#include <csignal>
#include <cstring>
#include <mutex>
#include <set>

namespace {

// The temporary files being written, for a signal handler: fixed slots, a
// slot's path written before it is marked used. A path longer than a slot
// or a run with more live temporaries than slots goes unlisted; the next
// run's removeOutputLeftovers removes such a file.
constexpr size_t TEMPORARY_SLOTS = 256;
constexpr size_t TEMPORARY_PATH_BYTES = 1024;

struct TemporarySlot {
    volatile std::sig_atomic_t used;
    char path[TEMPORARY_PATH_BYTES];
};

TemporarySlot temporarySlots[TEMPORARY_SLOTS];
std::mutex temporaryLock;

// The directories whose leftovers this process has removed already.
std::set<std::string> directoriesCleaned;
std::mutex cleanedLock;

void removeLeftoversOnce(const std::string& target)
{
    std::string directory = directoryOf(target);
    {
        std::lock_guard<std::mutex> hold(cleanedLock);
        if (!directoriesCleaned.insert(directory).second)
            return;
    }
    removeOutputLeftovers(directory);
}

bool fileHolds(const std::string& path, const std::vector<ByteSpan>& pieces)
{
    return outsideFileHolds(path.c_str(), pieces);
}

bool fileHolds(const std::string& path, const std::string& text)
{
    return outsideFileHolds(path.c_str(), text);
}

// A name beside `target` for a save that must be kept: "NAME.saved-PID-N",
// the first that is free.
bool keepBeside(const std::string& from, const std::string& target, std::string& keptAs, std::string& why)
{
    for (unsigned n = 1; n < 1000; ++n) {
        std::string name = target + ".saved-" + std::to_string(currentProcessId()) + "-" + std::to_string(n);
        if (renameWithoutReplacing(from, name, why)) {
            forgetTemporary(from);
            keptAs = name;
            return true;
        }
    }
    return false;
}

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
    for (const PlannedOutput& output : planned)
        removeLeftoversOnce(output.target);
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

namespace {

// What the displaced file (at planned.temporary after the swap) says: the
// file compared was replaced (Written), or a save landed in between and is
// put back or kept.
GuardedWrite settleDisplaced(PlannedOutput& planned, const std::string& bytes, const std::vector<ByteSpan>& expected,
                             bool swapped, std::string& keptAs,
                             std::string& reason, DisplacedFile* displaced)
{
    if (fileHolds(planned.temporary, expected)) {
        if (displaced) {
            // Looked at again later (settle): an editor that found the
            // file just before the swap may write into it a moment after.
            *displaced = DisplacedFile{planned.temporary, planned.target};
            planned.temporary.clear();
        } else {
            removeOutputTemporary(planned);
        }
        return GuardedWrite::Written;
    }
    // An editor saved between the comparison and the swap: its file goes
    // back in place, and whatever that displaces is looked at in turn.
    std::string ignored;
    bool back = swapped ? swapOutputTemporary(planned, ignored) == 1 : false;
    if (!back && !swapped) {
        // Without a swap: ours is replaced by the save when ours is still
        // there; anything else stays and the save is kept beside it.
        if (fileHolds(planned.target, bytes)) {
            PlannedOutput save = planned;
            if (renameOutputTemporary(save, ignored)) {
                forgetTemporary(planned.temporary);
                planned.temporary.clear();
                reason = "it was saved by another program while it was being replaced; that save is back in "
                         "place and the new text was not written";
                return GuardedWrite::SaveKept;
            }
        }
    }
    if (fileHolds(planned.temporary, bytes)) {
        removeOutputTemporary(planned);
        reason = "it was saved by another program while it was being replaced; that save is back in place and "
                 "the new text was not written";
        return GuardedWrite::SaveKept;
    }
    if (!keepBeside(planned.temporary, planned.target, keptAs, reason)) {
        // Never removed: the temporary name holds an author's save.
        forgetTemporary(planned.temporary);
        keptAs = planned.temporary;
    }
    planned.temporary.clear();
    reason = "it was saved by another program while it was being replaced; that save is kept as \"" + keptAs +
             "\"";
    return GuardedWrite::SaveKept;
}

} // namespace

GuardedWrite writeFileIfUnchanged(const std::string& path, const std::string& bytes, const std::string& expected,
                                  std::string& keptAs, std::string& why, DisplacedFile* displaced)
{
    return writeFileIfUnchanged(path, bytes, std::vector<ByteSpan>{{expected.data(), expected.size()}}, keptAs, why,
                                displaced);
}

GuardedWrite writeFileIfUnchanged(const std::string& path, const std::string& bytes,
                                  const std::vector<ByteSpan>& expected, std::string& keptAs, std::string& why,
                                  DisplacedFile* displaced)
{
    keptAs.clear();
    if (displaced)
        *displaced = DisplacedFile{};
    PlannedOutput planned;
    if (!planOutput(path, planned, why))
        return GuardedWrite::Failed;
    removeLeftoversOnce(planned.target);
    std::string reason;
    if (!writeOutputTemporary(planned, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                              reason)) {
        why = "cannot write " + quoted(planned.target) + ": " + reason;
        removeOutputTemporary(planned);
        return GuardedWrite::Failed;
    }
    // The last look before the swap: everything slow (writing, syncing) is
    // done by now.
    PlannedOutput now = planned;
    if (!findOutputTarget(now, reason) || now.target != planned.target || !fileHolds(planned.target, expected)) {
        removeOutputTemporary(planned);
        why = quoted(path) + " changed on disk since it was read; not written";
        return GuardedWrite::Changed;
    }
    int swap = swapOutputTemporary(planned, reason);
    bool swapped = swap == 1;
    if (swap < 0) {
        why = "cannot replace " + quoted(planned.target) + ": " + reason;
        removeOutputTemporary(planned);
        return GuardedWrite::Failed;
    }
    if (!swapped) {
        // Moved aside under a second temporary name, then ours moved in
        // where nothing is.
        PlannedOutput aside = planned;
        aside.temporary.clear();
        for (unsigned n = 0; n < 1000 && aside.temporary.empty(); ++n) {
            std::string name = temporaryNameFor(planned.target, 1000 + n);
            if (renameWithoutReplacing(planned.target, name, reason))
                aside.temporary = name;
        }
        if (aside.temporary.empty()) {
            why = "cannot replace " + quoted(planned.target) + ": " + reason;
            removeOutputTemporary(planned);
            return GuardedWrite::Failed;
        }
        noteTemporary(aside.temporary);
        bool placed = renameWithoutReplacing(planned.temporary, planned.target, reason);
        if (!placed) {
            // A save took the name meanwhile: it stays, and what was moved
            // aside is looked at as a displaced file.
            removeOutputTemporary(planned);
            GuardedWrite result = settleDisplaced(aside, bytes, expected, false, keptAs, why, nullptr);
            if (result == GuardedWrite::Written) {
                why = quoted(path) + " changed on disk since it was read; not written";
                return GuardedWrite::Changed;
            }
            why = quoted(path) + ": " + why;
            return GuardedWrite::SaveKept;
        }
        forgetTemporary(planned.temporary);
        planned = aside;
    }
    GuardedWrite result = settleDisplaced(planned, bytes, expected, swapped, keptAs, reason, displaced);
    if (result != GuardedWrite::Written)
        why = quoted(path) + ": " + reason;
    return result;
}

void removeDisplacedFile(const DisplacedFile& displaced)
{
    if (displaced.path.empty())
        return;
    removeFileNow(displaced.path.c_str());
    forgetTemporary(displaced.path);
}

bool keepDisplacedFile(const DisplacedFile& displaced, std::string& keptAs, std::string& why)
{
    std::string reason;
    if (!keepBeside(displaced.path, displaced.target, keptAs, reason)) {
        forgetTemporary(displaced.path);
        keptAs = displaced.path;
    }
    why = quoted(displaced.target) + " was saved by another program while it was being replaced; that save is "
          "kept as " + quoted(keptAs);
    return true;
}

void removeOutputTemporaries()
{
    for (TemporarySlot& slot : temporarySlots) {
        if (slot.used)
            removeFileNow(slot.path);
    }
}

void noteTemporary(const std::string& path)
{
    if (path.size() >= TEMPORARY_PATH_BYTES)
        return;
    std::lock_guard<std::mutex> hold(temporaryLock);
    for (TemporarySlot& slot : temporarySlots) {
        if (!slot.used) {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.used = 1;
            return;
        }
    }
}

void forgetTemporary(const std::string& path)
{
    std::lock_guard<std::mutex> hold(temporaryLock);
    for (TemporarySlot& slot : temporarySlots) {
        if (slot.used && path == slot.path) {
            slot.used = 0;
            return;
        }
    }
}

std::string temporaryNameFor(const std::string& target, unsigned n)
{
    std::string directory = directoryOf(target);
    // Built step by step: GCC 12 warns wrongly about overlap in "." + string.
    std::string name = directory == "." && target.find_first_of("/\\") == std::string::npos
        ? std::string()
        : target.substr(0, target.size() - lastPartOf(target).size());
    name += '.';
    name += lastPartOf(target);
    name += '.';
    name += std::to_string(currentProcessId());
    name += '.';
    name += std::to_string(n);
    name += ".partial";
    return name;
}

void removeOutputLeftovers(const std::string& directory)
{
    for (const std::string& name : regularFilesIn(directory)) {
        // ".NAME.PID.N.partial" or ".NAME.PID.pcm".
        if (name.size() < 4 || name[0] != '.')
            continue;
        std::string rest = name;
        std::string suffix;
        for (const char* ending : {".partial", ".pcm"}) {
            size_t length = std::strlen(ending);
            if (rest.size() > length && rest.compare(rest.size() - length, length, ending) == 0) {
                suffix = ending;
                rest.resize(rest.size() - length);
            }
        }
        if (suffix.empty())
            continue;
        auto trailingNumber = [&](std::string& digits) {
            size_t dot = rest.rfind('.');
            if (dot == std::string::npos || dot + 1 == rest.size() || rest.size() - dot - 1 > 9 ||
                rest.find_first_not_of("0123456789", dot + 1) != std::string::npos)
                return false;
            digits = rest.substr(dot + 1);
            rest.resize(dot);
            return true;
        };
        std::string last, pid;
        if (!trailingNumber(last))
            continue;
        if (suffix == ".pcm")
            pid = last;
        else if (!trailingNumber(pid))
            continue;
        if (rest.size() < 2)
            continue;
        unsigned long id = std::stoul(pid);
        // Our own number can only be a dead process's while this process
        // has made none of its own there yet: ours are listed in the table.
        bool ours = false;
        // Named as temporaryNameFor names them, so that the table matches.
        std::string path = directory == "." ? name : directory + "/" + name;
        {
            std::lock_guard<std::mutex> hold(temporaryLock);
            for (const TemporarySlot& slot : temporarySlots)
                ours = ours || (slot.used && path == slot.path);
        }
        if (ours || (id != currentProcessId() && !processHasEnded(id)))
            continue;
        removeFileNow(path.c_str());
    }
}

bool writeFileAtomically(const std::string& path, const std::vector<unsigned char>& bytes, std::string& why)
{
    return writeFilesAllOrNone({OutputFile{path, bytes}}, why);
}
