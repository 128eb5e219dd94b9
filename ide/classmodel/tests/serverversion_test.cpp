// Reading the server's version banner and the class object's version caches.

#include "ide/classmodel/cacheclass.h"
#include "ide/classmodel/serverversion.h"

#include <gtest/gtest.h>

namespace {

TEST(ServerVersion, BannersGiveWholeMajorAndMinorNumbers)
{
    struct Case {
        const char *banner;
        int major;
        int minor;
        int code;
        int majorOrDefault;
    };
    const Case cases[] = {
        {"Cache for UNIX 5.0.21 (Build 6408) Wed Mar 1 2006", 5, 0, 50, 5},
        {"Cache for UNIX 4.1.16 (Build 805)", 4, 1, 41, 4},
        {"Cache for UNIX 4.2.3 (Build 611)", 4, 2, 42, 4},
        {"Cache for UNIX 3.2.3 (Build 715)", 3, 2, 32, 3},
        // A year-numbered release: the whole major number, not its first digit.
        {"Cache for Windows 2008.1.3 (Build 9)", 2008, 1, 20081, 2008},
        // The minor number is held to one digit in the code so that codes keep the versions' order.
        {"A B C 4.10", 4, 10, 49, 4},
        {"A B C 5", 5, 0, 50, 5},
        // Fewer than four words, or a fourth word without a leading digit: unknown.
        {"Cache 5.0", 0, 0, 0, 4},
        {"", 0, 0, 0, 4},
        {"A B C x5.0", 0, 0, 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.banner);
        const TServerVersion v = ParseServerVersion(QByteArray(c.banner));
        EXPECT_EQ(v.Major, c.major);
        EXPECT_EQ(v.Minor, c.minor);
        EXPECT_EQ(v.code(), c.code);
        EXPECT_EQ(v.majorOrDefault(), c.majorOrDefault);
    }
}

TEST(ServerVersion, CodesCompareAsTheVersionsDo)
{
    // The thresholds the dialect rules use: below 4.2 legacy, from 4.2 the newer member classes.
    EXPECT_LT(ParseServerVersion("a b c 4.1.16").code(), versionCode(4, 2));
    EXPECT_EQ(ParseServerVersion("a b c 4.2.0").code(), versionCode(4, 2));
    EXPECT_GT(ParseServerVersion("a b c 5.0.21").code(), versionCode(4, 2));
    EXPECT_GT(ParseServerVersion("a b c 2008.1").code(), versionCode(5, 0));
}

TEST(ServerVersion, CachedValuesAreNotAskedAgain)
{
    // With both caches filled the class never needs its connection (it has none here: asking
    // would raise).
    TCacheClass c;
    c.MajorVersionCache = 3;
    c.VersionNumberCache = 32;
    EXPECT_EQ(c.ServerMajorVersion(), 3);
    EXPECT_EQ(c.ServerVersionNumber(), 32);
    EXPECT_FALSE(c.UsesDictionaryFamily());
    EXPECT_FALSE(c.SavesDictionaryMembers());
    c.VersionNumberCache = 42;
    EXPECT_TRUE(c.SavesDictionaryMembers());

    TCacheClass unasked;
    EXPECT_THROW(unasked.ServerMajorVersion(), KorvelError);
}

} // namespace
