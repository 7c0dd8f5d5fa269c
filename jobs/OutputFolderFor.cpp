/*
 * Works out the folder for a movie's outputs, once making the subfolders and once as text alone,
 * and tests beforehand whether files can be made there. Both ways must join the subfolders alike,
 * or the test would judge another folder than the one the outputs go to.
 */
#include "jobs/OutputFolderFor.h"

#include "framework/FileSystem.h"
#include "framework/PathParts.h"

#include <algorithm>

std::string OutputFolderFor(const std::string& moviePath, const std::string& outputFolder,
                            const std::vector<std::string>& subfolders) {
    if (outputFolder.empty()) {
        return FolderPart(moviePath);
    }
    std::string folder = outputFolder;
    for (const std::string& subfolder : subfolders) {
        folder = JoinPath(folder, subfolder);
        // Goes level by level from the top, as each folder needs its parent; outputFolder itself
        // is not made here.
        MakeFolder(folder);
    }
    return folder;
}

std::string OutputFolderOf(const FolderMovie& movie, const std::string& outputFolder) {
    if (outputFolder.empty()) {
        return FolderPart(movie.Path);
    }
    std::string folder = outputFolder;
    for (const std::string& subfolder : movie.Subfolders) {
        folder = JoinPath(folder, subfolder);
    }
    return folder;
}

void MakeFolderAndParents(const std::string& path) {
    const std::string parent = FolderPart(path);
    // An empty parent (a bare name) or one equal to the path (a root) ends the recursion. For
    // a/b/c with only a present, b is made before c.
    if (!parent.empty() && parent != path && KindOfPath(parent) == PathKind::Missing) {
        MakeFolderAndParents(parent);
    }
    MakeFolder(path);
}

std::vector<std::string> FoldersClosedToOutputs(const std::vector<FolderMovie>& movies,
                                                const std::string& outputFolder) {
    std::vector<std::string> looked;
    std::vector<std::string> closed;
    for (const FolderMovie& movie : movies) {
        const std::string folder = OutputFolderOf(movie, outputFolder);
        // Holds the folders found open too, so movies sharing a folder cost one test.
        if (std::find(looked.begin(), looked.end(), folder) != looked.end()) {
            continue;
        }
        looked.push_back(folder);
        std::string existing = folder.empty() ? "." : folder;
        PathKind kind = KindOfPath(existing);
        while (!existing.empty() && kind == PathKind::Missing && FolderPart(existing) != existing) {
            existing = FolderPart(existing);
            kind = existing.empty() ? PathKind::Folder : KindOfPath(existing);
        }
        // A file where a folder must go fails its movies in the job, with its reason.
        if (kind == PathKind::Folder && !CanMakeFilesIn(existing)) {
            // Reports the folder the outputs were meant for, not the one above it that was tested.
            closed.push_back(folder);
        }
    }
    return closed;
}
