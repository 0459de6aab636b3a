#include "services/store_prompts.h"

void InAppUpdate::Describe(eng::TypeBuilder<InAppUpdate>&) {}

void AttPermissionRequest::Describe(eng::TypeBuilder<AttPermissionRequest>&) {}

// The permission request would go here; there is nothing to ask for yet.
void AttPermissionRequest::Awake() {}
