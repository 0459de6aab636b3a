// Pictures written off the game's thread: every picture handed over is on disk, whole and readable,
// once the writer is drained or gone, and a picture that cannot be written is reported.
#include <gtest/gtest.h>

#include <SDL_image.h>

#include <filesystem>
#include <string>
#include <vector>

#include "render/png_writer.h"
#include "support/temp_dir.h"

namespace {

std::vector<uint8_t> Picture(int w, int h, uint8_t red) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4, 255);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = red, rgba[i + 1] = static_cast<uint8_t>(i / 4 % 251);
    return rgba;
}

// The red of the top-left pixel and the picture's size as read back.
bool ReadBack(const std::filesystem::path& file, int& w, int& h, int& red) {
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) return false;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!rgba) return false;
    w = rgba->w, h = rgba->h;
    red = static_cast<const uint8_t*>(rgba->pixels)[0];
    SDL_FreeSurface(rgba);
    return true;
}

TEST(PngWorker, WritesEveryPictureWholeBeforeItGoes) {
    testing_support::TempDir dir;
    {
        render::PngWorker worker;
        for (int i = 0; i < 12; ++i)
            worker.Submit(dir.path() / "shots" / ("p" + std::to_string(i) + ".png"), 96, 54,
                          Picture(96, 54, static_cast<uint8_t>(i * 20)));
        worker.Drain();
        int w = 0, h = 0, red = -1;
        ASSERT_TRUE(ReadBack(dir.path() / "shots" / "p11.png", w, h, red));
        EXPECT_EQ(red, 220);
        for (int i = 12; i < 20; ++i)
            worker.Submit(dir.path() / "shots" / ("p" + std::to_string(i) + ".png"), 96, 54,
                          Picture(96, 54, 1));
    }  // gone: what was still queued is written first
    for (int i = 0; i < 20; ++i) {
        int w = 0, h = 0, red = -1;
        ASSERT_TRUE(ReadBack(dir.path() / "shots" / ("p" + std::to_string(i) + ".png"), w, h, red)) << i;
        EXPECT_EQ(w, 96);
        EXPECT_EQ(h, 54);
    }
}

TEST(PngWorker, AFailedWriteIsReportedOnce) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "taken.png");  // a folder where the file would go
    render::PngWorker worker;
    worker.Submit(dir.path() / "taken.png", 8, 8, Picture(8, 8, 0));
    worker.Submit(dir.path() / "fine.png", 8, 8, Picture(8, 8, 0));
    worker.Drain();
    const std::string error = worker.TakeError();
    EXPECT_NE(error.find("taken.png"), std::string::npos) << error;
    EXPECT_EQ(worker.TakeError(), "");
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "fine.png"));
    std::string direct;
    EXPECT_FALSE(render::WritePng(dir.path() / "x.png", 8, 8, Picture(4, 4, 0), direct)) << "too few pixels";
}

}  // namespace
