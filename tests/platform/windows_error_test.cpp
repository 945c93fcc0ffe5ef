// Windows errors read as words on one line, not as numbers.
#include "windows_error.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(WindowsErrorText, WordsOnOneLineOrTheNumber)
{
    struct Case {
        unsigned long error;
        const char* contains; // in the system's words (Windows and Wine word them differently)
    };
    const Case cases[] = {
        {2, "not found"},       // ERROR_FILE_NOT_FOUND
        {126, "module"},        // ERROR_MOD_NOT_FOUND, the "error 126" of a missing library
        {5, "denied"},          // ERROR_ACCESS_DENIED
        {0x2badf00dul, "Windows error 732819469"},
    };
    for (const Case& c : cases) {
        std::string text = windowsErrorText(c.error);
        EXPECT_NE(text.find(c.contains), std::string::npos) << c.error << ": " << text;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << c.error << ": " << text;
        EXPECT_NE(text.back(), '.') << c.error << ": " << text;
        EXPECT_NE(text.back(), ' ') << c.error << ": " << text;
    }
}
