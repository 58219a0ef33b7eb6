/*
 * Thin wrappers over std::filesystem and POSIX calls that report failure through an empty result
 * or false instead of throwing: each passes a std::error_code and turns a set code into nullopt,
 * false or an empty path.
 */
#include "platform/FileSystem.h"

#include <system_error>

#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

std::optional<std::uint64_t> FreeDiskBytes(const fs::path& folder) {
    std::error_code ec;
    fs::space_info info = fs::space(folder, ec);
    // std::filesystem::space reports an unknown count as the all-ones value, so that also gives
    // nothing.
    if (ec || info.free == static_cast<std::uintmax_t>(-1)) return std::nullopt;
    return static_cast<std::uint64_t>(info.free);
}

bool CreateOneDirectory(const fs::path& folder) {
    std::error_code ec;
    // create_directory creates no parents and returns false for an existing folder.
    return fs::create_directory(folder, ec) && !ec;
}

bool SyncFileToDisk(std::FILE* file) {
    if (std::fflush(file) != 0) return false;
    return ::fsync(::fileno(file)) == 0;
}

fs::path ExecutableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec || exe.empty()) return {};
    return exe.parent_path();
}

fs::path CurrentFolder() {
    std::error_code ec;
    fs::path cwd = fs::current_path(ec);
    if (ec) return {};
    return cwd;
}

}  // namespace platform
