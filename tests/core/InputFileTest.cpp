#include "platform/InputFile.h"
#include "platform/LargeBlock.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

TEST(InputFile, ReadsAWholeFileIntoEitherKindOfBuffer)
{
    ScratchFolder dir;
    const std::string path = dir.file("picture.bin");
    // Longer than the first read's buffer, so the buffer has to grow.
    std::string text(200000, '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = char(i * 7 + i / 251);
    writeWholeFile(path, text);

    std::string asText = "left over";
    ASSERT_EQ(readWholeFile(path, asText), 0);
    EXPECT_EQ(asText, text);

    std::vector<std::uint8_t, LargeBlockAllocator<std::uint8_t>> asBytes;
    ASSERT_EQ(readWholeFile(path, asBytes), 0);
    EXPECT_EQ(std::string(asBytes.begin(), asBytes.end()), text);

    writeWholeFile(path, "");
    ASSERT_EQ(readWholeFile(path, asText), 0);
    EXPECT_EQ(asText, "");
}

// What is not a plain file is refused at once with its reason; a FIFO is not
// waited on for a writer.
TEST(InputFile, RefusesWhatIsNoPlainFile)
{
    ScratchFolder dir;
    const std::string fifo = dir.file("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        int error;
    } cases[] = {
        {dir.file("missing.ini"), ENOENT},
        {dir.path(), EINVAL},
        {fifo, EINVAL},
        {"/dev/null", EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const InputFile file(c.path);
        EXPECT_FALSE(file.isOpen());
        EXPECT_EQ(file.error(), c.error);
        std::string bytes = "kept";
        EXPECT_EQ(readWholeFile(c.path, bytes), c.error);
        EXPECT_EQ(bytes, "kept");
    }
}

TEST(InputFile, ReadsOnlyWhatLiesInsideTheFile)
{
    ScratchFolder dir;
    const std::string path = dir.file("record.bin");
    writeWholeFile(path, "0123456789");
    const InputFile file(path);
    ASSERT_TRUE(file.isOpen());
    EXPECT_EQ(file.size(), 10u);

    char out[11] = {};
    EXPECT_TRUE(file.readAt(6, out, 4));
    EXPECT_EQ(std::string(out, 4), "6789");
    EXPECT_TRUE(file.readAt(10, out, 0));
    EXPECT_FALSE(file.readAt(7, out, 4));
    EXPECT_FALSE(file.readAt(11, out, 0));
    EXPECT_FALSE(file.readAt(UINT64_MAX, out, 2));
    EXPECT_FALSE(file.readAt(2, out, SIZE_MAX));
}

} // namespace
