/*
 * Tries the name checks for saved files and folders on their own, then runs the folder search
 * twice over one small card, so that the two lists can differ only through the FolderFiles value.
 */
#include "framework/DiskCheckFiles.h"

#include "framework/FolderMovies.h"
#include "framework/PathParts.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(DiskCheckFiles, KnowsTheNamesADiskCheckGives) {
    // The near misses fix the limits: ".CHK" has nothing before its extension, and a folder's
    // ending must be exactly three digits, so "00", "0001" and "A00" all fail.
    const struct {
        const char* name;
        bool file;
        bool folder;
    } cases[] = {
        {"FILE0001.CHK", true, false},      {"file0001.chk", true, false},
        {"FSCK0000.REC", true, false},      {".CHK", false, false},
        {"FILE0001.CHK.mov", false, false}, {"FOUND.000", false, true},
        {"found.012", false, true},         {"FOUND.00", false, false},
        {"FOUND.0001", false, false},       {"FOUND.A00", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsDiskCheckFileName(c.name), c.file);
        EXPECT_EQ(IsDiskCheckFolderName(c.name), c.folder);
    }
}

// A card after a disk check, as the repair takes it with -r: its movies and
// the files the check saved, in name order, depth first; the extraction
// takes the movies alone.
TEST(DiskCheckFiles, TheRepairTakesWhatADiskCheckSavedBesideTheMovies) {
    const TempFolder card;
    // The file in .Trashes bears a matching name yet is expected in neither list, so a name alone
    // is not enough; notes.txt is the plain stranger.
    for (const char* path :
         {"DCIM/100OLYMP/P1010001.MOV", "DCIM/100OLYMP/P1010002.MOV", "FOUND.000/FILE0000.CHK",
          "FOUND.000/FILE0001.CHK", "FSCK0000.REC", "notes.txt", ".Trashes/FILE0009.CHK"}) {
        std::filesystem::create_directories((card.Path() / path).parent_path());
        // One byte is no movie, so the lists below cannot depend on valid contents.
        WriteFile(card / path, {1});
    }
    const auto names = [&](FolderFiles files) {
        std::vector<std::string> found;
        for (const FolderMovie& movie :
             FindFolderMovies(card.Path().string(), true, files).Movies) {
            // Cuts the card's path and the separator behind it: under "/tmp/x",
            // "/tmp/x/FSCK0000.REC" loses seven characters.
            found.push_back(movie.Path.substr(card.Path().string().size() + 1));
        }
        return found;
    };
    const std::string sep(1, std::filesystem::path::preferred_separator);
    // Vectors compare in order, so this also checks the sorting: FOUND.000 comes before
    // FSCK0000.REC because "O" sorts before "S".
    EXPECT_EQ(names(FolderFiles::RepairSources),
              (std::vector<std::string>{"DCIM" + sep + "100OLYMP" + sep + "P1010001.MOV",
                                        "DCIM" + sep + "100OLYMP" + sep + "P1010002.MOV",
                                        "FOUND.000" + sep + "FILE0000.CHK",
                                        "FOUND.000" + sep + "FILE0001.CHK", "FSCK0000.REC"}));
    EXPECT_EQ(names(FolderFiles::Movies),
              (std::vector<std::string>{"DCIM" + sep + "100OLYMP" + sep + "P1010001.MOV",
                                        "DCIM" + sep + "100OLYMP" + sep + "P1010002.MOV"}));
}
