// The output protocol (output_files.h) on the files it is made for: a
// timeline an author's editor may be saving, and a compiled track file.
#include "output_files.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

// The write an author's editor may race: the file is replaced only when it
// holds what was read, and what cannot be replaced without changing more
// than its bytes is refused. Nothing is left beside the file.
TEST(OutputFiles, GuardedWriteReplacesOnlyWhatWasRead)
{
    namespace fs = std::filesystem;
    const std::string read = "old", other = "saved", fresh = "new";
    struct Case {
        const char* what;
        void (*make)(); // what the file is when the write comes
        GuardedWrite result;
        const char* why; // a part of the reason
        std::string after;
    };
    const Case cases[] = {
        {"unchanged", [] {}, GuardedWrite::Written, "", fresh},
        {"saved meanwhile", [] { TempDir::writeFile("show.tracks", {'s', 'a', 'v', 'e', 'd'}); },
         GuardedWrite::Changed, "changed on disk since it was read", other},
        {"removed meanwhile", [] { fs::remove("show.tracks"); }, GuardedWrite::Changed,
         "changed on disk since it was read", {}},
        {"read-only", [] { fs::permissions("show.tracks", fs::perms::owner_read | fs::perms::group_read); },
         GuardedWrite::Failed, "it is read-only", read},
        {"hard-linked", [] { fs::create_hard_link("show.tracks", "other-name.tracks"); }, GuardedWrite::Failed,
         "it has 2 hard links", read},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        TempDir::writeFile("show.tracks", {'o', 'l', 'd'});
        c.make();
        std::string keptAs, why;
        EXPECT_EQ(writeFileIfUnchanged("show.tracks", fresh, read, keptAs, why), c.result) << why;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
        EXPECT_EQ(keptAs, "");
        if (fs::exists("show.tracks")) {
            std::ifstream in("show.tracks", std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.after);
        }
        for (auto& entry : fs::directory_iterator("."))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
        std::error_code ignored;
        fs::permissions("show.tracks", fs::perms::owner_all, fs::perm_options::add, ignored);
    }
}

TEST(OutputFiles, AtomicWriteReplacesWholeFileOrNothing)
{
    TempDir dir;
    std::string error;
    ASSERT_TRUE(writeFileAtomically("out.qavo", {1, 2, 3}, error)) << error;
    EXPECT_FALSE(writeFileAtomically("missing-dir/out.qavo", {1}, error));
    EXPECT_NE(error.find("missing-dir/out.qavo"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("missing-dir"));
    EXPECT_EQ(std::filesystem::file_size("out.qavo"), 3u);
    for (auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename(), "out.qavo");
}
