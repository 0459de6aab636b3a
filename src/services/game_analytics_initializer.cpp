/*
 * Gives the component an empty description and an empty Start.
 */
#include "services/game_analytics_initializer.h"

void GameAnalyticsInitializer::Describe(eng::TypeBuilder<GameAnalyticsInitializer>&) {}

void GameAnalyticsInitializer::Start() {}
