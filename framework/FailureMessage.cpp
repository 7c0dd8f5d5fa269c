/*
 * Turns the exception in flight into text for the user by rethrowing it and sorting it by type.
 * Both functions therefore need an active catch block: a bare throw without one ends the program.
 */
#include "FailureMessage.h"

#include "Exception.h"
#include "FileException.h"

#include <exception>
#include <new>

FailureMessage CurrentFailureMessage() noexcept {
    FailureMessage message;
    try {
        try {
            // The handlers below run from special to general: CException and std::bad_alloc both
            // derive from std::exception, whose handler would otherwise take them.
            throw;
        } catch (const CMemoryException&) {
            message.OutOfMemory = true;
        } catch (const CException& failure) {
            message.Detail = failure.GetErrorMessage();
        } catch (const std::bad_alloc&) {
            message.OutOfMemory = true;
        } catch (const std::exception& failure) {
            message.Detail = failure.what();
        } catch (...) {
            message.Detail = "An unknown error occurred.";
        }
    } catch (...) {
        // The text itself could not be had.
        message.OutOfMemory = true;
    }
    return message;
}

std::string FailureLine(const std::string& where) {
    const FailureMessage message = CurrentFailureMessage();
    bool named = false;
    // Rethrown a second time just to compare the file's name with where; any other exception
    // leaves named false and gets the prefix.
    try {
        throw;
    } catch (const CFileException& failure) {
        named = failure.m_strFileName == where;
    } catch (...) {
    }
    return named ? std::string(message.Text()) : where + ": " + message.Text();
}
