#include "framework/FailureMessage.h"

#include "framework/FileException.h"

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

TEST(FailureMessage, EveryKindOfExceptionInTheWordsTheUserReads) {
    const struct {
        const char* name;
        std::function<void()> fail;
        std::string text;
        bool outOfMemory;
    } cases[] = {
        {"file error",
         [] { throw CFileException(CFileException::fileNotFound, "/movies/clip.mov"); },
         "/movies/clip.mov was not found.", false},
        {"framework's memory exception", [] { throw CMemoryException(); }, "Out of memory.", true},
        {"standard memory exception", [] { throw std::bad_alloc(); }, "Out of memory.", true},
        {"other standard exception", [] { throw std::runtime_error("Something odd."); },
         "Something odd.", false},
        {"anything else", [] { throw 42; }, "An unknown error occurred.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FailureMessage message;
        try {
            c.fail();
        } catch (...) {
            message = CurrentFailureMessage();
        }
        EXPECT_EQ(message.Text(), c.text);
        EXPECT_EQ(message.OutOfMemory, c.outOfMemory);
    }
}
