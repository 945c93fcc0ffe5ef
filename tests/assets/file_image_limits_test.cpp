// The limits on images from files: a side, and a budget for all of them
// together, counted per texture id.
#include "file_image_limits.h"

#include <gtest/gtest.h>

#include <string>

TEST(FileImageLimits, SidesAndTheBudgetOfAllFiles)
{
    resetFileImageBudget();
    // One step after the other: what each asks, and whether it is let in.
    struct Step {
        TextureId id;
        unsigned width, height;
        const char* refusal; // nullptr: admitted
    };
    const Step steps[] = {
        {73, 8192, 8192, "8192 x 8192 pixels; at most 4096 on a side"},
        {73, 4097, 1, "4097 x 1 pixels; at most 4096 on a side"},
        {73, 1, 9000, "1 x 9000 pixels; at most 4096 on a side"},
        // 4096 × 4096 is 64 MiB: four fill the budget of 256 MiB ...
        {73, 4096, 4096, nullptr},
        {74, 4096, 4096, nullptr},
        {75, 4096, 4096, nullptr},
        {76, 4096, 4096, nullptr},
        // ... and not one pixel more fits,
        {77, 1, 1, "1 x 1 pixels; the images from files would pass 256 MiB"},
        // but an id loaded again gives back what it held,
        {76, 4096, 2048, nullptr},
        {77, 4096, 2048, nullptr},
        {77, 4096, 2049, "4096 x 2049 pixels; the images from files would pass 256 MiB"},
        // and a refusal changes nothing: 77 still holds its 32 MiB.
        {78, 1, 1, "1 x 1 pixels; the images from files would pass 256 MiB"},
    };
    for (const Step& s : steps) {
        std::string why;
        bool admitted = admitFileImage(s.id, s.width, s.height, why);
        std::string step = std::to_string(s.id) + ": " + std::to_string(s.width) + " x " + std::to_string(s.height);
        EXPECT_EQ(admitted, s.refusal == nullptr) << step;
        if (s.refusal) {
            EXPECT_EQ(why, s.refusal) << step;
        }
    }
    resetFileImageBudget();
    std::string why;
    EXPECT_TRUE(admitFileImage(90, 4096, 4096, why));
}
