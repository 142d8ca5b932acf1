// The files a run writes: which paths are refused as the same file, what is touched when, and
// how a failed write is said.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/output_file.h"
#include "app/output_paths.h"
#include "app/snapshot_files.h"
#include "working_directory.h"

namespace {

namespace fs = std::filesystem;

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, the same as an
// empty file, so tests that care about the difference ask fs::exists.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces whatever the file held. The stream is a temporary that closes at the end of the
// statement, so the text is in the file before the next step looks at it.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Each test in a fresh directory holding s.txt (a script), pref.dat, a directory d/ and links.
struct OutputFiles : ::testing::Test {
    // The paths are relative and rely on the work member, which is constructed before SetUp runs.
    // The order matters too: the hard link needs both d and pref.dat to exist already.
    void SetUp() override {
        fs::create_directories("d");
        writeFile("s.txt", "-\n");
        writeFile("pref.dat", std::string(80, '\0'));
        fs::create_symlink("s.txt", "to-script");
        // A symbolic link may point at a name that does not exist, so later.txt is deliberately
        // not made here.
        fs::create_symlink("later.txt", "dangling");
        // A hard link is a second name for the same file, with no path to resolve, so comparing
        // resolved paths cannot find this match.
        fs::create_hard_link("pref.dat", "d/hard.dat");
    }
    WorkingDirectory work{"outputs-" + currentTestName()};
    // Declared after work because members are initialised in that order and this one reads it.
    const fs::path directory = work.path;
};

struct PathCase {
    const char* what;
    // An empty string means that the option was not given.
    std::string input, record, trace;
    std::vector<SnapshotRequest> snapshots;
    const char* error; // empty: accepted
    // Stands last and has a default so that rows without a sound log can leave it out.
    std::string soundLog = "";
};

SnapshotRequest shot(uint64_t frame, const char* file) {
    return SnapshotRequest{frame, file};
}

} // namespace

// The message names the output that is refused first and then the file it collides with. Files yet
// to be made count as well: 'dangling' leads to later.txt, so recording to one and tracing to the
// other would end in a single file although neither exists yet.
TEST_F(OutputFiles, AnOutputOnAFileTheRunUsesIsRefusedWhateverTheSpelling) {
    const std::string here = directory.string();
    const PathCase cases[] = {
        {"distinct files", "s.txt", "r.txt", "t.jsonl", {}, ""},
        {"same spelling, record and trace",
         "",
         "a",
         "a",
         {},
         "rings: --trace: same file as --record"},
        {"same spelling, record over the script",
         "a",
         "a",
         "",
         {},
         "rings: --record: same file as --input"},
        {"same spelling, trace over the script",
         "a",
         "",
         "a",
         {},
         "rings: --trace: same file as --input"},
        {"./ before the name", "s.txt", "", "./s.txt", {}, "rings: --trace: same file as --input"},
        {"absolute path",
         "s.txt",
         here + "/s.txt",
         "",
         {},
         "rings: --record: same file as --input"},
        {"through d/..", "s.txt", "", "d/../s.txt", {}, "rings: --trace: same file as --input"},
        {"a link to the script",
         "s.txt",
         "",
         "to-script",
         {},
         "rings: --trace: same file as --input"},
        {"pref.dat",
         "",
         "",
         "pref.dat",
         {},
         "rings: --trace: same file as the best-score file 'pref.dat'"},
        {"a hard link to pref.dat",
         "",
         "d/hard.dat",
         "",
         {},
         "rings: --record: same file as the best-score file 'pref.dat'"},
        {"a file yet to be made, spelled twice",
         "",
         "new.txt",
         "./new.txt",
         {},
         "rings: --trace: same file as --record"},
        {"a dangling link and its target",
         "",
         "dangling",
         "later.txt",
         {},
         "rings: --trace: same file as --record"},
        {"a snapshot over the trace",
         "",
         "",
         "t.jsonl",
         {shot(0, "./t.jsonl")},
         "rings: --snapshot: same file as --trace"},
        {"two snapshots on one file",
         "",
         "",
         "",
         {shot(0, "a.bmp"), shot(9, "d/../a.bmp")},
         "rings: --snapshot: same file as another --snapshot"},
        {"the sound log over the trace",
         "",
         "",
         "t.jsonl",
         {},
         "rings: --sound-log: same file as --trace",
         "./t.jsonl"},
        {"the sound log over the script",
         "s.txt",
         "",
         "",
         {},
         "rings: --sound-log: same file as --input",
         "to-script"},
        {"two snapshots on two files", "", "", "", {shot(0, "a.bmp"), shot(0, "d/a.bmp")}, ""},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.what);
        Options options;
        options.inputFile = c.input;
        options.recordFile = c.record;
        options.traceFile = c.trace;
        options.snapshots = c.snapshots;
        options.soundLogFile = c.soundLog;
        std::string error;
        // An empty expected error means that the paths must be accepted. The next line then also
        // requires the error string to have stayed empty.
        EXPECT_EQ(checkOutputPaths(options, "pref.dat", error), c.error[0] == '\0');
        EXPECT_EQ(error, c.error);
    }
    // Both names occur in the rows above, so comparing paths must not create the files, not even
    // through the dangling link.
    EXPECT_FALSE(fs::exists("new.txt"));
    EXPECT_FALSE(fs::exists("later.txt"));
}

// Follows the stages of an OutputFile: prepare checks the path without changing anything, the
// first write empties the file, and finish creates it if nothing was written.
TEST_F(OutputFiles, AFileIsEmptiedOnlyByTheFirstWriteAndMadeAtTheLatestAtTheEnd) {
    writeFile("old.jsonl", "an old trace\n");
    OutputFile old;
    std::string error;
    ASSERT_TRUE(old.prepare("--trace", "old.jsonl", error)) << error;
    EXPECT_EQ(readFile("old.jsonl"), "an old trace\n"); // a run that stops here loses nothing
    // Four bytes are shorter than the old text, so without the emptying the file would read 'new',
    // a newline and then the leftover 'ld trace'.
    ASSERT_TRUE(old.write("new\n", 4));
    EXPECT_TRUE(old.finish());
    EXPECT_EQ(readFile("old.jsonl"), "new\n");

    OutputFile unused;
    ASSERT_TRUE(unused.prepare("--record", "d/never.txt", error)) << error;
    EXPECT_FALSE(fs::exists("d/never.txt"));
    EXPECT_TRUE(unused.finish());
    EXPECT_TRUE(fs::exists("d/never.txt"));
    EXPECT_EQ(fs::file_size("d/never.txt"), 0u);

    OutputFile dropped; // goes away without finish: a start that failed
    ASSERT_TRUE(dropped.prepare("--record", "old.jsonl", error)) << error;
    // The same object is prepared a second time, for another path. Neither call may alter
    // old.jsonl, since no write follows.
    ASSERT_TRUE(dropped.prepare("--record", "gone.txt", error)) << error;
    EXPECT_EQ(readFile("old.jsonl"), "new\n");
}

// Opening a FIFO for writing normally blocks until a reader appears, and none ever does here, so a
// plain blocking open would hang the test. A picture needs a regular file, which a stream does
// not. A directory gives the system's own error for either kind.
TEST_F(OutputFiles, WhatCanNeverBeWrittenIsRefusedAtOnceWithoutWaiting) {
    ASSERT_EQ(::mkfifo("fifo", 0644), 0);
    struct Case {
        const char* path;
        OutputFile::Kind kind;
        const char* error;
    };
    const Case cases[] = {
        {"fifo", OutputFile::Kind::Stream,
         "rings: --out: cannot write 'fifo': no process is reading it"},
        {"fifo", OutputFile::Kind::Picture,
         "rings: --out: cannot write 'fifo': not a regular file"},
        {"/dev/null", OutputFile::Kind::Picture,
         "rings: --out: cannot write '/dev/null': not a regular file"},
        {"d", OutputFile::Kind::Stream, "rings: --out: cannot write 'd': Is a directory"},
        {"d", OutputFile::Kind::Picture, "rings: --out: cannot write 'd': Is a directory"},
        {"no/t.jsonl", OutputFile::Kind::Stream,
         "rings: --out: cannot write 'no/t.jsonl': No such file or directory"},
        {"no\n/t", OutputFile::Kind::Picture,
         "rings: --out: cannot write 'no\\x0A/t': No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        OutputFile file;
        std::string error;
        EXPECT_FALSE(file.prepare("--out", c.path, error, c.kind));
        EXPECT_EQ(error, c.error);
    }
}

// On Linux /dev/full can be opened, but every write to it fails for lack of space, so prepare
// succeeds and the first write is what fails. The later write and finish still return false but
// print nothing, which is why the captured text is a single line.
TEST_F(OutputFiles, AFailedWriteIsSaidOnceAndNothingMoreIsWritten) {
    OutputFile full;
    std::string error;
    ASSERT_TRUE(full.prepare("--trace", "/dev/full", error)) << error;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(full.write("line\n", 5));
    EXPECT_FALSE(full.write("line\n", 5));
    EXPECT_FALSE(full.finish());
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "rings: --trace: cannot write '/dev/full': No space left on device\n");
    EXPECT_TRUE(full.failed());
}

TEST_F(OutputFiles, ASnapshotWhoseFrameNeverCameIsSaidAtTheEnd) {
    SnapshotFiles files;
    std::string error;
    // Frames 0 to 9 are drawn below, so the request for frame 2 is met and the one for frame 40 is
    // not.
    ASSERT_TRUE(files.prepare({shot(2, "two.bmp"), shot(40, "forty.bmp")}, error)) << error;
    uint16_t pixels[4 * 3] = {};
    const PixelView view{pixels, 4, 3, 4};
    for (uint64_t frame = 0; frame < 10; ++frame) {
        files.frameDrawn(frame, view);
    }
    testing::internal::CaptureStderr();
    // Takes the number of frames drawn, not the index of the last one, which is 9.
    EXPECT_FALSE(files.finish(10));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "rings: --snapshot: frame 40 for 'forty.bmp' was never reached (the run ended "
              "after 10 frames)\n");
    // A BMP has 54 bytes of headers, then here 3 rows of 4 pixels at 3 bytes each; 12 is already a
    // multiple of 4, so the rows need no padding.
    EXPECT_EQ(fs::file_size("two.bmp"), 54u + 3 * 12);
    // Unlike an unused record file, which finish leaves behind empty, a picture that never came
    // leaves no file.
    EXPECT_FALSE(fs::exists("forty.bmp"));
}
