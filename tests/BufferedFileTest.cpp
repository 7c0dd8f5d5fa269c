#include "engine/BufferedFile.h"

#include "engine/PayloadWindow.h"
#include "moviemaker/MovieBuilder.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace {

constexpr std::uint64_t kHeader = 44;        // written before the file is handed over
constexpr std::uint64_t kFileLimit = 100000; // no file grows beyond this

} // namespace

// A disk that fills in the middle of the appends: whether the bytes went
// through the buffer, straight to the file or from the movie, the count the
// finish gets and Appended give exactly the bytes that reached the file
// behind its header, never those handed over and lost.
TEST(BufferedFile, CountsOnlyTheBytesThatReachedTheDisk) {
    const TempFolder folder;
    const Bytes movie(300000, 0x5A);
    WriteFile(folder / "movie", movie);
    const struct {
        const char* name;
        std::vector<std::size_t> appends; // sizes of Append, in order
        std::int64_t rangeEnd;            // 0, or AppendRange of [0, rangeEnd) then
    } cases[] = {
        {"buffered appends, the last flush at the close", {40000, 40000, 40000}, 0},
        {"one append larger than the buffer", {10, 200000}, 0},
        {"a range copied from the movie", {10}, 200000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "out";
        std::filesystem::remove(path);
        const std::string result = RunInChild([&] {
            std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails with EFBIG
            const rlimit limit{kFileLimit, kFileLimit};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            CFile out;
            if (out.CreateNew(path) != CFile::CreateResult::Created) {
                return std::string("not created");
            }
            out.Write(Bytes(kHeader, 0).data(), kHeader);
            std::uint64_t finished = 0;
            std::uint64_t appended = 0;
            bool failed = false;
            {
                BufferedFile file(std::move(out),
                                  [&](CFile&, std::uint64_t count) { finished = count; });
                try {
                    for (const std::size_t size : c.appends) {
                        file.Append(Bytes(size, 0x11));
                    }
                    if (c.rangeEnd != 0) {
                        CFile in(folder / "movie", CFile::modeRead);
                        DataArea area;
                        area.Count = area.ClaimedCount = static_cast<std::int64_t>(movie.size());
                        PayloadWindow window(in, area, 4096);
                        file.AppendRange(window, {0, c.rangeEnd});
                    }
                    file.Close();
                } catch (const CFileException&) {
                    failed = true;
                }
                appended = file.Appended();
            }
            return std::string(failed ? "failed" : "no failure") + ", appended " +
                   std::to_string(appended) + ", finished " + std::to_string(finished);
        });
        const std::string held = std::to_string(kFileLimit - kHeader);
        EXPECT_EQ(result, "failed, appended " + held + ", finished " + held);
        EXPECT_EQ(std::filesystem::file_size(path), kFileLimit);
    }
}
