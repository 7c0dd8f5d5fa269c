#pragma once

#include <string>

// What a disk check leaves on a memory card: the clusters it found lost,
// saved as files of their own. Windows' chkdsk (and scandisk before it) names
// them FILE0000.CHK, FILE0001.CHK, ... in folders FOUND.000, FOUND.001, ...;
// dosfsck (fsck.fat) names them FSCK0000.REC in the card's root. A cut movie
// is often among them, and the repair takes them as it takes movies.

// Whether a file of this name is one a disk check saved: its name ends in
// ".chk" or ".rec", in any case.
bool IsDiskCheckFileName(const std::string& name);

// Whether a folder of this name is one chkdsk saves lost files in: "FOUND."
// and three digits, in any case. chkdsk marks it hidden.
bool IsDiskCheckFolderName(const std::string& name);
