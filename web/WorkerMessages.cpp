/*
 * Builds messages for the page as JavaScript objects, one field per call, and hands each over
 * whole. The message being built lives in Module.korvexOut, so there is one at a time:
 * MessageBegin replaces it, the field calls add to it and MessagePost gives it away. MessagePieces
 * and PostText are put together from the simpler calls.
 */
#include "web/WorkerMessages.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(void, JsMessageBegin, (const char* type, int movie), {
    Module.korvexOut = {type: UTF8ToString(type)};
    if (movie >= 0) Module.korvexOut.movie = movie;
});
EM_JS(void, JsMessageText, (const char* key, const char* value), {
    Module.korvexOut[UTF8ToString(key)] = UTF8ToString(value);
});
EM_JS(void, JsMessageNumber, (const char* key, double value), {
    Module.korvexOut[UTF8ToString(key)] = value;
});
// slice copies out of the WebAssembly heap, so the field stays valid when the C++ buffer is freed
// or reused.
EM_JS(void, JsMessageBytes, (const char* key, const unsigned char* bytes, size_t size), {
    Module.korvexOut[UTF8ToString(key)] = HEAPU8.slice(bytes, bytes + size);
});
// HEAPF64 is indexed in doubles, not bytes: address 4096 becomes index 512. The address must be a
// multiple of 8.
EM_JS(void, JsMessageNumbers, (const char* key, const double* numbers, size_t count), {
    Module.korvexOut[UTF8ToString(key)] = HEAPF64.slice(numbers >> 3, (numbers >> 3) + count);
});
// The count ends the loop, since an empty text is just a zero byte: "ab\0\0" with count 2 gives
// "ab" and "".
EM_JS(void, JsMessageTexts, (const char* key, const char* joined, size_t count), {
    var texts = [];
    for (var i = 0, at = joined; i < count; ++i) {
        var end = at;
        while (HEAPU8[end] != 0) ++end;
        texts.push(UTF8ToString(at, end - at));
        at = end + 1;
    }
    Module.korvexOut[UTF8ToString(key)] = texts;
});
// Cleared before the hand-over, so fields can't be added to a posted message; the next one needs
// MessageBegin first.
EM_JS(void, JsMessagePost, (), {
    var message = Module.korvexOut;
    Module.korvexOut = null;
    Module.korvexPost(message);
});
// clang-format on

} // namespace

void MessageBegin(const char* type, int movie) {
    JsMessageBegin(type, movie);
}

void MessageText(const char* key, const char* value) {
    JsMessageText(key, value);
}

void MessageNumber(const char* key, double value) {
    JsMessageNumber(key, value);
}

void MessageBytes(const char* key, const unsigned char* bytes, std::size_t size) {
    JsMessageBytes(key, bytes, size);
}

void MessageNumbers(const char* key, const double* numbers, std::size_t count) {
    JsMessageNumbers(key, numbers, count);
}

void MessagePost() {
    JsMessagePost();
}

// Each text ends with a zero byte, so none may contain one.
void MessageTexts(const char* key, const std::vector<std::string>& texts) {
    std::string joined;
    for (const std::string& text : texts) {
        joined += text;
        joined += '\0';
    }
    JsMessageTexts(key, joined.c_str(), texts.size());
}

// Bytes 100 to 250 of movie 2 become 3, 100, 250; doubles hold such offsets exactly up to 2^53.
void MessagePieces(const char* prefix, const BlobPieces& pieces) {
    std::vector<double> numbers;
    numbers.reserve(pieces.Pieces().size() * 3);
    for (const BlobPiece& piece : pieces.Pieces()) {
        numbers.push_back(piece.FromMovie ? 1.0 + piece.Movie : 0.0);
        numbers.push_back(static_cast<double>(piece.Start));
        numbers.push_back(static_cast<double>(piece.End));
    }
    const std::string made = std::string(prefix) + "Made";
    const std::string list = std::string(prefix) + "Pieces";
    MessageBytes(made.c_str(), pieces.Made().data(), pieces.Made().size());
    MessageNumbers(list.c_str(), numbers.data(), numbers.size());
}

void PostText(const char* type, int movie, const std::string& text) {
    MessageBegin(type, movie);
    MessageText("text", text.c_str());
    MessagePost();
}
