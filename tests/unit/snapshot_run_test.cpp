// --snapshot in a real run: the file written for frame N holds exactly the back buffer that
// frame N drew, for a frame of each scene.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/shell.h"
#include "app/snapshot_files.h"
#include "platform/core/bmp_reader.h"
#include "platform/core/display.h"
#include "whole_run_support.h"

namespace {

using namespace wholerun;

// Keeps a copy of the back buffer of the frames asked for, as the shell shows it to observers
// right after the snapshots of that frame have been written.
class BackBufferCopies final : public FrameObserver {
  public:
    explicit BackBufferCopies(std::set<uint64_t> frames) : wanted(std::move(frames)) {}
    void frameRan(uint64_t frame, const Scene*) override {
        if (wanted.count(frame) == 0) {
            return;
        }
        const PixelView view = backBufferView();
        Copy& copy = copies[frame];
        copy.width = view.width;
        copy.height = view.height;
        for (int y = 0; y < view.height; ++y) {
            const uint16_t* row = view.pixels + static_cast<size_t>(y) * view.pitch;
            copy.pixels.insert(copy.pixels.end(), row, row + view.width);
        }
    }

    struct Copy {
        int width = 0;
        int height = 0;
        std::vector<uint16_t> pixels; // top row first, no padding
    };
    std::set<uint64_t> wanted;
    std::map<uint64_t, Copy> copies;
};

struct Shot {
    uint64_t frame;
    const char* scene;
};

} // namespace

TEST(SnapshotRun, FileHoldsTheBackBufferOfItsFrame) {
    RunDirectory directory("snapshot");
    // From the stage-0 clear: the first title frame, the first select frame, the frame of the
    // first hit (pieces, shots, score and combo on screen) and the first frame of the tally.
    const Shot shots[] = {{0, "title"}, {3, "select"}, {98, "game"}, {730, "result"}};
    std::set<uint64_t> frames;
    std::vector<SnapshotRequest> requests;
    for (const Shot& shot : shots) {
        frames.insert(shot.frame);
        requests.push_back({shot.frame, "frame" + std::to_string(shot.frame) + ".bmp"});
    }
    SnapshotFiles files;
    std::string error;
    ASSERT_TRUE(files.prepare(requests, error)) << error;
    RunRequest request;
    request.snapshots = &files;
    BackBufferCopies copies(frames);
    request.observers.push_back(&copies);
    const RunResult run = runHeadless(ClearStageZero + "- x2\n", request);
    ASSERT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.trace.size(), 732u);

    for (const Shot& shot : shots) {
        SCOPED_TRACE("frame " + std::to_string(shot.frame));
        // The trace says whose frame it was.
        EXPECT_NE(run.trace[shot.frame].find(std::string("\"scene\":\"") + shot.scene + "\""),
                  std::string::npos);
        const BackBufferCopies::Copy& copy = copies.copies.at(shot.frame);
        ASSERT_EQ(copy.width, 640);
        ASSERT_EQ(copy.height, 480);

        const std::string bytes = readFile("frame" + std::to_string(shot.frame) + ".bmp");
        ASSERT_EQ(bytes.size(), 54u + 640u * 480u * 3u);
        DecodedBitmap decoded;
        std::string error;
        ASSERT_TRUE(
            decodeBmp(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), decoded, error))
            << error;
        ASSERT_EQ(decoded.width, 640);
        ASSERT_EQ(decoded.height, 480);
        // Widening repeats each channel's top bits and the reader truncates, so every pixel
        // comes back as it was.
        size_t differing = 0;
        size_t first = 0;
        for (size_t i = 0; i < copy.pixels.size(); ++i) {
            if (decoded.pixels[i] != copy.pixels[i] && differing++ == 0) {
                first = i;
            }
        }
        EXPECT_EQ(differing, 0u) << "first at (" << first % 640 << ", " << first / 640 << "): file "
                                 << decoded.pixels[first] << ", back buffer " << copy.pixels[first];
        // A blank picture would match a blank file: make sure something was drawn.
        const std::set<uint16_t> colours(copy.pixels.begin(), copy.pixels.end());
        EXPECT_GT(colours.size(), 16u);
    }
}
