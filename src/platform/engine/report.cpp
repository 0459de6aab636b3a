/*
 * Picks the components to tell about an event, then calls them one by one. The list holds weak
 * Refs taken before the first handler runs, so DeliverReport can walk it while handlers change the
 * scene, passing over a component freed since. Exceptions are caught per receiver and logged.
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
    std::vector<const GameObject*> seen;
    for (GameObject* go : objects) {
        if (!go || !go->activeInHierarchy()) continue;
        if (std::find(seen.begin(), seen.end(), go) != seen.end()) continue;
        seen.push_back(go);
        for (const auto& c : go->components())
            if (c->enabled()) out.emplace_back(c.get());
    }
    return out;
}

void DeliverReport(const std::vector<Ref<Component>>& receivers, const char* hook,
                   const std::function<void(Component&)>& tell) {
    for (const Ref<Component>& r : receivers) {
        Component* c = r.get();
        if (!c) continue;
        // Inside the loop, so a handler that throws ends its own call and the walk goes on.
        try {
            tell(*c);
        } catch (const std::exception& e) {
            Log::Get().Error(std::string(hook) + " of " + c->type().name + " on '" + c->gameObject().path() +
                             "' failed: " + e.what());
        }
    }
}

}  // namespace eng
