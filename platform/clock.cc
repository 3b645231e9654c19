/*
 * Turns clock readings into texts and Unix times, and parses a clock text into a reading.
 * ClockInstant is the one currency: readClock fills it from the platform setup's fixed instant or
 * from the host, and the formatting and conversion functions take it without checking its ranges.
 * Only parseClockInstant validates, going from shape to digits to calendar limits. Nothing here
 * keeps state of its own; the setup is asked anew at each reading.
 */
#include "platform/clock.h"

#include <time.h>

#include "platform/setup.h"
#include "platform/text.h"

namespace qv {
namespace {

// The number written by `count` decimal digits at `at`, or -1 when one of
// them is no digit.
int digitsAt(const std::string& text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    // No sign is accepted, so -1 can't be mistaken for a number read: "07" gives 7, "+2" gives -1.
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month must already be 1 to 12, as it indexes the table unchecked.
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

bool parseClockInstant(const std::string& text, ClockInstant& instant) {
  static constexpr std::string_view kForm = "YYYY-MM-DD HH:MM:SS.hh";
  // The exact length of 22 keeps every fixed offset below within the text, since digitsAt checks
  // no bounds.
  if (text.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < kForm.size(); ++i) {
    bool separator = kForm[i] == '-' || kForm[i] == ' ' || kForm[i] == ':' || kForm[i] == '.';
    if (separator && text[i] != kForm[i]) return false;
  }
  ClockInstant read;
  read.year = digitsAt(text, 0, 4);
  read.month = digitsAt(text, 5, 2);
  read.day = digitsAt(text, 8, 2);
  read.hour = digitsAt(text, 11, 2);
  read.minute = digitsAt(text, 14, 2);
  read.second = digitsAt(text, 17, 2);
  read.hundredths = digitsAt(text, 20, 2);
  // The month is tested before daysInMonth uses it, and the order of the || chain guarantees that.
  if (read.year < 0 || read.month < 1 || read.month > 12 || read.day < 1 ||
      read.day > daysInMonth(read.year, read.month) || read.hour < 0 || read.hour > 23 ||
      read.minute < 0 || read.minute > 59 || read.second < 0 || read.second > 59 ||
      read.hundredths < 0)
    return false;
  // Assigned only once everything has passed, so a rejected text leaves the caller's instant as it
  // was.
  instant = read;
  return true;
}

ClockInstant readClock() {
  if (platformSetup().fixedClock) return *platformSetup().fixedClock;
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  ClockInstant instant;
  instant.year = local.tm_year + 1900;
  instant.month = local.tm_mon + 1;
  instant.day = local.tm_mday;
  instant.hour = local.tm_hour;
  instant.minute = local.tm_min;
  // A leap second reads as the last second of its minute.
  instant.second = local.tm_sec > 59 ? 59 : local.tm_sec;
  // Cut, not rounded, so the result stays within 0 to 99: 79,999,999 ns gives 7.
  instant.hundredths = static_cast<int>(now.tv_nsec / 10'000'000);
  return instant;
}

std::int64_t unixTimeOf(const ClockInstant& instant) {
  struct tm local {};
  local.tm_year = instant.year - 1900;
  local.tm_mon = instant.month - 1;
  local.tm_mday = instant.day;
  local.tm_hour = instant.hour;
  local.tm_min = instant.minute;
  local.tm_sec = instant.second;
  local.tm_isdst = -1;  // the host's zone tells whether summer time holds then
  return static_cast<std::int64_t>(mktime(&local));
}

std::string dateText() {
  return dateTextOf(readClock());
}

std::string timeText() {
  return timeTextOf(readClock());
}

std::string dateTextOf(const ClockInstant& instant) {
  std::string text;
  appendDecimal(text, instant.month, 2);
  text += '-';
  appendDecimal(text, instant.day, 2);
  text += '-';
  appendDecimal(text, instant.year, 4);
  return text;
}

std::string timeTextOf(const ClockInstant& instant) {
  int hour = instant.hour, minute = instant.minute, second = instant.second;
  // To the nearest second; the carry wraps the day round but leaves the date.
  if (instant.hundredths >= 50 && ++second == 60) {
    // Each unit carries only when the one below it wraps: 10:59:59.50 becomes 11:00:00.
    second = 0;
    if (++minute == 60) {
      minute = 0;
      if (++hour == 24) hour = 0;
    }
  }
  std::string text;
  appendDecimal(text, hour, 2);
  text += ':';
  appendDecimal(text, minute, 2);
  text += ':';
  appendDecimal(text, second, 2);
  return text;
}

}  // namespace qv
