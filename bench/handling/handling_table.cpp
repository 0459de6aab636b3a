// The handling table of every truck in the garage: each driven through the manoeuvres on the
// proving ground, printed as markdown (one table per mode). Options: --fps N (60), --mode 1|2
// (both), --truck N (all).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "harness/handling_rig.h"
#include "platform/device/log.h"

int main(int argc, char** argv) {
    double fps = 60;
    std::vector<int> modes{1, 2};
    int only = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--fps"))
            fps = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--mode"))
            modes = {std::atoi(argv[i + 1])};
        else if (!std::strcmp(argv[i], "--truck"))
            only = std::atoi(argv[i + 1]);
        else {
            std::fprintf(stderr, "handling_table: unknown option %s (--fps N, --mode 1|2, --truck N)\n",
                         argv[i]);
            return 2;
        }
    }
    eng::Log::Get().SetEnabled(false);
    for (int mode : modes) {
        std::vector<std::string> names;
        std::vector<app::HandlingFigures> figures;
        for (int truck = only < 0 ? 0 : only;; ++truck) {
            if (only >= 0 && truck != only) break;
            try {
                app::HandlingSetup setup;
                setup.truck = truck;
                setup.mode = mode;
                setup.fps = fps;
                app::HandlingRig rig(setup);
                names.push_back(rig.truckName());
                figures.push_back(rig.MeasureAll());
            } catch (const std::exception& e) {
                if (truck == 0 || only >= 0) {
                    std::fprintf(stderr, "handling_table: %s\n", e.what());
                    return 1;
                }
                break;  // past the last truck of the garage
            }
        }
        std::printf("Mode %d (%g fps):\n\n%s\n", mode, fps, app::HandlingTable(names, figures).c_str());
    }
    return 0;
}
