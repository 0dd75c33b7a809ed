/*
 * Checks that updating a presets-file stamp reads the file's size and modification time. For a
 * missing file the size becomes -1, while the last known time is kept.
 */
#include <gtest/gtest.h>

#include "modulation/MPresetsFileStamp.h"
#include "tests/io/FileTestSupport.h"

namespace {

class PresetsFileStamp : public TemporaryFolderTest {};

TEST_F(PresetsFileStamp, SizeThenTimeAndAMissingFileKeepsTheTime)
{
    WriteFile("presets.xml", std::string(1234, 'x'));
    MPresetsFileStamp stamp;
    UpdatePresetsFileTime(stamp, At("presets.xml"));
    EXPECT_EQ(stamp.size, 1234);
    EXPECT_GE(stamp.modified.date.year, 2020);
    const MDateTime seen = stamp.modified;

    UpdatePresetsFileTime(stamp, At("missing.xml"));
    EXPECT_EQ(stamp.size, -1); // what the file system reports for it
    EXPECT_TRUE(stamp.modified == seen);
}

}  // namespace
