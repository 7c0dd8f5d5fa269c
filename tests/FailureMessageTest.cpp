/*
 * Throws exceptions of several kinds and checks the words that the two message functions make of
 * them inside a catch block. One gives the bare text with a flag for lack of memory, the other a
 * line that also tells which file was being worked on.
 */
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
            // Takes no argument and works on the exception being handled, so it must be called
            // inside the catch block.
            message = CurrentFailureMessage();
        }
        EXPECT_EQ(message.Text(), c.text);
        EXPECT_EQ(message.OutOfMemory, c.outOfMemory);
    }
}

TEST(FailureMessage, LineNamesThePathUnlessTheMessageDoesAlready) {
    const struct {
        const char* name;
        std::function<void()> fail;
        // The path given is clip.mov. It is put in front, with a colon, when the message lacks it:
        // a full disk at out/clip.jpg names only the output, so the prefix is needed to tell which
        // movie failed.
        std::string line;
    } cases[] = {
        {"names the path", [] { throw CFileException(CFileException::fileNotFound, "clip.mov"); },
         "clip.mov was not found."},
        {"names another file",
         [] { throw CFileException(CFileException::diskFull, "out/clip.jpg"); },
         "clip.mov: Disk full while accessing out/clip.jpg."},
        {"names none", [] { throw std::bad_alloc(); }, "clip.mov: Out of memory."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string line;
        try {
            c.fail();
        } catch (...) {
            line = FailureLine("clip.mov");
        }
        EXPECT_EQ(line, c.line);
    }
}
