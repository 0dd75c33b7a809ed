#pragma once

// A text (a tree dump, a parse dump) against its golden file.
// KESTRUNE_UPDATE_GOLDEN=1 writes the golden file instead.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace test_golden {

inline void ExpectMatchesGoldenText(const std::string& actual, const std::string& path)
{
    if (const char* update = std::getenv("KESTRUNE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << actual;
        return;
    }
    std::ifstream file(path);
    ASSERT_TRUE(file) << "no golden text " << path;
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(actual, expected.str()) << path;
}

}  // namespace test_golden
