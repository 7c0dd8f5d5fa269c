#pragma once

#include "framework/FolderMovies.h"

#include <string>
#include <vector>

// Where a movie's outputs go: beside the movie when outputFolder is empty
// (the movie's folder part: empty for a bare name, the current folder, and
// "C:" for "C:clip.mov"); else in outputFolder's subfolders that the movie
// lay in below the folder it was found through, made as needed. Throws
// CFileException when such a subfolder cannot be made.
std::string OutputFolderFor(const std::string& moviePath, const std::string& outputFolder,
                            const std::vector<std::string>& subfolders);

// The folder OutputFolderFor gives, without making anything.
std::string OutputFolderOf(const FolderMovie& movie, const std::string& outputFolder);

// Makes the folder at path and every missing folder above it. Throws
// CFileException naming the first that cannot be made (also when a file
// stands where a folder should).
void MakeFolderAndParents(const std::string& path);

// The output folders of movies (OutputFolderOf) in which no file can be
// made (CanMakeFilesIn), each once, in the movies' order: found before any
// movie is read, so that none is read in vain. A folder still to be made is
// judged by the nearest one above it that exists.
std::vector<std::string> FoldersClosedToOutputs(const std::vector<FolderMovie>& movies,
                                                const std::string& outputFolder);
