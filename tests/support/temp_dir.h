// A fresh temporary directory that a test works in: the test's working
// directory while it lives; the previous one comes back and the directory is
// removed at the end.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

class TempDir {
public:
    TempDir()
    {
        namespace fs = std::filesystem;
        previous_ = fs::current_path();
        static unsigned serial = unsigned(std::chrono::steady_clock::now().time_since_epoch().count());
        do {
            path_ = fs::temp_directory_path() / ("invite-test-" + std::to_string(serial++));
        } while (!fs::create_directory(path_));
        fs::current_path(path_);
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::current_path(previous_, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

    static void writeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes)
    {
        if (path.has_parent_path())
            std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

private:
    std::filesystem::path previous_;
    std::filesystem::path path_;
};
