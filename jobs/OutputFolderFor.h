#pragma once

#include <string>
#include <vector>

// Where a movie's outputs go: beside the movie when outputFolder is empty
// (the movie's folder part: empty for a bare name, the current folder, and
// "C:" for "C:clip.mov"); else in outputFolder's subfolders that the movie
// lay in below the folder it was found through, made as needed. Throws
// CFileException when such a subfolder cannot be made.
std::string OutputFolderFor(const std::string& moviePath, const std::string& outputFolder,
                            const std::vector<std::string>& subfolders);
