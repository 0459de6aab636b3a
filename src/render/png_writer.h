#pragma once
// Pictures as PNG files, written fast: the lowest zlib effort that still compresses (the pictures
// are flat colours and smooth gradients, where it costs little size), and on a worker thread of
// their own for the periodic screenshots, so a picture costs the frame only its read back.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace render {

// Writes `rgba` (top row first, width * height * 4 bytes) to `file`, making folders as needed.
// False with `error` set.
bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

// Encodes and writes pictures in the order given, on one thread. Destroying it writes what is
// still queued first.
class PngWorker {
  public:
    PngWorker();
    ~PngWorker();
    PngWorker(const PngWorker&) = delete;
    PngWorker& operator=(const PngWorker&) = delete;

    void Submit(std::filesystem::path file, int width, int height, std::vector<uint8_t> rgba);
    // Waits until everything submitted so far is written.
    void Drain();
    // The first write that failed since the last call ("" when none did).
    std::string TakeError();

  private:
    struct Job {
        std::filesystem::path file;
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
    };
    void Run();
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<Job> jobs_;
    bool busy_ = false, stop_ = false;
    std::string error_;
    std::thread thread_;  // last: starts once the rest is ready
};

}  // namespace render
