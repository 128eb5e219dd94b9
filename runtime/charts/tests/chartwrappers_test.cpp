#include "runtime/charts/mchart.h"

#include <gtest/gtest.h>

TEST(ChartWrappers, Builds)
{
    registerChartWrappers();
    SUCCEED();
}
