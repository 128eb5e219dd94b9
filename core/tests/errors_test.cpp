#include <gtest/gtest.h>
#include "core/errors.h"
TEST(Errors, MessageKept) { EDravexUserError e(QStringLiteral("x y")); EXPECT_EQ(e.message(), QStringLiteral("x y")); EXPECT_STREQ(e.what(), "x y"); }
