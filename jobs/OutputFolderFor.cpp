#include "jobs/OutputFolderFor.h"

#include "framework/FileSystem.h"
#include "framework/PathParts.h"

std::string OutputFolderFor(const std::string& moviePath, const std::string& outputFolder,
                            const std::vector<std::string>& subfolders) {
    if (outputFolder.empty()) {
        return FolderPart(moviePath);
    }
    std::string folder = outputFolder;
    for (const std::string& subfolder : subfolders) {
        folder = JoinPath(folder, subfolder);
        MakeFolder(folder);
    }
    return folder;
}
