/*
 * Encodes RGBA pictures to PNG files through libpng, either directly on the caller's thread or
 * through a queue served by one worker thread. Submit moves a picture into the queue and Run takes
 * them out in order, calling WritePng for each with the mutex released, so submitting doesn't wait
 * for an encode. The queue, the busy and stop flags and the kept error are shared under that one
 * mutex.
 */
#include "render/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace render {

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
    // A larger buffer passes and its extra bytes are ignored; a 2x3 picture needs at least 24
    // bytes. The casts come before the multiplication so that it isn't done in int.
    if (width <= 0 || height <= 0 ||
        rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
        error = file.string() + ": no picture to write";
        return false;
    }
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    if (ec) {
        error = file.parent_path().string() + ": " + ec.message();
        return false;
    }
    std::unique_ptr<std::FILE, FileCloser> out(std::fopen(file.c_str(), "wb"));
    if (!out) {
        error = file.string() + ": cannot write the file";
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        error = file.string() + ": cannot start the PNG encoder";
        return false;
    }
    // libpng takes one pointer per row: at width 2, rows start at bytes 0, 8 and 16. The pixels
    // are not copied, so `rgba` must stay unchanged until the encode ends.
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        rows[static_cast<size_t>(y)] =
            const_cast<png_bytep>(rgba.data() + static_cast<size_t>(y) * static_cast<size_t>(width) * 4);
    // libpng reports its failures by jumping back here; nothing with a destructor is made after it.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = file.string() + ": the PNG could not be written";
        return false;
    }
    png_init_io(png, out.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // One cheap filter and zlib's fastest level: most of the time of a picture was the encoder's.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Pushes out what stdio still buffers, so a failure such as a full disk is reported here.
    if (std::fflush(out.get()) != 0) {
        error = file.string() + ": cannot write the file";
        return false;
    }
    return true;
}

PngWorker::PngWorker() : thread_([this] { Run(); }) {}

// The flag is set under the mutex so the worker can't miss it between testing its condition and
// going to sleep.
PngWorker::~PngWorker() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void PngWorker::Submit(std::filesystem::path file, int width, int height, std::vector<uint8_t> rgba) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(file), width, height, std::move(rgba)});
    }
    wake_.notify_one();
}

void PngWorker::Drain() {
    std::unique_lock lock(mutex_);
    // An empty queue isn't enough: Run removes a job before writing it, and `busy_` covers that
    // gap.
    idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

std::string PngWorker::TakeError() {
    std::lock_guard lock(mutex_);
    std::string e = std::move(error_);
    error_.clear();
    return e;
}

void PngWorker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
        if (jobs_.empty()) return;  // stopping, and all written
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        busy_ = true;
        lock.unlock();
        std::string error;
        const bool ok = WritePng(job.file, job.width, job.height, job.rgba, error);
        lock.lock();
        busy_ = false;
        // Later failures are dropped until TakeError empties the string.
        if (!ok && error_.empty()) error_ = error;
        if (jobs_.empty()) idle_.notify_all();
    }
}

}  // namespace render
