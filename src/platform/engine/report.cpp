/*
 * Splits a report into two steps: one gathers the components that should hear it, the other calls
 * them. The list between them holds Refs, so a component that is gone by the time its turn comes
 * reads as null and is passed over.
 */
#include "platform/engine/report.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/device/log.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/registry.h"

namespace eng {

std::vector<Ref<Component>> ReportReceivers(std::initializer_list<GameObject*> objects) {
    std::vector<Ref<Component>> out;
    ReportReceivers(objects, out);
    return out;
}

void ReportReceivers(std::initializer_list<GameObject*> objects, std::vector<Ref<Component>>& out) {
    out.clear();
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        GameObject* go = *it;
        if (!go || !go->activeInHierarchy()) continue;
        // For {a, b, a} the search for the third entry stops at the first a, which lies before it,
        // so the repeat is skipped.
        if (std::find(objects.begin(), it, go) != it) continue;  // each object once
        for (const auto& c : go->components())
            if (c->enabled()) out.emplace_back(c.get());
    }
}

void DeliverReport(const std::vector<Ref<Component>>& receivers, const char* hook,
                   const std::function<void(Component&)>& tell) {
    for (const Ref<Component>& r : receivers) {
        Component* c = r.get();
        if (!c) continue;
        try {
            tell(*c);
        } catch (const std::exception& e) {
            Log::Get().Error(std::string(hook) + " of " + c->type().name + " on '" + c->gameObject().path() +
                             "' failed: " + e.what());
        }
    }
}

}  // namespace eng
