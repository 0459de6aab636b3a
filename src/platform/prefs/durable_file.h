#pragma once
// Small POSIX file helpers for the player's data: files that must survive a crash or a power cut,
// and that nothing planted in the data folder (a link, a FIFO, a device, a huge file) may turn
// against the game. Every file the game keeps goes through here.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace eng::durable {

enum class ReadResult { Ok, Missing, Failed };

constexpr size_t kNoLimit = static_cast<size_t>(-1);

// Reads the whole file into `bytes`. Links, FIFOs, devices and folders are refused unread (a FIFO
// never blocks the game), and so is a file larger than `maxBytes`. On Failed, `error` says why.
ReadResult ReadFile(const std::filesystem::path& file, std::string& bytes, std::string& error,
                    size_t maxBytes = kNoLimit);

// Replaces `file` with `bytes` so that a crash leaves either the old or the new content:
// temporary file of a unique name in the same folder, fsync, rename over, fsync the folder.
// Missing folders are created owner-only (0700); the file is owner-only (0600). Returns false and
// sets `error` on failure (a full disk among them); the old file is then left as it was.
bool WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes, std::string& error);

// Creates `dir` and missing parents owner-only (0700). False with `error` when it cannot, or when
// something other than a folder is in the way.
bool EnsureFolder(const std::filesystem::path& dir, std::string& error);

// Removes temporary files a killed write of `file` left behind.
void RemoveStaleTemporaries(const std::filesystem::path& file);

// Renames `file` to "<name>.<tag>-YYYYMMDD-HHMMSS" in the same folder (with "-2", "-3", ...
// when that name is taken; an existing file is never replaced). Returns the new path. Of the
// files set aside so under the same name and tag, the newest kKeptAside are kept.
constexpr size_t kKeptAside = 5;
std::optional<std::filesystem::path> MoveAside(const std::filesystem::path& file, const std::string& tag,
                                               std::string& error);

// A record the game appends lines to (the analytics record, the diagnostics file). Opened without
// following links; a link, a hard link (another name of some other file), a special file or a
// file larger than `rotateAt` in its place is moved aside unread and a new file started.
// Past `rotateAt` bytes the file becomes "<name>.1" (replacing the one before) and a new one starts;
// when that rename fails the record goes on in the same file. Every append is all or nothing: a
// write cut short (a full disk) is cut back off the file, and a last line left unfinished by a
// crash is cut off when the file is opened.
class AppendFile {
  public:
    AppendFile() = default;
    ~AppendFile();
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    bool Open(const std::filesystem::path& file, size_t rotateAt, std::string& error);
    // One write of the whole text, so a crash can only cut the tail of the file. When the write
    // fails or is cut short the file is cut back to where it ended before.
    bool Append(std::string_view text, std::string& error);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // The file does not end with a line break (a write cut short that could not be cut back off).
    bool EndsTorn() const;
    // Bytes of an unfinished last line that Open cut off; 0 when the file ended whole.
    size_t CutTornTail() const { return cutTail_; }
    // Why an unfinished last line found by Open could not be cut off; empty when it could.
    const std::string& TailProblem() const { return tailProblem_; }
    const std::filesystem::path& File() const { return file_; }
    // Where Open moved what it would not append to, and why ("was not a regular file", ...);
    // empty when nothing was.
    const std::filesystem::path& MovedAside() const { return movedAside_; }
    const std::string& MovedAsideWhy() const { return movedAsideWhy_; }
    // What an append did besides appending that its owner should tell (a rotation that failed or
    // moved something aside), once; empty when nothing.
    std::string TakeNotice() { return std::exchange(notice_, std::string()); }

  private:
    bool OpenFd(std::string& error);
    bool Rotate(std::string& error);
    void CutToLastLine();

    int fd_ = -1;
    std::filesystem::path file_;
    std::filesystem::path movedAside_;
    std::string movedAsideWhy_;
    std::string notice_;
    size_t cutTail_ = 0;
    std::string tailProblem_;
    size_t rotateAt_ = 0;
    // The size past which the next append rotates: rotateAt_, or further after a failed rotation.
    size_t rotateLimit_ = 0;
    off_t size_ = 0;
};

// An advisory lock on a folder, held for as long as any handle lives. Within one process the same
// folder shares one lock; another process asking for it is told the folder is busy.
class FolderLock {
  public:
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    struct Result {
        std::shared_ptr<FolderLock> lock;  // null when not locked
        bool busy = false;                 // another process holds it
        std::string error;
    };
    // Creates the folder (0700) when missing.
    static Result Acquire(const std::filesystem::path& dir);

  private:
    FolderLock() = default;
    int fd_ = -1;
    dev_t dev_ = 0;
    ino_t ino_ = 0;
};

}  // namespace eng::durable
