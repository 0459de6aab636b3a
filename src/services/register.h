#pragma once
// Puts every analytics and service component in the type registry, so scene files can name them.
void RegisterServicesTypes();
