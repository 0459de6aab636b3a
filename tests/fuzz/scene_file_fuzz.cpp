// Feeds arbitrary bytes to the scene loader. Bad data must end in SceneError, never a crash,
// a hang or any other exception; a scene that loads must also go live and unload cleanly.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/device/log.h"
#include "platform/engine/engine.h"
#include "platform/engine/scene_file.h"

using namespace eng;

namespace {

struct FzRecord {
    ENG_RECORD(FzRecord)
    std::string id;
    int n = 0;
    std::vector<Ref<GameObject>> refs;
};
void FzRecord::Describe(TypeBuilder<FzRecord>& t) {
    t.field("id", &FzRecord::id).field("n", &FzRecord::n).field("refs", &FzRecord::refs);
}

class FzPart : public Component {
    ENG_COMPONENT(FzPart)
  public:
    bool b = false;
    int i = 0;
    float f = 0;
    std::string s;
    Vector3 v;
    Quaternion q;
    Color c;
    Ref<GameObject> go;
    Ref<Transform> tr;
    Ref<FzPart> other;
    std::vector<FzRecord> records;
    std::vector<std::vector<int>> grid;
    void Start() override {
        if (other) other->i += 1;
    }
};
void FzPart::Describe(TypeBuilder<FzPart>& t) {
    t.field("b", &FzPart::b)
        .field("i", &FzPart::i)
        .field("f", &FzPart::f)
        .field("s", &FzPart::s)
        .field("v", &FzPart::v)
        .field("q", &FzPart::q)
        .field("c", &FzPart::c)
        .field("go", &FzPart::go)
        .field("tr", &FzPart::tr)
        .field("other", &FzPart::other)
        .field("records", &FzPart::records)
        .field("grid", &FzPart::grid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        TypeRegistry::Get().Ensure<FzPart>();
        Log::Get().SetEnabled(false);
        return true;
    }();
    (void)once;
    std::string text(reinterpret_cast<const char*>(data), size);
    // Prefab paths resolve under the corpus folder; a missing file is just another SceneError.
    SceneLoader loader("tests/fuzz/corpus");
    try {
        auto scene = loader.LoadText(text, "fuzz.json", "Fuzz", 0);
        ManualClock clock;
        Engine engine(clock);
        engine.AdoptScene(std::move(scene));
        clock.Advance(0.02);
        engine.Step();
    } catch (const SceneError&) {
    } catch (const std::exception& e) {
        std::abort();
    }
    return 0;
}
