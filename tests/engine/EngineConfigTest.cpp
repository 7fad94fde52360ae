#include <gtest/gtest.h>

#include "engine/EngineConfig.h"
#include "ui/ColourMaps.h"
#include "ui/LookDefaults.h"

// The processor keeps its own copies of these look values because engine/ may not include ui/.
// A copy that drifted would clamp a stored state differently from the layout and the widgets.
TEST (EngineConfig, LookValuesTheProcessorStoresAgreeWithTheLook)
{
    EXPECT_EQ (EngineConfig::defaultAccentColour, LookDefaults::accentColour);
    EXPECT_EQ (EngineConfig::maxGlowAmount, (double) LookDefaults::maxGlowAmount);
    EXPECT_EQ (EngineConfig::maxColorMapIndex, numColorMaps - 1);
}
