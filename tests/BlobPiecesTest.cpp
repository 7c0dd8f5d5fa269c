#include "engine/BlobPieces.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<unsigned char> Made(std::initializer_list<unsigned char> bytes) {
    return bytes;
}

TEST(BlobPieces, JoinsMadeBytesAndKeepsMovieSlicesApart) {
    BlobPieces pieces;
    pieces.AddMade(Made({1, 2}));
    pieces.AddMade(Made({3})); // joins the made piece before it
    pieces.AddMovie(100, 110);
    pieces.AddMovie(110, 120); // adjacent slices stay two pieces
    pieces.AddMovie(50, 50);   // empty: nothing
    pieces.AddMovie(60, 40);   // reversed: nothing
    pieces.AddMade({});        // nothing, and no piece to join later
    pieces.AddMade(Made({4, 5}));
    const std::vector<BlobPiece> expected = {
        {false, 0, 3}, {true, 100, 110}, {true, 110, 120}, {false, 3, 5}};
    EXPECT_EQ(pieces.Pieces(), expected);
    EXPECT_EQ(pieces.Made(), Made({1, 2, 3, 4, 5}));
    EXPECT_EQ(pieces.Size(), 25u);
}

TEST(BlobPieces, AddsAllOfAnotherWithItsMadeBytesMovedAndItsMoviesRenumbered) {
    BlobPieces content;
    content.AddMade(Made({7, 8}));
    content.AddMovie(1000, 5000000000); // past 4 GiB
    content.AddMade(Made({9}));
    content.AddMovie(10, 20, 1);

    BlobPieces archive;
    archive.AddMade(Made({1, 2, 3}));
    archive.AddAll(content); // its first made bytes join the archive's last
    archive.AddAll(BlobPieces{});
    archive.AddAll(content, 5); // a later movie's: its movies are 5 and 6
    const std::vector<BlobPiece> expected = {
        {false, 0, 5}, {true, 1000, 5000000000, 0}, {false, 5, 6}, {true, 10, 20, 1},
        {false, 6, 8}, {true, 1000, 5000000000, 5}, {false, 8, 9}, {true, 10, 20, 6}};
    EXPECT_EQ(archive.Pieces(), expected);
    EXPECT_EQ(archive.Made(), Made({1, 2, 3, 7, 8, 9, 7, 8, 9}));
    EXPECT_EQ(archive.Size(), 9u + 2 * (5000000000u - 1000u + 10u));
}

} // namespace
