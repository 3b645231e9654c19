/*
 * Pins down which strings isPlainDosName takes as a bare file name, free of drive, directory and
 * mask. Accepted names come first, several of them at the limits of the rule; refused ones follow,
 * and two loops at the end run through single characters and device names.
 */
#include "platform/dos_name.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(PlainDosNameTest, OnlyNamesOfTheCurrentDirectory) {
  EXPECT_TRUE(isPlainDosName("FOO.ZIP"));
  EXPECT_TRUE(isPlainDosName("README"));
  EXPECT_TRUE(isPlainDosName("A"));
  EXPECT_TRUE(isPlainDosName("12345678.123"));
  EXPECT_TRUE(isPlainDosName("NET_UTIL.BBS"));
  EXPECT_TRUE(isPlainDosName("$!#%&'().-@^"));
  EXPECT_TRUE(isPlainDosName("_`{}~.\x8E\x99"));
  EXPECT_TRUE(isPlainDosName("CONSOLE.TXT"));  // only the device names themselves
  EXPECT_TRUE(isPlainDosName("COM5"));
  EXPECT_TRUE(isPlainDosName("EMMXXXX1.ZIP"));
  EXPECT_TRUE(isPlainDosName("MSCD0011.ZIP"));

  EXPECT_FALSE(isPlainDosName(""));
  EXPECT_FALSE(isPlainDosName("123456789.ZIP"));  // name part over 8
  EXPECT_FALSE(isPlainDosName("FOO.ZIPX"));       // extension over 3
  EXPECT_FALSE(isPlainDosName(".ZIP"));
  EXPECT_FALSE(isPlainDosName("FOO."));
  EXPECT_FALSE(isPlainDosName("FOO.TAR.GZ"));
  EXPECT_FALSE(isPlainDosName("."));
  EXPECT_FALSE(isPlainDosName(".."));
  EXPECT_FALSE(isPlainDosName("C:FOO.ZIP"));
  EXPECT_FALSE(isPlainDosName("C:\\FOO.ZIP"));
  EXPECT_FALSE(isPlainDosName("SUB\\FOO.ZIP"));
  EXPECT_FALSE(isPlainDosName("\\FOO.ZIP"));
  EXPECT_FALSE(isPlainDosName("SUB/FOO.ZIP"));
  EXPECT_FALSE(isPlainDosName("*.ZIP"));
  EXPECT_FALSE(isPlainDosName("FOO?.ZIP"));
  EXPECT_FALSE(isPlainDosName("FOO BAR.ZIP"));
  EXPECT_FALSE(isPlainDosName(" FOO.ZIP"));
  EXPECT_FALSE(isPlainDosName("FOO.ZIP "));
  EXPECT_FALSE(isPlainDosName("FOO\tX.ZIP"));
  EXPECT_FALSE(isPlainDosName("FOO\r.ZIP"));
  // The length is passed because a bare literal would be cut to "FO" at the NUL.
  EXPECT_FALSE(isPlainDosName(std::string("FO\0O.ZIP", 8)));
  EXPECT_FALSE(isPlainDosName("FOO\x7F.ZIP"));
  // Each character stands between two letters of a short name, so nothing else can cause the
  // refusal.
  for (const char* refused : {"\"", "+", ",", ";", "<", "=", ">", "[", "]", "|"})
    EXPECT_FALSE(isPlainDosName(std::string("A") + refused + "B.ZIP")) << refused;
  // Device names are refused with an extension and in small letters too, while the near misses
  // COM5, EMMXXXX1 and MSCD0011 pass above.
  for (const char* device :
       {"CON", "PRN", "AUX", "NUL", "COM1", "COM4", "LPT1", "LPT3", "CLOCK$", "NUL.ZIP", "con.txt",
        "EMMXXXX0", "EMMXXXX0.ZIP", "emmxxxx0.zip", "MSCD001", "MSCD001.ARJ"})
    EXPECT_FALSE(isPlainDosName(device)) << device;
}

}  // namespace
}  // namespace qv
