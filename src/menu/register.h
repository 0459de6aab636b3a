/*
 * Declares the one call that registers the menu's component types.
 */
#pragma once
void RegisterMenuTypes();
