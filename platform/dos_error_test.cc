/*
 * Pins down the numbers, texts and place that a failure carries, from the errno mapping to a
 * thrown and retold DosError. Numbers are written as literals here, so a changed constant in the
 * header shows up as a failing test.
 */
#include "platform/dos_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace qv {
namespace {

TEST(HostErrorTest, ErrnoMapsToTheErrorTable) {
  struct ErrnoCase {
    int hostErrno;
    bool missingIsPath;
    int number;
  };
  // ENOENT stands twice, once for each value of the flag. EOPNOTSUPP has no case of its own and
  // checks the default.
  const ErrnoCase cases[] = {
      {ENOENT, false, 53}, {ENOENT, true, 76},  {ENOTDIR, false, 76}, {EACCES, false, 75},
      {EPERM, false, 75},  {EISDIR, false, 75}, {ENOSPC, false, 61},  {EDQUOT, false, 61},
      {EROFS, false, 70},  {EBUSY, false, 70},  {EMFILE, false, 67},  {ENFILE, false, 67},
      {EIO, false, 57},    {EEXIST, false, 58}, {EXDEV, false, 74},   {ENAMETOOLONG, false, 64},
      {ENOMEM, false, 7},  {EBADF, false, 51},  {ENXIO, false, 68},   {EOPNOTSUPP, false, 75},
  };
  for (const ErrnoCase& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "errno " << c.hostErrno << (c.missingIsPath ? " in path" : ""));
    EXPECT_EQ(c.number, errorNumberFromErrno(c.hostErrno, c.missingIsPath));
  }
}

// A number added to the error table must be added to this list too, or its text goes unchecked.
TEST(HostErrorTest, EveryNumberOfTheTableHasItsText) {
  for (int number :
       {5, 7, 15, 51, 52, 53, 54, 55, 57, 58, 61, 62, 63, 64, 67, 68, 70, 71, 72, 74, 75, 76}) {
    SCOPED_TRACE(number);
    EXPECT_NE("Unprintable error", errorText(number));
  }
  EXPECT_EQ("File not found", errorText(53));
  EXPECT_EQ("Path not found", errorText(76));
  EXPECT_EQ("Unprintable error", errorText(99));
}

TEST(HostErrorTest, DosErrorCarriesNumberPlaceAndErrno) {
  // Taken once and passed on, so that the place in the error can be compared with a known line.
  Where where = Where::current();
  try {
    raise(61, where, Doing::writingFile, "C:\\BBS\\QUORVANE.ERR", ENOSPC);
    // Reached only if raise came back without throwing.
    FAIL() << "raise returned";
  } catch (const DosError& error) {
    EXPECT_EQ(61, error.number());
    EXPECT_EQ(ENOSPC, error.hostErrno());
    EXPECT_EQ(placeNumber(where), error.place());
    // The remainder gives the line back, as the file's code is a multiple of 100,000.
    EXPECT_EQ(where.line(), static_cast<unsigned>(error.place() % 100000));
    EXPECT_STREQ("writing a file: C:\\BBS\\QUORVANE.ERR", error.what());
    // Told as part of a larger step, it keeps its number, place and errno.
    const DosError told = error.toldAs(Doing::movingFile, "C:\\FILES\\A.ZIP");
    EXPECT_EQ(61, told.number());
    EXPECT_EQ(ENOSPC, told.hostErrno());
    EXPECT_EQ(error.place(), told.place());
    EXPECT_STREQ("moving a file: C:\\FILES\\A.ZIP", told.what());
  }
}

}  // namespace
}  // namespace qv
