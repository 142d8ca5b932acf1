/*
 * Splits small 16-bit pictures, in which 0 is transparent, into runs of opaque pixels and compares
 * the result with tables worked out by hand. findOpaqueRuns must come first: it packs the opaque
 * pixels and records where they belong, and blitKeyed then draws from that record without being
 * given the picture again. The last test checks the record's lists of fixed-size copies directly,
 * without drawing.
 */
#include "platform/core/keyed_blit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// No opaque pixel blitted here has this value, so a 9 in a target means the pixel was left alone.
constexpr uint16_t Bg = 9;

// Two rows with runs at both ends, in the middle, and of one pixel.
const std::vector<uint16_t> Picture = {
    0, 5, 6, 0, 0, 7, 0, 8, // row 0
    1, 2, 0, 0, 0, 0, 3, 0, // row 1
};
constexpr int PictureWidth = 8;

} // namespace

TEST(KeyedBlit, RunsHoldTheOpaquePixelsOfEachRowInOrder) {
    OpaqueRuns runs;
    findOpaqueRuns(Picture.data(), PictureWidth, 2, runs);
    // Row r has the runs from rowFirst[r] up to, not including, rowFirst[r + 1], so two rows need
    // three entries: runs 0 to 2, then 3 and 4.
    EXPECT_EQ(runs.rowFirst, (std::vector<uint32_t>{0, 3, 5}));
    // Start, length and offset; the offset counts packed pixels across rows, so row 1 begins at 4,
    // after the four pixels of row 0.
    const std::vector<std::vector<int>> expected = {
        {1, 2, 0}, {5, 1, 2}, {7, 1, 3}, {0, 2, 4}, {6, 1, 6}};
    ASSERT_EQ(runs.runs.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(runs.runs[i].start, expected[i][0]) << i;
        EXPECT_EQ(runs.runs[i].length, expected[i][1]) << i;
        EXPECT_EQ(runs.runs[i].offset, static_cast<uint32_t>(expected[i][2])) << i;
    }
    EXPECT_EQ(runs.pixels, (std::vector<uint16_t>{5, 6, 7, 8, 1, 2, 3}));
}

TEST(KeyedBlit, OnlyOpaquePixelsOfTheRectangleAreCopied) {
    OpaqueRuns runs;
    findOpaqueRuns(Picture.data(), PictureWidth, 2, runs);
    struct Case {
        const char* what;
        BlitRect from;
        int x;
        std::vector<uint16_t> row0; // target rows 0 and 1, ten pixels each
        std::vector<uint16_t> row1;
    };
    // In the second case columns 2 to 6 go to target column 0 onwards: the run 5, 6 loses its 5,
    // the 7 lands on column 3, and the 8 in column 7 is outside.
    const Case cases[] = {
        {"whole picture",
         {0, 0, 8, 2},
         1,
         {Bg, Bg, 5, 6, Bg, Bg, 7, Bg, 8, Bg},
         {Bg, 1, 2, Bg, Bg, Bg, Bg, 3, Bg, Bg}},
        {"runs cut at both sides",
         {2, 0, 5, 2},
         0,
         {6, Bg, Bg, 7, Bg, Bg, Bg, Bg, Bg, Bg},
         {Bg, Bg, Bg, Bg, 3, Bg, Bg, Bg, Bg, Bg}},
        {"a run cut inside",
         {1, 1, 1, 1},
         3,
         {Bg, Bg, Bg, 2, Bg, Bg, Bg, Bg, Bg, Bg},
         {Bg, Bg, Bg, Bg, Bg, Bg, Bg, Bg, Bg, Bg}},
        {"only transparent",
         {3, 0, 2, 2},
         0,
         {Bg, Bg, Bg, Bg, Bg, Bg, Bg, Bg, Bg, Bg},
         {Bg, Bg, Bg, Bg, Bg, Bg, Bg, Bg, Bg, Bg}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> target(20, Bg);
        blitKeyed(runs, PictureWidth, c.from, target.data(), 10, c.x, 0);
        EXPECT_EQ(std::vector<uint16_t>(target.begin(), target.begin() + 10), c.row0) << c.what;
        EXPECT_EQ(std::vector<uint16_t>(target.begin() + 10, target.end()), c.row1) << c.what;
    }
}

TEST(KeyedBlit, RunsOfEveryLengthAreCopiedExactly) {
    // A run of n pixels between transparent ones, for the lengths each copy path takes.
    for (int n = 1; n <= 300; ++n) {
        std::vector<uint16_t> row(static_cast<size_t>(n) + 2, 0);
        for (int i = 0; i < n; ++i) {
            row[static_cast<size_t>(i) + 1] = static_cast<uint16_t>(100 + i);
        }
        OpaqueRuns runs;
        findOpaqueRuns(row.data(), n + 2, 1, runs);
        // Drawn at x = 1, the run fills columns 2 to n + 1. Columns 1 and n + 2 lie under
        // transparent pixels, 0 and n + 3 outside the blit, so a copy reaching too far shows
        // there.
        std::vector<uint16_t> target(static_cast<size_t>(n) + 4, Bg);
        blitKeyed(runs, n + 2, BlitRect{0, 0, n + 2, 1}, target.data(), n + 4, 1, 0);
        EXPECT_EQ(target[0], Bg) << n;
        EXPECT_EQ(target[1], Bg) << n;
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(target[static_cast<size_t>(i) + 2], 100 + i) << n;
        }
        EXPECT_EQ(target[static_cast<size_t>(n) + 2], Bg) << n;
        EXPECT_EQ(target[static_cast<size_t>(n) + 3], Bg) << n;
    }
}

TEST(KeyedBlit, FixedCopiesCoverEachRunWithTheLargestSizeNotAboveIt) {
    struct Case {
        int length;
        int size;                // pixels a copy
        std::vector<int> starts; // columns of the run's copies, the run starting at column 2
    };
    // A run of 7 takes copies of 4 at columns 2 and 5: the second is pulled back to end with the
    // run at column 8, so column 5 is covered twice.
    const Case cases[] = {
        {1, 1, {2}},   {2, 2, {2}},      {3, 2, {2, 3}},    {7, 4, {2, 5}},
        {8, 8, {2}},   {15, 8, {2, 9}},  {16, 16, {2}},     {31, 16, {2, 17}},
        {32, 32, {2}}, {37, 32, {2, 7}}, {64, 32, {2, 34}}, {70, 32, {2, 34, 40}},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> row(static_cast<size_t>(c.length) + 4, 0);
        for (int i = 0; i < c.length; ++i) {
            row[static_cast<size_t>(i) + 2] = static_cast<uint16_t>(1 + i);
        }
        OpaqueRuns runs;
        findOpaqueRuns(row.data(), c.length + 4, 1, runs);
        for (int s = 0; s < FixedCopySizeCount; ++s) {
            const std::vector<FixedCopy>& copies = runs.copies[s];
            // A whole run goes to one size: 7 is not split into 4, 2 and 1, so the other lists
            // stay empty.
            if (FixedCopySizes[s] != c.size) {
                EXPECT_TRUE(copies.empty()) << c.length << " size " << FixedCopySizes[s];
                continue;
            }
            ASSERT_EQ(copies.size(), c.starts.size()) << c.length;
            for (size_t k = 0; k < copies.size(); ++k) {
                EXPECT_EQ(copies[k].row, 0) << c.length;
                EXPECT_EQ(copies[k].x, c.starts[k]) << c.length;
                // The run's pixels start at 0 of the packed pixels, column 2 of the row.
                EXPECT_EQ(copies[k].from, static_cast<uint32_t>(c.starts[k] - 2)) << c.length;
            }
        }
    }
}
