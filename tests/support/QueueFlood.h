#pragma once

#include "TempFolder.h"

#include "framework/FolderWatch.h"

#include <memory>
#include <string>

// Makes the kernel's event queue of this process's folder watches overflow,
// for real: a watched folder of more files than the queue holds
// (fs.inotify.max_queued_events), all removed at once. Every event queued
// after the overflow, of any watch, is lost. Linux only.
class QueueFlood {
  public:
    // Makes the files and starts watching their folder.
    QueueFlood();

    // Empty when the flood can be made; otherwise why not.
    const std::string& Unavailable() const { return m_unavailable; }

    // Removes every file; the queue overflows unless the watches' events are
    // read meanwhile.
    void Overflow();

  private:
    TempFolder m_folder;
    long long m_files = 0;
    std::unique_ptr<FolderWatch> m_watch;
    std::string m_unavailable;
};
