// A file read a chunk at a time arrives whole and in order, however its
// length falls against the chunks, and a file shorter than asked gives what
// it has.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/mappedfile.h"
#include "common/support.h"

namespace {

TEST(ReadInChunks, ReadsTheWholeFileInOrder) {
    constexpr size_t kChunk = size_t(4) << 20;
    struct Case {
        size_t fileBytes, asked, expected;
    };
    const Case cases[] = {
        {0, 0, 0},
        {1000, 1000, 1000},
        {kChunk, kChunk, kChunk},
        {2 * kChunk + 17, 2 * kChunk + 17, 2 * kChunk + 17},
        {kChunk + 5, kChunk + 100, kChunk + 5},  // the file is shorter
        {kChunk + 5, 1000, 1000},                // only what was asked
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileBytes);
        std::string bytes(c.fileBytes, '\0');
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 2654435761u >> 13);
        const auto path = dir / "file.bin";
        std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        std::ifstream in(path, std::ios::binary);
        std::vector<char> read(c.asked + 1, '\x55');
        EXPECT_EQ(ReadInChunks(in, read.data(), c.asked), c.expected);
        EXPECT_EQ(std::string(read.data(), c.expected), bytes.substr(0, c.expected));
        EXPECT_EQ(read[c.asked], '\x55');
    }
}

}  // namespace
