// The version blocks of both programs: the project's version, as numbers and
// as text, and the program's own file name.
#include "KorvexPath.h"
#include "KorvexVersion.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace {

#define KORVEX_WIDE(text) L##text
// The second macro is needed because ## takes its argument unexpanded:
// KORVEX_WIDE(KORVEX_VERSION_TEXT) alone would yield the name LKORVEX_VERSION_TEXT.
#define KORVEX_WIDEN(text) KORVEX_WIDE(text)

std::wstring StringValue(const std::vector<unsigned char>& block, const std::wstring& name) {
    wchar_t* value = nullptr;
    UINT length = 0;
    // The strings lie under language and code page in hexadecimal: 0409 is US English, 04B0 is
    // 1200, Unicode.
    const std::wstring query = L"\\StringFileInfo\\040904B0\\" + name;
    if (!VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) {
        // Differs from the values the test expects, so a missing entry fails the comparison with a
        // readable message.
        return L"(missing)";
    }
    // value points into block; the returned string is a copy of its own.
    return value;
}

} // namespace

TEST(VersionBlock, BothProgramsCarryTheProjectVersionAndTheirName) {
    constexpr DWORD kHigh = MAKELONG(KORVEX_VERSION_MINOR, KORVEX_VERSION_MAJOR);
    constexpr DWORD kLow = MAKELONG(KORVEX_VERSION_TWEAK, KORVEX_VERSION_PATCH);
    const std::wstring versionText = KORVEX_WIDEN(KORVEX_VERSION_TEXT);

    for (const std::wstring program : {L"Korvex.exe", L"korvex-cli.exe"}) {
        SCOPED_TRACE(testing::PrintToString(program));
        const std::wstring path = ProgramBesideTests(program);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
        // ASSERT, not EXPECT: without a block, the steps after it have nothing to read.
        ASSERT_NE(size, 0u);
        std::vector<unsigned char> block(size);
        ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));

        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
        EXPECT_EQ(fixed->dwFileVersionMS, kHigh);
        EXPECT_EQ(fixed->dwFileVersionLS, kLow);
        EXPECT_EQ(fixed->dwProductVersionMS, kHigh);
        EXPECT_EQ(fixed->dwProductVersionLS, kLow);

        EXPECT_EQ(StringValue(block, L"FileVersion"), versionText);
        EXPECT_EQ(StringValue(block, L"ProductVersion"), versionText);
        EXPECT_EQ(StringValue(block, L"ProductName"), L"Korvex");
        EXPECT_EQ(StringValue(block, L"InternalName"), program);
        EXPECT_EQ(StringValue(block, L"OriginalFilename"), program);
    }
}
