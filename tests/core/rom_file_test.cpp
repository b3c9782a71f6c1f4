/*
 * Tests loading a ROM file into a Machine's rom buffer through RomFile. Each test gets a fresh
 * temporary directory, and the rom is prefilled with 0x5A so any byte a load writes can be seen.
 * Files are filled with bytes that depend on their offset and a seed. The tests cover cutting a
 * long file to the buffer size, a shorter load keeping the earlier tail, refusals that report a
 * reason and error number while leaving the buffer and the held file alone, closing twice, and
 * fileNameOf.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <string>

#include "cart/rom_file.h"

namespace marlin {
namespace {

namespace fs = std::filesystem;

class RomFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "marlin-rom-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in place, so pattern holds the created directory's name
        // afterwards; a failure stops the test before dir_ is used.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        m_->rom.fill(0x5A);  // what an earlier load left behind
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A file of `size` bytes whose byte n is `n * 7 + seed`, so every offset is told apart.
    std::string writeFile(const std::string& name, std::size_t size, uint8_t seed) {
        const fs::path path = dir_ / name;
        std::ofstream out(path, std::ios::binary);
        // The value is cut to 8 bits; for example, n = 40 and seed 1 give 281, which is stored as
        // 25.
        for (std::size_t n = 0; n < size; ++n) out.put(static_cast<char>(n * 7 + seed));
        return path.string();
    }
    static uint8_t byteOf(std::size_t n, uint8_t seed) { return static_cast<uint8_t>(n * 7 + seed); }

    bool romIsUntouched() const {
        for (uint8_t b : m_->rom) {
            if (b != 0x5A) return false;
        }
        return true;
    }

    fs::path dir_;
    std::unique_ptr<Machine> m_ = std::make_unique<Machine>();
    RomFile file_;
    std::string error_;
};

TEST_F(RomFileTest, ReadsOnlyTheFirst32KiBOfALongFile) {
    const std::string path = writeFile("long.gb", 40000, 1);
    ASSERT_TRUE(file_.load(path, *m_, error_)) << error_;
    EXPECT_TRUE(file_.isOpen());
    // Only the first kRomBufferSize bytes are checked, because the 40000-byte file is longer than
    // the buffer.
    for (std::size_t n = 0; n < kRomBufferSize; ++n) ASSERT_EQ(m_->rom[n], byteOf(n, 1)) << n;
}

TEST_F(RomFileTest, AShortFileAfterALongOneLeavesTheTailInPlace) {
    ASSERT_TRUE(file_.load(writeFile("long.gb", kRomBufferSize, 1), *m_, error_)) << error_;
    // The 0x4000-byte file overwrites offsets 0 to 0x3FFF with seed-9 bytes, so from 0x4000 on the
    // seed-1 bytes of the first file remain.
    ASSERT_TRUE(file_.load(writeFile("short.gb", 0x4000, 9), *m_, error_)) << error_;
    EXPECT_EQ(m_->rom[0x3FFF], byteOf(0x3FFF, 9));
    EXPECT_EQ(m_->rom[0x4000], byteOf(0x4000, 1));
    EXPECT_EQ(m_->rom[0x7FFF], byteOf(0x7FFF, 1));

    ASSERT_TRUE(file_.load(writeFile("one.gb", 1, 3), *m_, error_)) << error_;
    EXPECT_EQ(m_->rom[0], byteOf(0, 3));
    // A one-byte file changes only rom[0]; rom[1] still holds the seed-9 byte.
    EXPECT_EQ(m_->rom[1], byteOf(1, 9));
}

TEST_F(RomFileTest, RefusalsSayWhyAndTouchNeitherTheBufferNorTheHeldFile) {
    ASSERT_TRUE(file_.load(writeFile("good.gb", 16, 0), *m_, error_)) << error_;
    // Refilling after the good load lets romIsUntouched catch any write made by a refused load.
    m_->rom.fill(0x5A);

    const fs::path fifo = dir_ / "pipe.gb";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    writeFile("empty.gb", 0, 0);
    fs::create_directory(dir_ / "folder.gb");

    // The error number lets a caller raise the system's own kind of error; a file that
    // opens but cannot be run has none.
    const struct {
        std::string path;
        std::string reason;
        int errorNumber;
    } cases[] = {
        {(dir_ / "missing.gb").string(), "No such file or directory", ENOENT},
        {(dir_ / "folder.gb").string(), "directory", EISDIR},
        {(dir_ / "empty.gb").string(), "empty", 0},
        {fifo.string(), "not a regular file", 0},
        {"/dev/null", "not a regular file", 0},
        {"", "No such file or directory", ENOENT},
    };
    for (const auto& c : cases) {
        // Run the load aside so that a load that blocks (on the FIFO) fails the test instead of hanging it.
        LoadFailure failure{"not set", -1};
        auto pending = std::async(std::launch::async, [&] { return file_.load(c.path, *m_, failure); });
        if (pending.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            // A non-blocking open for writing succeeds only while a reader waits on the FIFO, and
            // it releases that blocked reader.
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // lets a blocked open go
            pending.wait();
            if (writer >= 0) ::close(writer);
            ADD_FAILURE() << "loading " << c.path << " blocked";
            continue;
        }
        EXPECT_FALSE(pending.get()) << c.path;
        EXPECT_NE(failure.message.find(c.reason), std::string::npos) << failure.message;
        EXPECT_NE(failure.message.find(c.path), std::string::npos) << failure.message;
        EXPECT_EQ(failure.errorNumber, c.errorNumber) << c.path;
        EXPECT_TRUE(romIsUntouched()) << c.path;
        // good.gb must still be held after each refusal.
        EXPECT_TRUE(file_.isOpen()) << "the earlier file was let go by " << c.path;
    }
}

TEST_F(RomFileTest, CloseLetsGoOfTheFileAndIsHarmlessTwice) {
    ASSERT_TRUE(file_.load(writeFile("good.gb", 16, 0), *m_, error_)) << error_;
    file_.close();
    EXPECT_FALSE(file_.isOpen());
    // The second close acts on an already closed file and must change nothing.
    file_.close();
    EXPECT_FALSE(file_.isOpen());
}

TEST(RomFileName, IsTheLastComponentOfThePath) {
    EXPECT_EQ(fileNameOf("/home/user/games/demo.gb"), "demo.gb");
    EXPECT_EQ(fileNameOf("roms/demo.gb"), "demo.gb");
    EXPECT_EQ(fileNameOf("demo.gb"), "demo.gb");
}

}  // namespace
}  // namespace marlin
