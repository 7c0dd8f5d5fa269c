#include "engine/CreationFailures.h"

#include <gtest/gtest.h>

// A batch's failures added up movie by movie: the counts sum, and the folder
// and reason are those of the first failure, wherever it came.
TEST(CreationFailures, AddSumsTheCountsAndKeepsTheFirstReason) {
    const CreationFailures none;
    const CreationFailures first{2, 0, "/a", "A.jpg: denied"};
    const CreationFailures second{1, 1, "/b", "B.raw: full"};

    CreationFailures batch;
    for (const CreationFailures& movie : {none, first, none, second}) {
        batch.Add(movie);
    }
    EXPECT_EQ(batch.Pictures, 3);
    EXPECT_EQ(batch.SoundFiles, 1);
    EXPECT_EQ(batch.Message(" "), "3 pictures and 1 sound file could not be created in /a. "
                                  "A.jpg: denied");
    EXPECT_EQ(none.Message(), "");
}
