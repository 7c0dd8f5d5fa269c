#pragma once

#include "engine/BlobPieces.h"

#include <cstddef>
#include <string>
#include <vector>

// The worker's messages to the page (KorvexWorker.cpp lists them): one is
// built field by field in JavaScript, between MessageBegin and MessagePost,
// and handed to Module.korvexPost. movie is the movie's number, or -1 for a
// message about no movie.
void MessageBegin(const char* type, int movie);
void MessageText(const char* key, const char* value);
void MessageNumber(const char* key, double value);
// A copy of the bytes, as a Uint8Array.
void MessageBytes(const char* key, const unsigned char* bytes, std::size_t size);
// A copy of the numbers, as a Float64Array.
void MessageNumbers(const char* key, const double* numbers, std::size_t count);
void MessagePost();

// texts as an array of strings.
void MessageTexts(const char* key, const std::vector<std::string>& texts);

// pieces as two fields: <prefix>Made (Uint8Array) and <prefix>Pieces
// (Float64Array of source, start, end per piece: source 0 for made bytes,
// else 1 + the number of the movie sliced; see BlobPieces).
void MessagePieces(const char* prefix, const BlobPieces& pieces);

// A message of only a text.
void PostText(const char* type, int movie, const std::string& text);
