/*
 * Checks clock parsing, formatting, reading and conversion to Unix time. The ClockTest cases work
 * on instants built by hand, so they need no platform setup; the ClockReadingTest cases start the
 * platform with a chosen setup and then go through the real reading path. Conversion depends on
 * the process's time zone, which a scoped object sets and puts back, so the expected numbers hold
 * on any host.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/setup.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

// Fills every field and checks none, so a test can also build an instant that no parser has
// approved.
ClockInstant instantOf(int year, int month, int day, int hour, int minute, int second,
                       int hundredths) {
  ClockInstant instant;
  instant.year = year;
  instant.month = month;
  instant.day = day;
  instant.hour = hour;
  instant.minute = minute;
  instant.second = second;
  instant.hundredths = hundredths;
  return instant;
}

TEST(ClockTest, ParsesTheClockForm) {
  ClockInstant instant;
  ASSERT_TRUE(parseClockInstant("2026-12-22 10:30:45.07", instant));
  EXPECT_EQ(2026, instant.year);
  EXPECT_EQ(12, instant.month);
  EXPECT_EQ(22, instant.day);
  EXPECT_EQ(10, instant.hour);
  EXPECT_EQ(30, instant.minute);
  EXPECT_EQ(45, instant.second);
  EXPECT_EQ(7, instant.hundredths);
}

TEST(ClockTest, RejectsOtherFormsAndImpossibleInstants) {
  const char* kGood[] = {
      "2024-02-29 00:00:00.00",  // a leap day
      "2000-02-29 23:59:59.99",  // divisible by 400
      "1980-01-01 00:00:00.00",
      "2026-04-30 12:00:00.50",
  };
  // The entries fail at successive stages: first by length, then by separator at the right length,
  // then by a character that is no digit, and last by calendar or time-of-day range.
  const char* kBad[] = {
      "",
      "2026-12-22 10:30:45",  // no hundredths
      "2026-12-22 10:30:45.0",
      "2026-12-22 10:30:45.000",
      "2026-12-22T10:30:45.00",
      "2026/12/22 10:30:45.00",
      "2026-12-22 10.30.45:00",
      " 2026-12-22 10:30:45.0",
      "2026-1a-22 10:30:45.00",
      "2026-12-22 10:30:4 .00",
      "2026-+2-22 10:30:45.00",
      "2026-00-22 10:30:45.00",
      "2026-13-22 10:30:45.00",
      "2026-12-00 10:30:45.00",
      "2026-12-32 10:30:45.00",
      "2026-04-31 10:30:45.00",
      "2023-02-29 10:30:45.00",  // no leap year
      "1900-02-29 10:30:45.00",  // divisible by 100 only
      "2026-12-22 24:00:00.00",
      "2026-12-22 10:60:45.00",
      "2026-12-22 10:30:60.00",
  };
  ClockInstant instant;
  for (const char* text : kGood) EXPECT_TRUE(parseClockInstant(text, instant)) << text;
  for (const char* text : kBad) {
    // A fresh marker value for each text, its year unlike any in the list, shows whether a failed
    // parse wrote to its output.
    ClockInstant untouched = instantOf(1999, 9, 9, 9, 9, 9, 9);
    EXPECT_FALSE(parseClockInstant(text, untouched)) << text;
    EXPECT_EQ(1999, untouched.year) << text;
  }
}

TEST(ClockTest, DateTextHasTwoDigitMonthAndDay) {
  EXPECT_EQ("01-05-2027", dateTextOf(instantOf(2027, 1, 5, 0, 0, 0, 0)));
  EXPECT_EQ("12-22-2026", dateTextOf(instantOf(2026, 12, 22, 23, 59, 59, 99)));
  // The year takes four digits, zeros in front, and more where it has them.
  EXPECT_EQ("03-09-0987", dateTextOf(instantOf(987, 3, 9, 0, 0, 0, 0)));
  EXPECT_EQ("03-09-10000", dateTextOf(instantOf(10000, 3, 9, 0, 0, 0, 0)));
}

TEST(ClockTest, TimeTextRoundsToTheNearestSecond) {
  struct Case {
    int hour, minute, second, hundredths;
    const char* text;
  };
  // The cases sit on both sides of the half second (49 stays, 50 goes up) and let the carry stop
  // at the second, the minute, the hour or past midnight.
  const Case kCases[] = {
      {10, 30, 45, 0, "10:30:45"},  {10, 30, 45, 49, "10:30:45"}, {10, 30, 45, 50, "10:30:46"},
      {10, 30, 45, 99, "10:30:46"}, {10, 30, 59, 50, "10:31:00"}, {10, 59, 59, 50, "11:00:00"},
      {9, 59, 59, 75, "10:00:00"},  {23, 59, 59, 49, "23:59:59"}, {23, 59, 59, 50, "00:00:00"},
      {0, 0, 0, 0, "00:00:00"},     {23, 58, 59, 50, "23:59:00"},
  };
  for (const Case& c : kCases) {
    ClockInstant instant = instantOf(2026, 12, 31, c.hour, c.minute, c.second, c.hundredths);
    EXPECT_EQ(c.text, timeTextOf(instant))
        << c.hour << ":" << c.minute << ":" << c.second << "." << c.hundredths;
  }
}

// Both texts come from one instant, yet together they read as the start of December 31, almost a
// day before the moment they were taken from. That is the rule kept here: rounding touches the
// time alone.
TEST(ClockTest, CarryPastMidnightKeepsTheOldDate) {
  ClockInstant lastHalfSecond = instantOf(2026, 12, 31, 23, 59, 59, 50);
  EXPECT_EQ("00:00:00", timeTextOf(lastHalfSecond));
  EXPECT_EQ("12-31-2026", dateTextOf(lastHalfSecond));
}

using ClockReadingTest = testing::PlatformTest;

TEST_F(ClockReadingTest, FixedClockGivesItsInstant) {
  // These two values come from the setup the fixture has already started, before the test puts its
  // own in place.
  EXPECT_EQ("12-22-2026", dateText());
  EXPECT_EQ("10:30:45", timeText());
  PlatformSetup setup = testing::testSetup(tree_);
  setup.fixedClock = instantOf(2026, 12, 31, 23, 59, 59, 50);
  // The changed setup takes effect only by starting the platform again; editing the local copy
  // alone would not reach readClock.
  startPlatform(setup);
  EXPECT_EQ("12-31-2026", dateText());
  EXPECT_EQ("00:00:00", timeText());
}

TEST_F(ClockReadingTest, WithoutFixedClockReadsHostLocalTime) {
  PlatformSetup setup = testing::testSetup(tree_);
  setup.fixedClock.reset();
  startPlatform(setup);
  // The reading is bracketed by two calls of time(), so the test needs no known moment, only that
  // the converted reading falls between them.
  std::time_t before = std::time(nullptr);
  ClockInstant now = readClock();
  std::time_t after = std::time(nullptr);
  std::tm local{};
  local.tm_year = now.year - 1900;
  local.tm_mon = now.month - 1;
  local.tm_mday = now.day;
  local.tm_hour = now.hour;
  local.tm_min = now.minute;
  local.tm_sec = now.second;
  // Lets the C library decide on summer time, as the reading carries no such flag.
  local.tm_isdst = -1;
  std::time_t read = std::mktime(&local);
  // time() reads a coarser clock than the one readClock asks, and may lag it
  // by a tick across a second's turn.
  EXPECT_GE(read, before - 1);
  EXPECT_LE(read, after + 1);
  EXPECT_GE(now.hundredths, 0);
  EXPECT_LE(now.hundredths, 99);
}

// The host's zone for as long as the object lives.
class ScopedTimeZone {
 public:
  // The zone is process-wide state, so two of these must not overlap unless they end in the
  // reverse order of their making.
  explicit ScopedTimeZone(const char* zone) {
    // The old value is copied into a string, because the pointer from getenv may not survive the
    // setenv that follows.
    if (const char* was = std::getenv("TZ")) previous_ = was;
    setenv("TZ", zone, 1);
    // Makes the C library take up the changed variable at once.
    tzset();
  }
  ~ScopedTimeZone() {
    if (previous_)
      setenv("TZ", previous_->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  // A copy would restore the zone a second time, at the end of its own life.
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  // Empty when TZ was not set at all, which the destructor restores by unsetting it, unlike a TZ
  // set to an empty text.
  std::optional<std::string> previous_;
};

TEST(ClockTest, UnixTimeOfConvertsLocalTimeByTheHostZone) {
  {
    // The inner block ends this zone before the next one begins, so each object saves and restores
    // the host's own setting.
    const ScopedTimeZone utc("UTC0");
    // The 99 hundredths add nothing: the result is exactly 09:00:00 UTC.
    EXPECT_EQ(1798102800, unixTimeOf(instantOf(2026, 12, 24, 9, 0, 0, 99)));
    EXPECT_EQ(0, unixTimeOf(instantOf(1970, 1, 1, 0, 0, 0, 0)));
  }
  // Central European time, an hour ahead in winter and two in summer.
  const ScopedTimeZone central("CET-1CEST,M3.5.0,M10.5.0/3");
  // In winter 10:00 local is 09:00 UTC, hence the same number as in the UTC block; in June 10:00
  // local is 08:00 UTC.
  EXPECT_EQ(1798102800, unixTimeOf(instantOf(2026, 12, 24, 10, 0, 0, 0)));
  EXPECT_EQ(1782288000, unixTimeOf(instantOf(2026, 6, 24, 10, 0, 0, 0)));
}

}  // namespace
}  // namespace qv
