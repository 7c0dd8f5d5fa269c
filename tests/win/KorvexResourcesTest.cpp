// The resources built into Korvex.exe: what the system finds under each
// identifier and language.
#include "KorvexPath.h"
#include "res/resource.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr WORD kEnglishUs = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US); // 1033
constexpr WORD kRussian = MAKELANGID(LANG_RUSSIAN, SUBLANG_DEFAULT);      // 1049

// Korvex.exe loaded for its resources only.
class KorvexResources : public testing::Test {
  protected:
    void SetUp() override {
        m_module = LoadLibraryExW(KorvexPath().c_str(), nullptr,
                                  LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m_module, nullptr);
    }
    void TearDown() override {
        if (m_module != nullptr) {
            FreeLibrary(m_module);
        }
    }

    // The bytes of a resource in exactly that language; empty when absent.
    std::vector<unsigned char> Resource(LPCWSTR type, WORD id, WORD language) const {
        const HRSRC found = FindResourceExW(m_module, type, MAKEINTRESOURCEW(id), language);
        if (found == nullptr) {
            return {};
        }
        const auto* bytes =
            static_cast<const unsigned char*>(LockResource(LoadResource(m_module, found)));
        return {bytes, bytes + SizeofResource(m_module, found)};
    }

    HMODULE m_module = nullptr;
};

template <class T> T At(const std::vector<unsigned char>& bytes, std::size_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

} // namespace

TEST_F(KorvexResources, DialogsAndStringsAreEnglish) {
    for (const WORD dialog : {WORD{IDD_ABOUTBOX}, WORD{IDD_KORVEX_DIALOG}}) {
        const std::vector<unsigned char> bytes = Resource(RT_DIALOG, dialog, kEnglishUs);
        ASSERT_GE(bytes.size(), 26u) << dialog;
        // DLGTEMPLATEEX: version 1, signature FFFF; then x, y, cx, cy at 18.
        EXPECT_EQ(At<WORD>(bytes, 0), 1) << dialog;
        EXPECT_EQ(At<WORD>(bytes, 2), 0xFFFF) << dialog;
        EXPECT_EQ(At<short>(bytes, 18), 0) << dialog;
        EXPECT_EQ(At<short>(bytes, 20), 0) << dialog;
    }
    // Strings live in blocks of 16.
    EXPECT_FALSE(Resource(RT_STRING, IDS_ABOUTBOX / 16 + 1, kEnglishUs).empty());
    EXPECT_FALSE(Resource(RT_VERSION, 1, kEnglishUs).empty());
}

// Every size a scaled display asks for, with alpha, and the palette images
// for old displays.
TEST_F(KorvexResources, IconGroupHoldsEverySizeFrom16To256TaggedRussian) {
    const std::vector<unsigned char> group = Resource(RT_GROUP_ICON, IDR_MAINFRAME, kRussian);
    // GRPICONDIR: reserved, type 1, count; then 14-byte entries: width,
    // height (0 for 256), colours, reserved, planes, bits per pixel, size, id.
    ASSERT_GE(group.size(), 6u);
    ASSERT_EQ(At<WORD>(group, 2), 1);
    const WORD count = At<WORD>(group, 4);
    ASSERT_EQ(count, 16);
    ASSERT_EQ(group.size(), 6u + 14u * count);

    std::vector<std::pair<int, int>> formats;
    for (WORD i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 14u * i;
        const int size = group[entry] == 0 ? 256 : group[entry];
        const int bits = At<WORD>(group, entry + 6);
        formats.emplace_back(size, bits);
        // The image itself: a DIB whose height counts colour and mask rows.
        const std::vector<unsigned char> image =
            Resource(RT_ICON, At<WORD>(group, entry + 12), kRussian);
        ASSERT_GE(image.size(), 40u);
        EXPECT_EQ(At<LONG>(image, 4), size);
        EXPECT_EQ(At<LONG>(image, 8), 2 * size);
        EXPECT_EQ(At<WORD>(image, 14), bits);
        const std::size_t palette = bits <= 8 ? (std::size_t{1} << bits) * 4 : 0;
        const auto row = [](int width, int bitsPerPixel) {
            return static_cast<std::size_t>((width * bitsPerPixel + 31) / 32 * 4);
        };
        EXPECT_EQ(image.size(), 40 + palette + size * (row(size, bits) + row(size, 1)));
    }
    std::sort(formats.begin(), formats.end());
    const std::vector<std::pair<int, int>> expected = {
        {16, 4},  {16, 8}, {16, 32}, {20, 32}, {24, 32}, {32, 4},  {32, 8},   {32, 32},
        {40, 32}, {48, 4}, {48, 8},  {48, 32}, {64, 32}, {96, 32}, {128, 32}, {256, 32}};
    EXPECT_EQ(formats, expected);
}
