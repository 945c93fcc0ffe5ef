#include "file_image_limits.h"

#include <cstdio>
#include <map>

namespace {

struct FileImageBudget {
    std::map<TextureId, size_t> bytesOf; // what each id holds from a file
    size_t total;
};

FileImageBudget budget;

} // namespace

bool admitFileImage(TextureId id, unsigned width, unsigned height, FileImageRefusal* refusal)
{
    if (width > MAX_FILE_IMAGE_SIDE || height > MAX_FILE_IMAGE_SIDE) {
        std::snprintf(refusal->reason, sizeof refusal->reason, "%u x %u pixels; at most %u on a side", width,
                      height, MAX_FILE_IMAGE_SIDE);
        return false;
    }
    size_t bytes = size_t(width) * height * 4;
    auto found = budget.bytesOf.find(id);
    size_t replaced = found == budget.bytesOf.end() ? 0 : found->second;
    size_t others = budget.total - replaced;
    if (bytes > FILE_IMAGES_BUDGET - others) {
        std::snprintf(refusal->reason, sizeof refusal->reason,
                      "%u x %u pixels; the images from files would pass %zu MiB", width, height,
                      FILE_IMAGES_BUDGET >> 20);
        return false;
    }
    budget.bytesOf[id] = bytes;
    budget.total = others + bytes;
    return true;
}

void resetFileImageBudget()
{
    budget.bytesOf.clear();
    budget.total = 0;
}
