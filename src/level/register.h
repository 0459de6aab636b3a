#pragma once
// Puts every level-play component in the type registry, so scene files can name them.
void RegisterLevelTypes();
