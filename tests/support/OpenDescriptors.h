#pragma once

// The number of file descriptors this process holds open, to show that a job
// closed every file it opened, also on the way out of a failure. POSIX only.
int OpenDescriptorCount();
