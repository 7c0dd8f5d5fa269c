#pragma once

// The number of file descriptors this process holds open, to show that a job
// closed every file it opened, also on the way out of a failure. The folder
// watch's inotify instance does not count: one serves the whole process and
// is kept open on purpose. POSIX only.
int OpenDescriptorCount();
