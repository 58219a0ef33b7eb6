#pragma once
// Folder queries and creation.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>

namespace platform {

// The total free bytes of the volume that holds `folder` (what
// GetDiskFreeSpaceEx reports as total free bytes); nothing when the folder
// cannot be queried (for example because it does not exist).
std::optional<std::uint64_t> FreeDiskBytes(const std::filesystem::path& folder);

// Creates one folder level, as CreateDirectory does: true when the folder was
// created; false when it exists already, its parent is missing or it cannot
// be created.
bool CreateOneDirectory(const std::filesystem::path& folder);

// Flushes a stream's buffer and asks the system to put the file's data on the
// disk (fflush, then fsync). False when either fails.
bool SyncFileToDisk(std::FILE* file);

// The folder of the running executable (from /proc/self/exe), without a
// trailing separator; empty when it cannot be found. Shared libraries and the
// programs this one starts are found here by absolute path.
std::filesystem::path ExecutableFolder();

// The current working folder of the process; empty when it cannot be read.
std::filesystem::path CurrentFolder();

}  // namespace platform
