/*
 * Checks that ApplicationName drops the folders, after either kind of slash, and only the last
 * extension, in any case, and leaves a bare name as it is.
 */
#include "framework/win/WinApp.h"

#include <gtest/gtest.h>

TEST(WinApp, ApplicationNameIsTheExecutablesNameWithoutExtension) {
    const struct {
        const char* path;
        const char* name;
    } cases[] = {
        {"C:\\Program Files\\Korvex\\Korvex.exe", "Korvex"},
        {"C:\\tools\\Renamed.EXE", "Renamed"},
        {"Z:\\a.b\\korvex-1.0.exe", "korvex-1.0"},
        {"C:/unix/style/Korvex.exe", "Korvex"},
        {"Korvex", "Korvex"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApplicationName(c.path), c.name) << c.path;
    }
}
