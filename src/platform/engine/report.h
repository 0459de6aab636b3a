#pragma once
// Reports: one thing that happened to objects (a contact began, a collider entered a trigger zone),
// told to their components. How a report reaches them is written once, in the frame order at the
// top of engine.h (step 5); physics systems call these two functions and nothing else.
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/engine/ref.h"

namespace eng {

class Component;
class GameObject;

// Who hears a report, fixed when it begins: the enabled components of each given object that is
// active in the hierarchy now, objects in the order given (each once, null ones skipped),
// components in the order they sit on the object.
std::vector<Ref<Component>> ReportReceivers(std::initializer_list<GameObject*> objects);
// The same into `out` (emptied first), so a caller that keeps its list allocates nothing once grown.
void ReportReceivers(std::initializer_list<GameObject*> objects, std::vector<Ref<Component>>& out);

// Tells each receiver in turn. What the handlers do meanwhile does not change the list: a receiver
// whose object an earlier handler deactivated, or that a handler disabled or destroyed (destroys
// wait for the end of the frame), still hears this report. A handler that throws is logged
// ("<hook> of <type> on '<path>' failed: ...") and the rest still hear it.
void DeliverReport(const std::vector<Ref<Component>>& receivers, const char* hook,
                   const std::function<void(Component&)>& tell);

}  // namespace eng
