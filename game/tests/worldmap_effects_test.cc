/*
 * Registers one GoogleTest case whose empty body passes whenever it runs.
 */
#include <gtest/gtest.h>
TEST(WorldmapEffectsBuild, Placeholder) {}
