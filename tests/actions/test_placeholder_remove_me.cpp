/*
 * Defines one test that passes unconditionally, so the actions test target builds and links.
 */
#include <gtest/gtest.h>
TEST(ActionsBuild, Links) { SUCCEED(); }
