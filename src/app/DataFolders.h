#pragma once

// The data folders the configuration names, made at start by the window and
// by zozctl alike.

#include "app/ConfigFiles.h"

namespace ZOZ {

// Makes the folders of opened files, historical logs, self-test logs and
// temporary files, in that order, with their parents; an existing folder
// counts as made. The first that cannot be made (or is not configured) ends
// the series. Returns how many of the four exist afterwards.
int zCreateDataFolders(const tZOZ_CONFIG& config);

}  // namespace ZOZ
