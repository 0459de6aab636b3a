#pragma once
namespace app {
// Every component and record type the scene files may name.
void RegisterAllTypes();
}  // namespace app
