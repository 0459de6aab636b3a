// Loading a big yard scene from its file: 5,000 objects, each with a crate that links to another.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_components.h"
#include "platform/engine/scene_file.h"

namespace {

constexpr int kDepots = 50;
constexpr int kBaysPerDepot = 9;
constexpr int kCratesPerBay = 10;
constexpr size_t kObjects = kDepots * (1 + kBaysPerDepot * (1 + kCratesPerBay));  // 5,000
constexpr const char* kSceneFile = "yard.json";

std::string Numbered(const char* prefix, size_t n) {
    std::string s(prefix);
    s += std::to_string(n);
    return s;
}

// The generated scene, written once into a fresh temp folder and removed at exit.
// Objects are numbered in file order (parent before children), which is the order the loader
// creates them in; each crate links to another object picked with a fixed seed, forward or back.
class YardFile {
  public:
    static const YardFile& Get() {
        static const YardFile file;
        return file;
    }

    const std::filesystem::path& root() const { return root_; }
    const std::string& text() const { return text_; }
    const std::vector<size_t>& links() const { return links_; }

    ~YardFile() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    YardFile(const YardFile&) = delete;
    YardFile& operator=(const YardFile&) = delete;

  private:
    YardFile() {
        std::mt19937 rng(20240611u);
        links_.resize(kObjects);
        for (size_t i = 0; i < kObjects; ++i)
            links_[i] = (i + 1 + rng() % (kObjects - 1)) % kObjects;

        size_t next = 0;
        nlohmann::json objects = nlohmann::json::array();
        for (int d = 0; d < kDepots; ++d) {
            nlohmann::json depot = Object("Depot" + std::to_string(d), next++, d);
            for (int b = 0; b < kBaysPerDepot; ++b) {
                nlohmann::json bay = Object("Bay" + std::to_string(b), next++, b);
                for (int c = 0; c < kCratesPerBay; ++c)
                    bay["children"].push_back(Object("Crate" + std::to_string(c), next++, c));
                depot["children"].push_back(std::move(bay));
            }
            objects.push_back(std::move(depot));
        }
        if (next != kObjects) throw std::logic_error("yard generator miscounted its objects");
        text_ = nlohmann::json{{"scene", "Yard"}, {"objects", std::move(objects)}}.dump();

        root_ = std::filesystem::temp_directory_path() /
                ("truck_bench_" + std::to_string(getpid()) + "_" + std::to_string(rng()));
        std::filesystem::create_directories(root_);
        std::ofstream(root_ / kSceneFile, std::ios::binary) << text_;
    }

    nlohmann::json Object(const std::string& name, size_t index, int slot) const {
        const float f = static_cast<float>(slot);
        nlohmann::json crate = {{"type", "Crate"},
                                {"fields",
                                 {{"mass", 120.5 + slot},
                                  {"stack", slot % 4},
                                  {"fragile", slot % 3 == 0},
                                  {"label", Numbered("LOT-", index)},
                                  {"offset", {0.25 * f, 0.0, -0.5 * f}},
                                  {"linked", {{"ref", Numbered("o", links_[index])}}}}}};
        return {{"name", name},
                {"id", Numbered("o", index)},
                {"position", {2.0 * f, 0.0, 3.0 * f}},
                {"rotation", {0.0, 15.0 * f, 0.0}},
                {"components", nlohmann::json::array({std::move(crate)})},
                {"children", nlohmann::json::array()}};
    }

    std::filesystem::path root_;
    std::string text_;
    std::vector<size_t> links_;
};

// The loaded scene must hold every object and every crate must link where the file says.
bool LoadedWhole(const eng::Scene& scene, const YardFile& file) {
    const auto& objects = scene.objects();
    if (objects.size() != kObjects || scene.rootObjects().size() != kDepots) return false;
    for (size_t i = 0; i < kObjects; ++i) {
        const auto* crate = objects[i]->GetComponent<bench::Crate>();
        if (!crate || crate->linked.get() != objects[file.links()[i]].get()) return false;
    }
    return true;
}

bool CheckedOnce(benchmark::State& state, const eng::SceneLoader& loader, const YardFile& file) {
    eng::TypeRegistry::Get().Ensure<bench::Crate>();
    try {
        if (!LoadedWhole(*loader.Load(kSceneFile, "Yard", 0), file)) {
            state.SkipWithError("the loaded yard does not match its file");
            return false;
        }
    } catch (const std::exception& e) {
        state.SkipWithError(e.what());
        return false;
    }
    return true;
}

// From the file on disk to a built scene that is not yet live (no Awake, nothing updated): a new
// loader every time, so the file is read and parsed as on the first load of a session. Freeing the
// scene afterwards is not part of the figure.
void BM_SceneLoad_File(benchmark::State& state) {
    const YardFile& file = YardFile::Get();
    if (!CheckedOnce(state, eng::SceneLoader(file.root()), file)) return;
    for (auto _ : state) {
        eng::SceneLoader loader(file.root());
        std::unique_ptr<eng::Scene> scene = loader.Load(kSceneFile, "Yard", 0);
        benchmark::DoNotOptimize(scene.get());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["objects"] = static_cast<double>(kObjects);
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kObjects));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.text().size()));
}
BENCHMARK(BM_SceneLoad_File)->Unit(benchmark::kMillisecond);

// The same scene loaded again by a loader that has read the file before and keeps the parsed
// text (a level restarted in the same session): building the objects alone.
void BM_SceneLoad_Reload(benchmark::State& state) {
    const YardFile& file = YardFile::Get();
    eng::SceneLoader loader(file.root());
    if (!CheckedOnce(state, loader, file)) return;
    for (auto _ : state) {
        std::unique_ptr<eng::Scene> scene = loader.Load(kSceneFile, "Yard", 0);
        benchmark::DoNotOptimize(scene.get());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kObjects));
}
BENCHMARK(BM_SceneLoad_Reload)->Unit(benchmark::kMillisecond);

// Parsing the same text into a JSON tree and freeing it again, as the loader does with every file:
// the share of the load that belongs to the JSON library rather than to building the scene.
void BM_SceneLoad_JsonOnly(benchmark::State& state) {
    const YardFile& file = YardFile::Get();
    for (auto _ : state) {
        nlohmann::json doc = nlohmann::json::parse(file.text());
        benchmark::DoNotOptimize(doc);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.text().size()));
}
BENCHMARK(BM_SceneLoad_JsonOnly)->Unit(benchmark::kMillisecond);

// A parent whose name is state.range(0) megabytes long, with 100 children of one crate each: the
// name must cost its own size once, not once per child, component and field (the path of an object
// is spelled out only when a message names it).
void BM_SceneLoad_LongParentName(benchmark::State& state) {
    eng::TypeRegistry::Get().Ensure<bench::Crate>();
    const size_t nameBytes = static_cast<size_t>(state.range(0)) << 20;
    nlohmann::json children = nlohmann::json::array();
    for (int c = 0; c < 100; ++c) {
        nlohmann::json crate = {
            {"type", "Crate"},
            {"fields", {{"mass", 1.5 + c}, {"stack", c % 4}, {"label", Numbered("LOT-", c)}}}};
        children.push_back({{"name", Numbered("Crate", c)},
                            {"position", {1.0 * c, 0.0, 0.0}},
                            {"components", nlohmann::json::array({std::move(crate)})}});
    }
    nlohmann::json parent = {{"name", std::string(std::max<size_t>(nameBytes, 4), 'N')},
                             {"children", std::move(children)}};
    const std::string text = nlohmann::json{{"scene", "Long"}, {"objects", {std::move(parent)}}}.dump();
    eng::SceneLoader loader(std::filesystem::temp_directory_path());
    for (auto _ : state) {
        std::unique_ptr<eng::Scene> scene = loader.LoadText(text, "long.json", "Long", 0);
        benchmark::DoNotOptimize(scene.get());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_SceneLoad_LongParentName)->Arg(0)->Arg(60)->Unit(benchmark::kMillisecond);

}  // namespace
