#pragma once
// Registers every interface widget type with the type registry, so scene data can name them.
// Call once at start-up before loading scenes (again is harmless).
namespace eng {
void RegisterUiTypes();
}  // namespace eng
