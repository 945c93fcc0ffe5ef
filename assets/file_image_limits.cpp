#include "file_image_limits.h"

#include <map>

namespace {

struct FileImageBudget {
    std::map<TextureId, size_t> bytesOf; // what each id holds from a file
    size_t total;
};

FileImageBudget budget;

std::string pixelsText(unsigned width, unsigned height)
{
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

} // namespace

bool admitFileImage(TextureId id, unsigned width, unsigned height, std::string& why)
{
    if (width > MAX_FILE_IMAGE_SIDE || height > MAX_FILE_IMAGE_SIDE) {
        why = pixelsText(width, height) + "; at most " + std::to_string(MAX_FILE_IMAGE_SIDE) + " on a side";
        return false;
    }
    size_t bytes = size_t(width) * height * 4;
    auto found = budget.bytesOf.find(id);
    size_t replaced = found == budget.bytesOf.end() ? 0 : found->second;
    size_t others = budget.total - replaced;
    if (bytes > FILE_IMAGES_BUDGET - others) {
        why = pixelsText(width, height) + "; the images from files would pass " +
              std::to_string(FILE_IMAGES_BUDGET >> 20) + " MiB";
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
