/*
 * Pins the status text byte for byte: file name, CRLF, then a count whose noun stays "кадров" even
 * for 1.
 */
#include "engine/StatusText.h"

#include <gtest/gtest.h>

TEST(StatusText, HasTheFileAndThePassOnTwoLines) {
    EXPECT_EQ(StatusText("P1.MOV", 1),
              "Searching pictures and sound in file P1.MOV.\r\nОбработано 1 кадров");
    EXPECT_EQ(StatusText("a b.mov", 1801),
              "Searching pictures and sound in file a b.mov.\r\nОбработано 1801 кадров");
}
