// Output files: written beside their place and renamed in, never over anything but a
// regular file, never through a planted file, and refused up front when they cannot be.

#include "host/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/temp_folder.h"

namespace bg {
namespace {

namespace fs = std::filesystem;
using test::TempFolder;

// Exercises writeOutputFile, checkOutputPath and sameOutputFile on real files, pipes, devices and
// descriptors. Most cases prepare a temporary folder, write through writeText, then read contents
// back with slurp and file types or permissions with modeOf. The callback in writeText reports
// success only when fwrite took the whole text. Counting the folder's entries at the end of a test
// catches anything left behind.
bool writeText(const std::string& path, const std::string& text, std::string& error) {
    return writeOutputFile(
        path,
        [&](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); },
        error);
}

// A file that cannot be opened reads as an empty string. On a FIFO the open blocks until a writer
// arrives, and the read ends when the writer closes.
std::string slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void put(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
}

// lstat reports a symlink itself, not its target. If it fails, the zeroed struct gives mode 0,
// which matches no file type.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    lstat(path.c_str(), &st);
    return st.st_mode;
}

TEST(OutputFile, ReplacesARegularFileKeepingItsPermissionsAndLeavesNothingBeside) {
    TempFolder dir("out");
    const std::string file = dir / "notes.txt";
    put(file, "old");
    // Under a common umask of 022 a new file would get 0644, so 0600 shows whether the old mode
    // was carried over.
    chmod(file.c_str(), 0600);
    std::string error;
    ASSERT_TRUE(writeText(file, "new", error)) << error;
    EXPECT_EQ(slurp(file), "new");
    EXPECT_EQ(modeOf(file) & 07777, 0600u);
    // A new file gets the usual mode.
    ASSERT_TRUE(writeText(dir / "fresh.txt", "x", error)) << error;
    EXPECT_EQ(
        modeOf(dir / "fresh.txt") & 0777, 0666u & ~[] {
            // The umask can only be read by setting it, so it is put back at once. With 022 the
            // expected mode is 0644.
            const mode_t m = umask(0);
            umask(m);
            return m;
        }());
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

TEST(OutputFile, APlantedPartFileOrSymlinkBesideTheTargetIsNeverTouched) {
    TempFolder dir("out");
    const std::string victim = dir / "victim";
    put(victim, "secret");
    chmod(victim.c_str(), 0600);
    put(dir / "notes.txt.part", "mine");
    // Opening this name for writing would follow the link and truncate the victim.
    ASSERT_EQ(symlink(victim.c_str(), (dir / "shot.png.part").c_str()), 0);
    std::string error;
    ASSERT_TRUE(writeText(dir / "notes.txt", "notes", error)) << error;
    ASSERT_TRUE(writeText(dir / "shot.png", "png", error)) << error;
    EXPECT_EQ(slurp(victim), "secret");
    EXPECT_EQ(slurp(dir / "notes.txt.part"), "mine");
    EXPECT_TRUE(S_ISLNK(modeOf(dir / "shot.png.part")));
    EXPECT_EQ(slurp(dir / "shot.png"), "png");
}

TEST(OutputFile, AFifoOrASymlinkToOneIsWrittenInPlaceAndStaysWhatItWas) {
    TempFolder dir("out");
    const std::string fifo = dir / "pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir / "link";
    ASSERT_EQ(symlink(fifo.c_str(), link.c_str()), 0);
    for (const std::string& target : {fifo, link}) {
        SCOPED_TRACE(target);
        std::string got;
        // Opening either end of a FIFO blocks until the other is opened, so the reader needs its
        // own thread.
        std::thread reader([&] { got = slurp(fifo); });
        std::string error;
        EXPECT_TRUE(writeText(target, "tones\n", error)) << error;
        reader.join();
        EXPECT_EQ(got, "tones\n");
        EXPECT_TRUE(S_ISFIFO(modeOf(fifo)));
        EXPECT_TRUE(S_ISLNK(modeOf(link)));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 2);
}

TEST(OutputFile, AWriteErrorNamesTheFileAndTheReason) {
    std::string error;
    // With stdio's usual buffering the single byte fits in the buffer and fwrite succeeds, so the
    // failure surfaces only when the stream is flushed or closed.
    EXPECT_FALSE(writeText("/dev/full", "x", error));
    EXPECT_EQ(error, "cannot write /dev/full: No space left on device");
    EXPECT_TRUE(S_ISCHR(modeOf("/dev/full")));
    // A writer that fails leaves no file behind.
    TempFolder dir("out");
    EXPECT_FALSE(writeOutputFile(
        dir / "a.png", [](std::FILE*) { return false; }, error));
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(OutputFile, TheCheckBeforeARunRefusesFoldersAndCreatesNothing) {
    TempFolder dir("out");
    fs::create_directory(dir.path / "existing_dir");
    std::string error;
    for (const std::string& bad :
         {dir / "existing_dir", dir / "existing_dir/", std::string("."), std::string("/"),
          std::string(""), dir / "missing/x.png", std::string("/dev/sda-no-such/x")}) {
        EXPECT_FALSE(checkOutputPath(bad, error)) << bad;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    for (const std::string& good : {dir / "new.png", std::string("/dev/null")})
        EXPECT_TRUE(checkOutputPath(good, error)) << good << ": " << error;
    // Only existing_dir remains: accepting new.png did not create it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);
    // The same file under two names.
    EXPECT_TRUE(sameOutputFile(dir / "a.png", dir / "existing_dir/../a.png"));
    // The pair above was compared while a.png did not exist; b.txt covers names of an existing
    // file.
    put(dir / "b.txt", "");
    EXPECT_TRUE(sameOutputFile(dir / "b.txt", dir / "./b.txt"));
    EXPECT_FALSE(sameOutputFile(dir / "b.txt", dir / "a.png"));
}

TEST(OutputFile, TheProgramsOwnDescriptorsAreWrittenWhereTheyStand) {
    TempFolder dir("out");
    // Appended to, as the shell opened it: never replaced by a file of the same name.
    const std::string log = dir / "log.txt";
    put(log, "before\n");
    const int appending = ::open(log.c_str(), O_WRONLY | O_APPEND);
    // Left closed by the shell: held by /dev/null for reading, as the program holds it.
    const int closed = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(appending, 0);
    ASSERT_GE(closed, 0);
    std::string error;
    for (const std::string prefix : {"/dev/fd/", "/proc/self/fd/"}) {
        SCOPED_TRACE(prefix);
        EXPECT_TRUE(writeText(prefix + std::to_string(appending), "tones\n", error)) << error;
        const std::string shut = prefix + std::to_string(closed);
        // Opening /dev/null afresh for writing would succeed, so this failure shows that the
        // read-only descriptor itself was used.
        EXPECT_FALSE(writeText(shut, "tones\n", error));
        EXPECT_EQ(error, "cannot write " + shut + ": Bad file descriptor");
    }
    // One line per prefix: the second pass works only if the first left the caller's descriptor
    // open.
    EXPECT_EQ(slurp(log), "before\ntones\ntones\n");
    ::close(appending);
    ::close(closed);
}

}  // namespace
}  // namespace bg
