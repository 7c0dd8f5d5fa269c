// What only the Win32 file layer has to show: share mode 0 against other
// programs' handles, the names Windows refuses, and paths beyond MAX_PATH. The portable behaviour
// is in FileTest.cpp.
#include "framework/File.h"
#include "framework/FolderWatch.h"
#include "framework/PathParts.h"
#include "framework/WideText.h"

#include "support/DeepFolder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Another program's handle on path, opened with the given sharing.
HANDLE OpenElsewhere(const std::string& path, DWORD access, DWORD share) {
    return CreateFileW(Widen(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

TEST(FileWin32, AnOpenFileAdmitsNoOtherOpenerWhateverItShares) {
    TempFolder folder;
    const std::string path = folder / "movie.mov";
    WriteFile(path, {'p', 'n', 'o', 't'});
    CFile held(path, CFile::modeRead);
    const HANDLE other =
        OpenElsewhere(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    EXPECT_EQ(other, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    if (other != INVALID_HANDLE_VALUE) {
        CloseHandle(other);
    }
}

TEST(FileWin32, AMovieAPlayerHoldsOpenIsASharingViolation) {
    TempFolder folder;
    const std::string path = folder / "held.mov";
    WriteFile(path, {'p', 'n', 'o', 't'});
    // A player that lets others read still keeps us out: we ask for no sharing.
    for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}}) {
        const HANDLE player = OpenElsewhere(path, GENERIC_READ, share);
        ASSERT_NE(player, INVALID_HANDLE_VALUE);
        try {
            CFile movie(path, CFile::modeRead);
            ADD_FAILURE() << "opened a file that another program holds, sharing " << share;
        } catch (const CFileException& error) {
            EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
            EXPECT_EQ(error.GetErrorMessage(),
                      "A sharing violation occurred while accessing " + path + ".");
        }
        CloseHandle(player);
    }
}

TEST(FileWin32, AnOutputNameAnotherProgramHoldsIsTaken) {
    TempFolder folder;
    const std::string path = folder / "b.raw";
    WriteFile(path, {});
    const HANDLE other = OpenElsewhere(path, GENERIC_READ, 0);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    CFile file;
    EXPECT_EQ(file.CreateNew(path), CFile::CreateResult::NameTaken);
    CloseHandle(other);
}

TEST(FileWin32, ANameLongerThanAnyFileSystemHoldsIsAnInvalidPath) {
    // Never "No error occurred.": the cause is real whatever code the system gives.
    TempFolder folder;
    const std::string path = folder / std::string(300, 'x');
    CFile file;
    CFileException error;
    EXPECT_FALSE(file.Open(path, CFile::modeRead, &error));
    EXPECT_EQ(error.m_cause, CFileException::badPath);
    EXPECT_EQ(error.GetErrorMessage(), path + " contains an invalid path.");
    EXPECT_EQ(file.CreateNew(path), CFile::CreateResult::Failed);
}

TEST(FileWin32, OpensOnlyDiskFiles) {
    TempFolder folder;
    WriteFile(folder / "plain", {1, 2});
    WriteFile(folder / "linked", {3, 4});
    ASSERT_TRUE(CreateHardLinkW(Widen(folder / "second name").c_str(),
                                Widen(folder / "linked").c_str(), nullptr));
    const struct {
        std::string path;
        bool opens;
    } cases[] = {
        {folder / "plain", true},
        {folder / "second name", true},
        {"NUL", false},
        {folder.Path().string(), false},
    };
    for (const auto& c : cases) {
        CFile file;
        CFileException error;
        EXPECT_EQ(file.Open(c.path, CFile::modeRead, &error), c.opens) << c.path;
        if (!c.opens) {
            EXPECT_EQ(error.GetErrorMessage(), "Access to " + c.path + " was denied.") << c.path;
        }
    }
    EXPECT_EQ(ReadFile(folder / "linked"), (Bytes{3, 4}));
}

// Beyond MAX_PATH, which Windows refuses in the plain form wherever its
// long-path switch is off: a movie and its pictures in a folder deeper than
// 300 characters, named by its full path and relative to the current folder.
TEST(FileWin32, AFolderDeeperThan300CharactersThroughTheVerbatimForm) {
    TempFolder top;
    const std::string deep = MakeDeepFolder(top, 300);
    const std::string movie = JoinPath(deep, "P1010001.MOV");
    ASSERT_GT(Widen(movie).size(), 300u);

    CFile created;
    ASSERT_EQ(created.CreateNew(movie), CFile::CreateResult::Created);
    created.Write("moov", 4);
    created.Close();
    EXPECT_EQ(created.CreateNew(movie), CFile::CreateResult::NameTaken);

    // Relative to the top folder, and with "." and ".." on the way.
    const std::string relative = deep.substr(FolderPart(top / "x").size());
    ASSERT_TRUE(SetCurrentDirectoryW(top.Path().c_str()));
    const std::vector<std::string> names = {
        movie, JoinPath(relative, "P1010001.MOV"),
        JoinPath(deep, "..\\" + NamePart(deep) + "\\.\\P1010001.MOV")};
    for (const std::string& name : names) {
        CFile opened;
        CFileException error;
        ASSERT_TRUE(opened.Open(name, CFile::modeRead, &error)) << error.GetErrorMessage();
        char bytes[4] = {};
        EXPECT_EQ(opened.Read(bytes, sizeof bytes), 4u) << name;
        EXPECT_EQ(std::string(bytes, 4), "moov") << name;
    }
    SetCurrentDirectoryW(top.Path().parent_path().c_str());

    FolderWatch watch(deep);
    ASSERT_TRUE(watch.IsActive());
    EXPECT_TRUE(CFile::Remove(movie));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool freed = false;
    while (!freed && std::chrono::steady_clock::now() < deadline) {
        freed = watch.NamesMayHaveBeenFreed();
    }
    EXPECT_TRUE(freed) << "the removal was not seen";
    CFile gone;
    EXPECT_FALSE(gone.Open(movie, CFile::modeRead));
}
