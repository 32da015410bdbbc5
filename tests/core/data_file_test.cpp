// The data-file functions over real files: result conventions of the eight
// slots, Shift-JIS names with '\', a replaced table, and file streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "movra.h"
#include "support/core_fixture.h"

class DataFileTest : public TempDirTest {};

TEST_F(DataFileTest, DefaultSlotsFollowTheirConventions) {
    SetDataFileFuncs(nullptr);
    // On disk the names are UTF-8 (u8 literals stay UTF-8 in this build).
    ASSERT_EQ(mkdir(u8"画像", 0700), 0);
    {
        std::ofstream f(u8"画像/カード.bin", std::ios::binary);
        f << "0123456789";
    }
    // The name is Shift-JIS (these literals are) with the other separator.
    void* h = OpenDataFile("画像\\カード.bin");
    ASSERT_NE(h, nullptr);
    char buf[8] = {};
    EXPECT_EQ(ReadDataFile(buf, 4, 2, h), 2u);
    EXPECT_EQ(std::string(buf, 8), "01234567");
    EXPECT_EQ(TellDataFile(h), 8);
    EXPECT_EQ(ReadDataFile(buf, 4, 1, h), 0u);  // half an element left: none whole
    EXPECT_NE(IsDataFileEof(h), 0);
    EXPECT_EQ(SeekDataFile(h, -3, 2), 0);
    EXPECT_EQ(TellDataFile(h), 7);
    EXPECT_EQ(CloseDataFile(h), 0);
    EXPECT_EQ(OpenDataFile("無い.bin"), nullptr);

    EXPECT_NE(SetDataDirectory("画像"), 0);
    char dir[260] = {};
    int len = GetDataDirectory(dir);
    EXPECT_EQ(len, int(std::strlen(dir)));
    EXPECT_EQ(std::string(dir).substr(std::string(dir).size() - 4), "画像");
    EXPECT_EQ(SetDataDirectory("存在しない"), 0);
    EXPECT_NE(SetDataDirectory(dir_.c_str()), 0);
}

TEST_F(DataFileTest, DirectoryLongerThan259BytesIsNotReported) {
    std::string deep = dir_;
    while (deep.size() < 300) {
        deep += "/abcdefghijklmnopqrstuvwxyz";
        ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    }
    ASSERT_EQ(chdir(deep.c_str()), 0);
    char dir[260];
    std::memset(dir, 'Z', sizeof dir);
    EXPECT_EQ(GetDataDirectory(dir), 0);
    EXPECT_EQ(dir[0], 'Z');  // nothing written past or into the buffer
}

TEST_F(DataFileTest, ReplacedTableServesFilesAndFileStreamsUseIt) {
    static const char kArchive[] = "archived bytes";
    static int opens = 0;
    DataFileFuncs table = {
        [](const char* path) -> void* {
            ++opens;
            return std::strcmp(path, "in-archive") == 0 ? OpenMemoryStream(kArchive, sizeof kArchive - 1) : nullptr;
        },
        CloseMemoryStream,
        TellMemoryStream,
        SeekMemoryStream,
        ReadMemoryStream,
        EofMemoryStream,
        nullptr,  // empty slots keep the defaults
        nullptr,
    };
    SetDataFileFuncs(&table);
    EXPECT_EQ(IsDataFileFuncsDefault(), 0);
    void* h = OpenDataFile("in-archive");
    ASSERT_NE(h, nullptr);
    const StreamOps* ops = GetFileStreamOps();
    char buf[32] = {};
    EXPECT_EQ(ops->Read(buf, 1, 8, h), 8u);
    EXPECT_EQ(std::string(buf), "archived");
    EXPECT_EQ(ops->Seek(h, -5, 2), 0);
    EXPECT_EQ(ops->Tell(h), 9);
    EXPECT_EQ(ops->Read(buf, 1, 32, h), 5u);
    EXPECT_EQ(ops->Eof(h), 0);
    EXPECT_EQ(ops->Read(buf, 1, 1, h), 0u);
    EXPECT_EQ(ops->Eof(h), 1);
    EXPECT_EQ(ops->Close(h), 0);
    EXPECT_EQ(opens, 1);
    char dir[260];
    EXPECT_GT(GetDataDirectory(dir), 0);
    SetDataFileFuncs(nullptr);
    EXPECT_EQ(IsDataFileFuncsDefault(), 1);
}

TEST(MemoryStreamEdges, NullPointersAndWrites) {
    EXPECT_EQ(ReadMemoryStream(nullptr, 1, 1, nullptr), 0u);
    EXPECT_EQ(TellMemoryStream(nullptr), -1);
    MemoryStream* empty = OpenMemoryStream(nullptr, 10);  // no data: nothing to read
    ASSERT_NE(empty, nullptr);
    char c;
    EXPECT_EQ(ReadMemoryStream(&c, 1, 1, empty), 0u);
    CloseMemoryStream(empty);

    unsigned char block[6] = {};
    MemoryStream* s = OpenMemoryStream(block, 6);
    const unsigned char four[4] = {1, 2, 3, 4};
    EXPECT_EQ(WriteMemoryStream(four, 4, 2, s), 1u);  // one whole element fits
    EXPECT_EQ(WriteMemoryStream(four, 4, 1, s), 0u);  // two bytes left: nothing written
    EXPECT_EQ(block[4], 0);
    EXPECT_EQ(WriteMemoryStream(four, 2, 1, s), 1u);
    EXPECT_EQ(WriteMemoryStream(four, 1, 1, s), 0u);
    EXPECT_EQ(EofMemoryStream(s), 1);
    CloseMemoryStream(s);
    const unsigned char expected[6] = {1, 2, 3, 4, 1, 2};
    EXPECT_EQ(std::memcmp(block, expected, 6), 0);
}
