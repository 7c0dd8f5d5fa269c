// The Win32 file layer against the real system: share mode 0, the causes the
// system's error codes give, and what the messages say.
#include "framework/File.h"
#include "framework/win/WideText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with all it
// holds at the end of the test.
class TempFolder {
  public:
    TempFolder() {
        const auto base = fs::temp_directory_path();
        for (int i = 0;; ++i) {
            m_path = base / ("korvex-test-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(i));
            if (fs::create_directory(m_path)) {
                break;
            }
        }
    }
    ~TempFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The UTF-8 path of name inside the folder.
    std::string operator/(const std::string& name) const {
        return Narrow((m_path / fs::path(Widen(name))).wstring());
    }

  private:
    fs::path m_path;
};

void WriteFile(const std::string& path, const std::string& content) {
    CFile file;
    ASSERT_EQ(file.CreateNew(path), CFile::CreateResult::Created);
    file.Write(content.data(), content.size());
    file.Close();
}

std::string ReadAll(const std::string& path) {
    CFile file(path, CFile::modeRead);
    std::string content(static_cast<std::size_t>(file.GetLength()), '\0');
    EXPECT_EQ(file.Read(content.data(), content.size()), content.size());
    file.Close();
    return content;
}

// Another program's handle on path, opened with the given sharing.
HANDLE OpenElsewhere(const std::string& path, DWORD access, DWORD share) {
    return CreateFileW(Widen(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

TEST(FileWin32, OpenFailuresGiveTheirCauseAndNameTheFile) {
    TempFolder folder;
    fs::create_directory(Widen(folder / "sub"));
    const std::string longName(300, 'x');
    const struct {
        std::string path;
        unsigned flags;
        CFileException::Cause cause;
        const char* message; // with %1 for the path
    } cases[] = {
        {folder / "absent.mov", CFile::modeRead, CFileException::fileNotFound, "%1 was not found."},
        {folder / "no folder\\absent.mov", CFile::modeRead, CFileException::badPath,
         "%1 contains an invalid path."},
        {folder / "absent.raw", CFile::modeWrite, CFileException::fileNotFound,
         "%1 was not found."},
        {folder / "sub", CFile::modeRead, CFileException::accessDenied, "Access to %1 was denied."},
        // A name longer than the system allows is a real error, never "No error occurred.".
        {folder / longName, CFile::modeRead, CFileException::badPath,
         "%1 contains an invalid path."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CFile file;
        CFileException error;
        EXPECT_FALSE(file.Open(c.path, c.flags, &error));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(error.m_cause, c.cause);
        EXPECT_EQ(error.m_strFileName, c.path);
        std::string expected = c.message;
        expected.replace(expected.find("%1"), 2, c.path);
        EXPECT_EQ(error.GetErrorMessage(), expected);
    }
}

TEST(FileWin32, ConstructorThrowsTheOpenFailure) {
    TempFolder folder;
    const std::string path = folder / "absent.mov";
    try {
        CFile file(path, CFile::modeRead);
        FAIL() << "opened a file that does not exist";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(error.m_strFileName, path);
    }
}

TEST(FileWin32, AnOpenFileAdmitsNoOtherOpener) {
    TempFolder folder;
    const std::string path = folder / "movie.mov";
    WriteFile(path, "pnot");
    for (const unsigned flags : {CFile::modeRead, CFile::modeWrite}) {
        CFile held(path, flags);
        // Even an opener that would share everything is refused: share mode 0.
        const HANDLE other = OpenElsewhere(path, GENERIC_READ,
                                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        EXPECT_EQ(other, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        if (other != INVALID_HANDLE_VALUE) {
            CloseHandle(other);
        }
        CFile second;
        CFileException error;
        EXPECT_FALSE(second.Open(path, CFile::modeRead, &error));
        EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
        held.Close();
    }
    // Closed, the file opens again.
    CFile again;
    EXPECT_TRUE(again.Open(path, CFile::modeRead));
}

TEST(FileWin32, AMovieHeldOpenByAnotherProgramIsASharingViolation) {
    TempFolder folder;
    const std::string path = folder / "held.mov";
    WriteFile(path, "pnot");
    // A player typically lets others read; we ask for no sharing, so we are refused.
    for (const DWORD share : {DWORD{0}, DWORD{FILE_SHARE_READ}}) {
        const HANDLE player = OpenElsewhere(path, GENERIC_READ, share);
        ASSERT_NE(player, INVALID_HANDLE_VALUE);
        try {
            CFile movie(path, CFile::modeRead);
            ADD_FAILURE() << "opened a file that another program holds";
        } catch (const CFileException& error) {
            EXPECT_EQ(error.m_cause, CFileException::sharingViolation);
            EXPECT_EQ(error.GetErrorMessage(),
                      "A sharing violation occurred while accessing " + path + ".");
        }
        CloseHandle(player);
    }
}

TEST(FileWin32, CreateNewNeverTouchesWhatExists) {
    TempFolder folder;
    const std::string existing = folder / "b.jpg";
    WriteFile(existing, "frame");
    fs::create_directory(Widen(folder / "b_1.jpg"));
    const struct {
        std::string path;
        CFile::CreateResult expected;
    } cases[] = {
        {existing, CFile::CreateResult::NameTaken},
        {folder / "b_1.jpg", CFile::CreateResult::NameTaken}, // a folder under the name
        {folder / "no folder\\b.jpg", CFile::CreateResult::Failed},
        {folder / "b_2.jpg", CFile::CreateResult::Created},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CFile file;
        EXPECT_EQ(file.CreateNew(c.path), c.expected);
        EXPECT_EQ(file.IsOpen(), c.expected == CFile::CreateResult::Created);
    }
    EXPECT_EQ(ReadAll(existing), "frame");
    EXPECT_EQ(fs::file_size(Widen(folder / "b_2.jpg")), 0u);
}

TEST(FileWin32, CreateNewOfANameHeldOpenElsewhereSaysTaken) {
    TempFolder folder;
    const std::string path = folder / "b.raw";
    WriteFile(path, "");
    const HANDLE other = OpenElsewhere(path, GENERIC_READ, 0);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    CFile file;
    EXPECT_EQ(file.CreateNew(path), CFile::CreateResult::NameTaken);
    CloseHandle(other);
}

TEST(FileWin32, OpenForWritingAppendsAtTheEndWithoutTruncating) {
    TempFolder folder;
    const std::string path = folder / "b.raw";
    WriteFile(path, "sound1");
    CFile sound(path, CFile::modeWrite);
    EXPECT_EQ(sound.SeekToEnd(), 6u);
    sound.Write("sound2", 6);
    sound.Write("", 0);
    sound.Close();
    EXPECT_EQ(ReadAll(path), "sound1sound2");
}

TEST(FileWin32, ReadStopsAtTheEndAndSeekFindsThePosition) {
    TempFolder folder;
    const std::string path = folder / "short.mov";
    WriteFile(path, "abcdef");
    CFile file(path, CFile::modeRead);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(file.Seek(-4, CFile::current), 0u);
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 6u);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    EXPECT_EQ(file.Read(buffer, sizeof buffer), 0u);
}

TEST(FileWin32, ASeekBeforeTheStartIsABadSeek) {
    // A file shorter than 4 bytes cannot be peeked: the step back fails.
    TempFolder folder;
    const std::string path = folder / "tiny.mov";
    WriteFile(path, "ab");
    CFile file(path, CFile::modeRead);
    char buffer[4];
    EXPECT_EQ(file.Read(buffer, 4), 2u);
    try {
        file.Seek(-4, CFile::current);
        FAIL() << "sought before the start of the file";
    } catch (const CFileException& error) {
        EXPECT_EQ(error.m_cause, CFileException::badSeek);
        EXPECT_EQ(error.GetErrorMessage(), "Seek failed on " + path);
    }
}

TEST(FileWin32, NamesOutsideTheAnsiCodePageWork) {
    TempFolder folder;
    const std::string path = folder / "Кино 電影.mov";
    WriteFile(path, "pnot");
    EXPECT_EQ(ReadAll(path), "pnot");
    EXPECT_TRUE(fs::exists(Widen(path)));
}
