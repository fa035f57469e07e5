// The report's reduction of a recording: time buckets that keep every count and the longest
// gap, the re-arm gaps of a card, and the moments it marks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/files/SessionReport.h"
#include "sim/files/TimeBuckets.h"
#include "tests/unit/sim/RecordingText.h"

namespace {

using cardsim::replay::AxisMark;
using cardsim::replay::TimeBucket;
using cardsim::replay::TimeBuckets;

// The same call made on another thread.
std::string OnThread(std::string line, int thread) {
  // The literal has to match the thread CallLine writes. If it is not in the line, find gives npos
  // and replace throws std::out_of_range, so a changed default stops the test instead of leaving
  // the call on its old thread.
  const std::string ours = R"("thread":1234)";
  return line.replace(line.find(ours), ours.size(), R"("thread":)" + std::to_string(thread));
}

// The buckets start 1 µs wide and have to widen as the times grow, over spans of 1 s, 100 s and an
// hour. Merging may cost resolution, but no count and no longest value.
TEST(TimeBucketsTest, NarrowingKeepsEveryCountAndTheLongestValue) {
  struct Case {
    std::int64_t spanUs;  // values every 100 µs over it
    // Need not be a multiple of 100: the value is added at the multiple below, so 99'999'950
    // becomes 99'999'900, the last value of its span, and 7 becomes 0, the first.
    std::int64_t spikeAtUs;
  };
  for (const Case& c :
       {Case{1'000'000, 500'000}, Case{100'000'000, 99'999'950}, Case{3'600'000'000, 7}}) {
    SCOPED_TRACE(c.spanUs);
    TimeBuckets buckets(1);
    std::uint64_t added = 0;
    for (std::int64_t at = 0; at < c.spanUs; at += 100) {
      buckets.Add(at, at == c.spikeAtUs / 100 * 100 ? 5000 : 10);
      ++added;
    }
    const std::vector<TimeBucket> all = buckets.All();
    EXPECT_LE(all.size(), TimeBuckets::kMostBuckets);
    // Values lie all over the span, so merging no further than needed leaves over half of the
    // allowed buckets in use. Without this bound, one bucket holding everything would pass the
    // count check.
    EXPECT_GT(all.size(), TimeBuckets::kMostBuckets / 2);
    std::uint64_t counted = 0;
    for (const TimeBucket& bucket : all) {
      counted += bucket.count;
      // The bucket is sought at the unrounded time while the value was added at the rounded one,
      // so both have to fall in the same bucket. The width is asked for after the last Add, when
      // it has stopped growing.
      const bool holdsSpike =
          bucket.startUs <= c.spikeAtUs && c.spikeAtUs < bucket.startUs + buckets.WidthUs();
      EXPECT_EQ(bucket.longestUs, holdsSpike ? 5000 : 10) << bucket.startUs;
    }
    EXPECT_EQ(counted, added);
  }
}

TEST(TimeBucketsTest, ASeriesOfCountsReachesTheSessionsEndWithItsEmptyBuckets) {
  TimeBuckets perSecond(1'000'000);
  perSecond.Add(1'500'000, 0);
  perSecond.Reach(4'200'000);
  const std::vector<TimeBucket> all = perSecond.All();
  ASSERT_EQ(all.size(), 5U);
  EXPECT_EQ(all[1].count, 1U);
  EXPECT_EQ(all[4].startUs, 4'000'000);
  EXPECT_EQ(perSecond.Filled().size(), 1U);
}

TEST(SessionReportTest, GapsMarksAndNotesOfASession) {
  // CallLine takes milliseconds, the report gives microseconds. The lines stand in the order the
  // calls returned: the refused wait of 1300 comes before the one called at 1230 that returned at
  // 1400. Port 772 is 0x304, four past card 1's base of 0x300.
  const TextFile file(
      "session.jsonl",
      RecordingOf({
          CallLine("GetNumCards", 10, 11, R"("result":2)"),
          QueryLine(0, 0x7000, 0x280, "Generic Card", 12),
          QueryLine(1, 0x7B00, 0x300, "Watchdog Card", 13),
          // A worker takes three interrupts; a second click's worker is refused meanwhile.
          OnThread(CallLine("WaitForIRQ", 1000, 1100, R"("card":0,"result":1)"), 7),
          OnThread(CallLine("WaitForIRQ", 1100.5, 1200, R"("card":0,"result":1)"), 7),
          OnThread(CallLine("WaitForIRQ", 1300, 1300, R"("card":0,"result":0,"lastError":1)"), 8),
          OnThread(CallLine("WaitForIRQ", 1230, 1400, R"("card":0,"result":1)"), 7),
          CallLine("AbortRequest", 2000, 2000, R"("card":0,"result":1)"),
          OnThread(CallLine("WaitForIRQ", 1400.25, 2000, R"("card":0,"result":0,"lastError":995)"),
                   7),
          R"({"note":"mark","at_us":2500000})",
          CallLine("WDGStart", 3000, 3000, R"("card":1,"result":1)"),
          CallLine("InPortB", 3100, 3100, R"("port":772,"result":1)"),
          CallLine("WDGPet", 3200, 3200, R"("card":1,"result":1)"),
          CallLine("InPortB", 3300, 3300, R"("port":772,"result":1)"),
          CallLine("InPortB", 4100, 4100, R"("port":772,"result":0)"),
          CallLine("InPortB", 4200, 4200, R"("port":772,"result":0)"),
      }));
  const cardsim::replay::ReadReport read = cardsim::replay::ReadSessionReport(file.Path());
  ASSERT_EQ(read.error, "");
  const cardsim::replay::SessionReport& report = read.report;
  EXPECT_EQ(report.endUs, 4'200'000);
  ASSERT_EQ(report.cards.size(), 2U);

  const cardsim::replay::CardReport& generic = report.cards[0];
  EXPECT_EQ(generic.interrupts, 3U);
  // 500 µs, 30 ms and 250 µs; the refused wait's call is none of them.
  EXPECT_EQ(generic.gaps.Count(), 3U);
  // Each gap runs from a return on thread 7 to its next wait: 1100 to 1100.5, 1200 to 1230 and
  // 1400 to 1400.25 ms.
  EXPECT_EQ(generic.gaps.Worst(), 30'000);
  const std::vector<cardsim::GapHistogram::Bin> bins = generic.gaps.Filled();
  ASSERT_EQ(bins.size(), 3U);
  EXPECT_EQ(bins.back().topUs, 30'000);
  // The three lie at least 100 ms apart in the session, so each keeps a bucket of its own.
  EXPECT_EQ(generic.rearmGaps.Filled().size(), 3U);
  // Of the five waits only the first of each thread is marked as begun; thread 7's later ones
  // merely re-arm. At equal times the marks keep the order of the lines, so the abort precedes the
  // wait it ended.
  const std::vector<AxisMark> expectedMarks = {
      {AxisMark::Kind::Call, 12'000, "QueryCardInfo(0)"},
      {AxisMark::Kind::Call, 1'000'000, "WaitForIRQ(0) begun"},
      {AxisMark::Kind::Call, 1'300'000, "WaitForIRQ(0) begun"},
      {AxisMark::Kind::FailedWait, 1'300'000, "WaitForIRQ(0) failed: 1 (a request was pending)"},
      {AxisMark::Kind::Call, 2'000'000, "AbortRequest(0)"},
      {AxisMark::Kind::FailedWait, 2'000'000, "WaitForIRQ(0) failed: 995 (aborted)"},
  };
  ASSERT_EQ(generic.marks.size(), expectedMarks.size());
  for (std::size_t i = 0; i < expectedMarks.size(); ++i) {
    EXPECT_EQ(generic.marks[i].kind, expectedMarks[i].kind) << i;
    EXPECT_EQ(generic.marks[i].atUs, expectedMarks[i].atUs) << i;
    EXPECT_EQ(generic.marks[i].text, expectedMarks[i].text) << i;
  }

  // The port reads 1 at 3.3 s and 0 at 4.1 s, and that change is the time-out's mark. The second
  // 0, at 4.2 s, adds none.
  const cardsim::replay::CardReport& watchdog = report.cards[1];
  std::vector<std::string> watchdogMarks;
  for (const AxisMark& mark : watchdog.marks) {
    if (mark.kind != AxisMark::Kind::Call)
      watchdogMarks.push_back(std::to_string(mark.atUs) + " " + mark.text);
  }
  EXPECT_EQ(watchdogMarks,
            (std::vector<std::string>{"3200000 WDGPet(1)", "4100000 the watchdog had timed out"}));

  // A call that names no card, such as GetNumCards, is listed here beside the recorder's own note.
  ASSERT_EQ(report.notes.size(), 2U);
  EXPECT_EQ(report.notes[0].text, "GetNumCards()");
  EXPECT_EQ(report.notes[1].kind, AxisMark::Kind::Note);
  EXPECT_EQ(report.notes[1].atUs, 2'500'000);
  EXPECT_EQ(report.summary.size(), 2U);
  EXPECT_EQ(report.summary[0].received, "3 interrupts");
}

TEST(SessionReportTest, ACardKeepsAtMostItsMostMarksAndCountsTheRest) {
  std::string text = RecordingOf({QueryLine(0, 0x7B00, 0x300, "Watchdog Card")});
  // With the query's mark the card has kMostMarks + 4 of them, so the limit is passed by four.
  const std::size_t pets = cardsim::replay::SessionReportMaker::kMostMarks + 3;
  for (std::size_t i = 0; i < pets; ++i)
    text += CallLine("WDGPet", 100 + static_cast<double>(i), 100 + static_cast<double>(i),
                     R"("card":0,"result":1)") +
            "\n";
  const TextFile file("pets.jsonl", text);
  const cardsim::replay::ReadReport read = cardsim::replay::ReadSessionReport(file.Path());
  ASSERT_EQ(read.error, "");
  const cardsim::replay::CardReport& card = read.report.cards.at(0);
  EXPECT_EQ(card.marks.size(), cardsim::replay::SessionReportMaker::kMostMarks);
  EXPECT_EQ(card.marksLeftOut, 4U);  // the query's mark came first
}

}  // namespace
