/*
 * Confirms that the test program compiles, links and starts under GoogleTest.
 */
#include <gtest/gtest.h>
TEST(TutoEditorPlaceholder, Builds) { SUCCEED(); }
