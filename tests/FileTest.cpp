/*
 * Checks CFile against real files in temporary folders: the cause and message of a failed open,
 * the refusal to create over a taken name, and how reads, writes and seeks move the position. Each
 * test builds its own TempFolder, so none relies on what another left behind. FailedOpen feeds the
 * table of causes through the non-throwing form of Open. The tests built only away from Windows
 * run some opens in a child or as an unprivileged user, where a block, a lock or a permission
 * shows as it would to another program.
 */
#include "framework/File.h"

#include "moviemaker/MovieBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#ifndef _WIN32
#include "support/ChildProcess.h"

#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// Opens path with the non-throwing form and returns the exception object that Open filled in. The
// checks are EXPECT because gtest's ASSERT macros return without a value, which a function with a
// result does not allow.
CFileException FailedOpen(const std::string& path) {
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(path, CFile::modeRead, &error)) << path;
    EXPECT_FALSE(file.IsOpen());
    return error;
}

} // namespace

TEST(File, FailedOpensGiveTheirCauseAndMessage) {
    TempFolder folder;
    WriteFile(folder / "held.mov", {1, 2, 3});
    fs::create_directory(folder / "sub.mov");
    // Must stay open for the whole table: the sharing violation in the last row comes from this
    // handle, though it belongs to the same process.
    CFile holder(folder / "held.mov", CFile::modeRead);

    // In these rows "/" binds tighter than "+", so the path is joined before the message text is
    // added around it.
    const struct {
        std::string path;
        CFileException::Cause cause;
        std::string message;
    } cases[] = {
        {folder / "absent.mov", CFileException::fileNotFound,
         folder / "absent.mov" + " was not found."},
        {folder / "no/such/folder.mov", CFileException::badPath,
         folder / "no/such/folder.mov" + " contains an invalid path."},
        {folder / "sub.mov", CFileException::accessDenied,
         "Access to " + folder / "sub.mov" + " was denied."},
        {folder / "held.mov", CFileException::sharingViolation,
         "A sharing violation occurred while accessing " + folder / "held.mov" + "."},
    };
    for (const auto& c : cases) {
        const CFileException error = FailedOpen(c.path);
        EXPECT_EQ(error.m_cause, c.cause) << c.path;
        EXPECT_EQ(error.GetErrorMessage(), c.message);
        EXPECT_EQ(error.m_strFileName, c.path);
    }

    // The throwing form carries the same.
    try {
        CFile thrown(folder / "absent.mov", CFile::modeRead);
        // FAIL returns from the test at once, so a missing exception also skips the reopening
        // below.
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
        EXPECT_STREQ(e.what(), (folder / "absent.mov" + " was not found.").c_str());
    }

    // Once the holder lets go, the file opens again.
    holder.Close();
    CFile again;
    EXPECT_TRUE(again.Open(folder / "held.mov", CFile::modeRead));
}

TEST(File, CreateNewNeverReplacesWhatExists) {
    TempFolder folder;
    WriteFile(folder / "taken", {7});
    fs::create_directory(folder / "folder");

    // A missing parent folder gives Failed, not NameTaken: the name is free, but nothing can be
    // made there.
    const struct {
        std::string name;
        CFile::CreateResult expected;
    } cases[] = {
        {"fresh", CFile::CreateResult::Created},
        {"taken", CFile::CreateResult::NameTaken},
        {"folder", CFile::CreateResult::NameTaken},
        {"no/such/folder", CFile::CreateResult::Failed},
    };
    for (const auto& c : cases) {
        CFile file;
        EXPECT_EQ(file.CreateNew(folder / c.name), c.expected) << c.name;
        EXPECT_EQ(file.IsOpen(), c.expected == CFile::CreateResult::Created) << c.name;
    }
    // The single byte 7 shows that the refused call did not truncate the file either.
    EXPECT_EQ(ReadFile(folder / "taken"), Bytes{7});
}

TEST(File, ReadsWritesAndSeeks) {
    TempFolder folder;
    const std::string path = folder / "data";
    {
        CFile out;
        ASSERT_EQ(out.CreateNew(path), CFile::CreateResult::Created);
        out.Write("abcdef", 6);
        // A write of no bytes must leave the length alone, as the 6 from SeekToEnd confirms.
        out.Write("", 0);
        EXPECT_EQ(out.Seek(0, CFile::begin), 0u);
        // Without this the position would be 0 and "gh" would overwrite "ab". From 6 it appends,
        // which gives the 8 bytes read below.
        EXPECT_EQ(out.SeekToEnd(), 6u);
        out.Write("gh", 2);
        // The writer has to let go before the same path is opened for reading, since an open CFile
        // can make a second open fail.
        out.Close();
    }
    CFile in(path, CFile::modeRead);
    EXPECT_EQ(in.GetLength(), 8u);
    char buffer[16] = {};
    EXPECT_EQ(in.Read(buffer, 4), 4u);
    // Four bytes were read, so 4 - 4 brings the position back to 0 and the next read sees the
    // whole file.
    EXPECT_EQ(in.Seek(-4, CFile::current), 0u);
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 8u); // fewer at the end
    EXPECT_EQ(std::string(buffer, 8), "abcdefgh");
    // At the end of the file a read reports 0 bytes and does not throw.
    EXPECT_EQ(in.Read(buffer, sizeof buffer), 0u);
    try {
        // The position is 8, so the target would be -92, before the start of the file.
        in.Seek(-100, CFile::current);
        FAIL() << "no exception";
    } catch (const CFileException& e) {
        EXPECT_EQ(e.m_cause, CFileException::badSeek);
        EXPECT_EQ(e.GetErrorMessage(), "Seek failed on " + path);
    }
}

TEST(File, ReadAtLeavesThePositionWhereItWas) {
    TempFolder folder;
    const std::string path = folder / "data";
    WriteFile(path, {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'});
    CFile in(path, CFile::modeRead);
    // Neither 0 nor the end, so that a ReadAt which moved or reset the position would be noticed.
    EXPECT_EQ(in.Seek(3, CFile::begin), 3u);

    // Offset 6 leaves two of the eight bytes, "gh". The last offset is 2^64 - 16, too large for a
    // signed 64-bit file offset, and must still give no bytes instead of an error.
    const struct {
        std::uint64_t offset;
        std::string expected; // fewer bytes at the end, none beyond it
    } cases[] = {
        {0, "abcd"}, {6, "gh"}, {8, ""}, {100, ""}, {0xFFFFFFFFFFFFFFF0u, ""},
    };
    for (const auto& c : cases) {
        char buffer[4] = {};
        const std::size_t got = in.ReadAt(c.offset, buffer, sizeof buffer);
        EXPECT_EQ(std::string(buffer, got), c.expected) << c.offset;
        // Seeking by 0 from the current position only reports it.
        EXPECT_EQ(in.Seek(0, CFile::current), 3u) << c.offset;
    }
    char next = 0;
    EXPECT_EQ(in.Read(&next, 1), 1u);
    EXPECT_EQ(next, 'd');
}

#ifndef _WIN32

TEST(File, LinksUnderOutputNamesAreNeverWrittenThrough) {
    TempFolder folder;
    WriteFile(folder / "target", {1, 2});
    fs::create_symlink(folder / "target", folder / "link.raw");
    // The target does not exist, so a create that followed the link would succeed and make
    // "absent". The name must count as taken because the link itself is there.
    fs::create_symlink(folder / "absent", folder / "dangling.jpg");

    CFile file;
    EXPECT_EQ(file.CreateNew(folder / "link.raw"), CFile::CreateResult::NameTaken);
    EXPECT_EQ(file.CreateNew(folder / "dangling.jpg"), CFile::CreateResult::NameTaken);
    EXPECT_EQ(ReadFile(folder / "target"), (Bytes{1, 2}));
    EXPECT_FALSE(fs::exists(folder / "absent"));
}

TEST(File, OpensOnlyRegularFiles) {
    TempFolder folder;
    WriteFile(folder / "plain", {1, 2});
    WriteFile(folder / "linked", {3, 4});
    fs::create_hard_link(folder / "linked", folder / "second name");
    ::mkfifo((folder / "pipe").c_str(), 0666);

    // A named pipe must be refused at once, not wait for its other end.
    const std::string result = RunInChild([&]() -> std::string {
        ::alarm(10);
        // Opening a pipe for reading normally waits for a writer. Should that happen, the alarm's
        // signal ends the child after ten seconds and the test run does not hang.
        const std::string paths[] = {folder / "plain", folder / "second name", folder / "pipe",
                                     "/dev/null"};
        std::string out;
        for (const std::string& path : paths) {
            CFile file;
            CFileException error;
            out += file.Open(path, CFile::modeRead, &error) ? "opened" : error.GetErrorMessage();
            out += "\n";
        }
        return out;
    });
    EXPECT_EQ(result, "opened\nopened\n" + folder / "pipe" +
                          " is not a regular file.\n/dev/null is not a regular file.\n");
    EXPECT_EQ(ReadFile(folder / "linked"), (Bytes{3, 4}));
}

TEST(File, RefusedAccessForAnUnprivilegedUser) {
    TempFolder folder;
    WriteFile(folder / "private.mov", {1});
    ::chmod((folder / "private.mov").c_str(), 0600);
    ::chmod(folder.Path().c_str(), 0755);
    // Mode 0600 keeps the file to its owner. Mode 0755 lets other users pass through the folder,
    // so the refusal comes from the file itself, but does not let them create anything in it.
    const std::string path = folder / "private.mov";
    const std::string folderPath = folder.Path().string();

    const std::string result = RunUnprivileged([&]() -> std::string {
        // Checks the condition first: if the child can still read the file, the result names that
        // reason and not a puzzling mismatch.
        if (::access(path.c_str(), R_OK) == 0) {
            return "the file is still readable";
        }
        std::string out;
        CFileException error;
        CFile file;
        if (!file.Open(path, CFile::modeRead, &error)) {
            out += error.GetErrorMessage() + "\n";
        }
        // A folder where nothing can be made.
        out += file.CreateNew(folderPath + "/new.jpg") == CFile::CreateResult::Failed ? "failed"
                                                                                      : "made";
        return out;
    });
    EXPECT_EQ(result, "Access to " + path + " was denied.\nfailed");
}

TEST(File, LockHeldByAnotherProcess) {
    TempFolder folder;
    const std::string path = folder / "movie.mov";
    WriteFile(path, {1});
    CFile holder(path, CFile::modeRead);
    // The open runs in a child, so the lock has to act between processes and not just between two
    // CFile objects of one.
    const std::string result = RunInChild([&]() -> std::string {
        CFile file;
        CFileException error;
        return file.Open(path, CFile::modeRead, &error) ? "opened" : error.GetErrorMessage();
    });
    EXPECT_EQ(result, "A sharing violation occurred while accessing " + path + ".");
}

#endif
