// The transcript keeps the newest messages within its limit, so that a long-running server does
// not grow by the size of every message it has exchanged.

#include "testserver/protocol/transcript.h"

#include <gtest/gtest.h>

TEST(Transcript, KeepsTheNewestEntriesWithinItsLimit)
{
    ts::Transcript t;
    t.setLimit(1000);
    for (int i = 0; i < 100; ++i)
        t.append(7, ts::TranscriptEntry::Direction::FromClient, QByteArray::number(i).rightJustified(50, '.'));
    const auto kept = t.received(7);
    qsizetype bytes = 0;
    for (const QByteArray &m : kept)
        bytes += m.size();
    EXPECT_LE(bytes, 1000);
    EXPECT_GE(bytes, 700) << "trimmed to three quarters, not emptied";
    ASSERT_FALSE(kept.empty());
    EXPECT_TRUE(kept.back().endsWith("99"));
    // In order, without gaps: the oldest went first.
    for (size_t i = 1; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].mid(kept[i].lastIndexOf('.') + 1).toInt(), kept[i - 1].mid(kept[i - 1].lastIndexOf('.') + 1).toInt() + 1);
    t.setRecording(false);
    t.append(7, ts::TranscriptEntry::Direction::FromClient, "ignored");
    EXPECT_EQ(t.received(7).size(), kept.size());
}
