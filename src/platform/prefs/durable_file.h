#pragma once
// Small POSIX file helpers for data that must survive a crash or a power cut.
#include <filesystem>
#include <optional>
#include <string>

namespace eng::durable {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole file into `bytes`. On Failed, `error` says why.
ReadResult ReadFile(const std::filesystem::path& file, std::string& bytes, std::string& error);

// Replaces `file` with `bytes` so that a crash leaves either the old or the new content:
// temporary file in the same folder, fsync, rename over, fsync the folder. Missing folders are
// created owner-only (0700); the file is owner-only (0600). Returns false and sets `error` on failure.
bool WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes, std::string& error);

// Removes temporary files a killed write of `file` left behind.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// Renames `file` to "<name>.<tag>-YYYYMMDD-HHMMSS" in the same folder (with "-2", "-3", ...
// when that name is taken; an existing file is never replaced). Returns the new path.
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, const std::string& tag,
                                               std::string& error);

}  // namespace eng::durable
