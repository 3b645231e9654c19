/*
 * Runs readSettings and validateSettings on a temporary directory tree and compares their results
 * with whole expected records. The reader tests write QUORVANE.CFG, restart the platform over the
 * tree and read the file back through a fresh run context. The validation tests build a Settings
 * in memory, change a field or two and let outcome() turn the end of the run into text. Records
 * are compared through describe(), so a rule that touches a neighbouring field fails the test as
 * well. The error log and the display are files in the same tree, which is how a report can be
 * examined after the run has ended.
 */
#include "board/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/exit_status.h"
#include "platform/primitives.h"
#include "testing/program_run.h"
#include "testing/temp_tree.h"

namespace qv {
namespace {

using testing::dosText;

using testing::kStamp;

using Field = std::string Settings::*;

// Every field by name, so that a failing case shows the whole record.
std::string describe(const Settings& settings) {
  std::string text;
  // Walks the key table instead of naming the fields, so a setting that is added to Settings but
  // not to kSettingKeys would go uncompared in these tests.
  for (const auto& [name, field] : kSettingKeys)
    text += std::string(name) + "=[" + settings.*field + "]\n";
  return text;
}

using testing::endStatusOf;

// The start directory is C:\BBS; files are laid out before the platform
// starts over the tree, as an operator leaves them.
class ConfigSettingsReaderTest : public testing::PlatformTest {
 protected:
  // The file must be in place before the restart, because the platform starts over the tree as it
  // then stands.
  Settings readFrom(std::string_view bytes) {
    tree_.write("c/BBS/QUORVANE.CFG", bytes);
    return readAfterRestart();
  }
  // Kept apart from readFrom so that a test can read when there is no settings file at all. The
  // context is recorded after the restart, since it holds the start directory from which the error
  // log's path is made.
  Settings readAfterRestart() {
    restartIn("BBS");
    context_ = recordRunContext();
    return readSettings(context_);
  }
  RunContext context_;
};

TEST_F(ConfigSettingsReaderTest, LinesStoreByTheirKind) {
  struct Case {
    const char* reason;
    std::string bytes;
    std::vector<std::pair<Field, std::string>> stored;  // every other field empty
  };
  // A row with an empty list shows that its line changed nothing. "BBSID =DEMO" gives the key
  // "BBSID " with its blank, which equals no known name. In "HEADER=a=b=" the first "=" is at
  // position 7, so the value is all from position 8, "a=b=". In the first Ctrl-Z row the last line
  // has no "=" and would raise an error if it were read.
  const Case cases[] = {
      {"a plain settings line", "BBSID=DEMO\r\n", {{&Settings::BBSID, "DEMO"}}},
      {"key case does not matter; the value keeps its own",
       "bbsid=Demo\r\nWcDir=c:\\wc\r\n",
       {{&Settings::BBSID, "Demo"}, {&Settings::WCDIR, "c:\\wc"}}},
      {"a blank between key and = matches no key", "BBSID =DEMO\r\n", {}},
      {"a blank before the key matches no key", " BBSID=DEMO\r\n", {}},
      {"blanks after = and at the end belong to the value",
       "SUBJECT= New files  \r\n",
       {{&Settings::SUBJECT, " New files  "}}},
      {"the later of two lines wins", "CONF=1\r\nCONF=22\r\n", {{&Settings::CONF, "22"}}},
      {"a later empty value wins too", "CONF=1\r\nCONF=\r\n", {}},
      {"further = belong to the value", "HEADER=a=b=\r\n", {{&Settings::HEADER, "a=b="}}},
      {"a line that begins with = is passed over", "=DEMO\r\n", {}},
      {"an unknown key is passed over", "COLOUR=blue\r\n", {}},
      {"comment and empty lines are passed over",
       ";BBSID=NO\r\n\r\n\r\nBBSID=YES\r\n",
       {{&Settings::BBSID, "YES"}}},
      {"an indented comment with = is an unknown key", " ;BBSID=NO\r\n", {}},
      {"LF alone ends a line",
       "BBSID=A\nCONF=1\n",
       {{&Settings::BBSID, "A"}, {&Settings::CONF, "1"}}},
      {"a byte-order mark in front is passed over",
       "\xEF\xBB\xBF"
       "BBSID=A\r\n",
       {{&Settings::BBSID, "A"}}},
      {"CR alone ends a line",
       "BBSID=A\rCONF=1",
       {{&Settings::BBSID, "A"}, {&Settings::CONF, "1"}}},
      {"nothing after a Ctrl-Z is read",
       "BBSID=A\r\n\x1A"
       "CONF=1\r\nno equals sign\r\n",
       {{&Settings::BBSID, "A"}}},
      {"a Ctrl-Z inside a line ends it",
       "BBSID=A\x1A"
       "B\r\n",
       {{&Settings::BBSID, "A"}}},
      {"a last line without line end", "BULL=C:\\B.BBS", {{&Settings::BULL, "C:\\B.BBS"}}},
      {"a file of one Ctrl-Z has content but no lines", "\x1A", {}},
      {"every key fills its own field",
       "BBSID=1\r\nUPLOADER=2\r\nREPLY=3\r\nSUBJECT=4\r\nCONF=5\r\nHEADER=6\r\nCLOSER=7\r\n"
       "TAGLINE=8\r\nPACKER=9\r\nINBOUND=10\r\nQWKDIR=11\r\nWCDIR=12\r\nSCANLIST=13\r\n"
       "REPORT=14\r\nBULL=15\r\n",
       {{&Settings::BBSID, "1"},
        {&Settings::UPLOADER, "2"},
        {&Settings::REPLY, "3"},
        {&Settings::SUBJECT, "4"},
        {&Settings::CONF, "5"},
        {&Settings::HEADER, "6"},
        {&Settings::CLOSER, "7"},
        {&Settings::TAGLINE, "8"},
        {&Settings::PACKER, "9"},
        {&Settings::INBOUND, "10"},
        {&Settings::QWKDIR, "11"},
        {&Settings::WCDIR, "12"},
        {&Settings::SCANLIST, "13"},
        {&Settings::REPORT, "14"},
        {&Settings::BULL, "15"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    // A fresh Settings has only empty strings, so the listed pairs are the whole difference from
    // an untouched record.
    Settings expected;
    for (const auto& [field, value] : c.stored) expected.*field = value;
    EXPECT_EQ(describe(expected), describe(readFrom(c.bytes)));
    EXPECT_EQ(c.bytes, tree_.read("c/BBS/QUORVANE.CFG")) << "the file is never written";
  }
}

// Only an empty line or a ";" in the first column is skipped. Three blanks or an indented comment
// therefore reach storeSetting, which raises when it finds no "=". An indented comment that does
// hold a "=" passes as an unknown key, as the test above shows.
TEST_F(ConfigSettingsReaderTest, LineWithoutEqualsSignRaises5) {
  const char* const malformed[] = {
      "   \r\n",                           // blanks only
      " ;a comment\r\n",                   // a comment indented by a blank
      "BBSID=DEMO\r\nINBOUND C:\\IN\r\n",  // after good lines
  };
  for (const char* bytes : malformed) {
    // PrintToString shows the line ends as escapes, which keeps the trace on one line.
    SCOPED_TRACE(::testing::PrintToString(std::string(bytes)));
    EXPECT_DOS_ERROR(readFrom(bytes), 5);
  }
}

TEST_F(ConfigSettingsReaderTest, MissingOrEmptyFileIsReportedAndLeftAbsent) {
  for (bool empty : {false, true}) {
    SCOPED_TRACE(empty ? "empty file" : "no file");
    // Both files are removed before each pass because the checks compare their whole content and
    // the log is opened for appending: an entry left from the first pass would fail the second.
    // Removing a file that does not exist is no error here.
    std::filesystem::remove(tree_.path("display"));
    std::filesystem::remove(tree_.path("c/BBS/QUORVANE.ERR"));
    if (empty) tree_.write("c/BBS/QUORVANE.CFG", "");
    EXPECT_EQ(kProblemReported, endStatusOf([&] { readAfterRestart(); }));
    // In the second pass this shows that the empty file was deleted by the reader, not just
    // reported.
    EXPECT_FALSE(tree_.exists("c/BBS/QUORVANE.CFG"));
    // The entry stands alone, without the log's heading, because prepareErrorLog is not called on
    // this path.
    EXPECT_EQ(dosText(std::string(kStamp) + "No QUORVANE.CFG in current directory.\n"),
              tree_.read("c/BBS/QUORVANE.ERR"));
    // The two console lines go to CONS:, so the beep is all that the display file holds.
    EXPECT_EQ("\a", tree_.read("display"));
    EXPECT_EQ("C:\\BBS", currentDirectory());
  }
}

// A record that passes every rule and needs no default, BBSID set.
Settings completeSettings() {
  // Validation must return this record unchanged, since the tests alter one field and expect the
  // others to stay as they are. A new rule in validateSettings needs a value here that satisfies
  // it.
  Settings s;
  s.BBSID = "DEMOBBS";
  s.UPLOADER = "Sysop";
  s.REPLY = "All users";
  s.SUBJECT = "Fresh files";
  s.CONF = "1";
  s.HEADER = "Arrived:";
  s.CLOSER = "Enjoy.";
  s.TAGLINE = "Tag.";
  s.PACKER = "zip";
  s.INBOUND = "C:\\IN";
  // Ends with a backslash already; otherwise validation would add one and each comparison would
  // differ.
  s.QWKDIR = "C:\\QWK\\";
  s.WCDIR = "C:\\WC";
  s.SCANLIST = "C:\\SCAN.TXT";
  s.REPORT = "C:\\R.LOG";
  s.BULL = "C:\\B.BBS";
  // CHECK and REPLACES are spelled out because validation turns an empty value into "NO". HOLD can
  // stay empty, as empty is its judged form for no waiting.
  s.CHECK = "NO";
  s.REPLACES = "NO";
  return s;
}

// No settings file is read here: the records are made in memory, and the platform is needed for
// the start directory, the log and the display.
class ConfigSettingsValidationTest : public testing::PlatformTest {
 protected:
  void SetUp() override {
    restartIn("BBS");
    context_ = recordRunContext();
  }

  // The error-log text of the report that validation ended with, or
  // "passed" when it returned.
  std::string outcome(Settings& settings) {
    // A test may call this many times, and the log is appended to, so each call starts without the
    // files of the one before.
    std::filesystem::remove(tree_.path("c/BBS/QUORVANE.ERR"));
    std::filesystem::remove(tree_.path("display"));
    int status = endStatusOf([&] { validateSettings(context_, settings); });
    // A status of -1 means that the function came back without ending the run.
    if (status == -1) return "passed";
    EXPECT_EQ(kProblemReported, status);
    // EXPECT is used because googletest's ASSERT macros need a function that returns void, and
    // this one returns a string.
    EXPECT_EQ("\a", tree_.read("display")) << "every improper setting beeps";
    std::string log = tree_.read("c/BBS/QUORVANE.ERR");
    // The log must be one entry: the stamp at the very start and CR LF at the very end. Anything
    // else comes back as a text that no case expects.
    if (log.rfind(kStamp, 0) != 0 || log.size() < 24 || log.substr(log.size() - 2) != "\r\n")
      return "malformed log: " + log;
    // Cuts off the 22 characters of the stamp and the 2 of the line end. For the CONF report the
    // log has 62 characters, which leaves the 38 of "Improper CONF variable in QUORVANE.CFG".
    return log.substr(22, log.size() - 24);
  }
  RunContext context_;
};

TEST_F(ConfigSettingsValidationTest, OptionalValuesAtAndBeyondTheirLimits) {
  struct Case {
    Field field;
    std::string value;
    std::string after;
  };
  const std::string sysop = "SYSOP", all = "ALL", subject = "New Files!";
  const std::string header = "The following files have been received:";
  const std::string closer = "Now available for download from this BBS.";
  const std::string tagline = "The simple TIC processor for Wildcat!";
  // Each limited field is tried empty, at its limit and one character past it, where the whole
  // value gives way to the default. PACKER, INBOUND and WCDIR have no upper limit, shown with 300
  // characters. BULL has no rule, so it may stay empty. A value with blanks around it counts as
  // given and keeps them.
  const Case cases[] = {
      {&Settings::UPLOADER, "", sysop},
      {&Settings::UPLOADER, std::string(25, 'u'), std::string(25, 'u')},
      {&Settings::UPLOADER, std::string(26, 'u'), sysop},
      {&Settings::UPLOADER, std::string(24, 'u') + "  ", sysop},  // trailing blanks count
      {&Settings::REPLY, "", all},
      {&Settings::REPLY, std::string(25, 'r'), std::string(25, 'r')},
      {&Settings::REPLY, std::string(26, 'r'), all},
      {&Settings::SUBJECT, "", subject},
      {&Settings::SUBJECT, std::string(25, 's'), std::string(25, 's')},
      {&Settings::SUBJECT, std::string(26, 's'), subject},
      {&Settings::HEADER, "", header},
      {&Settings::HEADER, std::string(65, 'h'), std::string(65, 'h')},
      {&Settings::HEADER, std::string(66, 'h'), header},
      {&Settings::CLOSER, "", closer},
      {&Settings::CLOSER, std::string(65, 'c'), std::string(65, 'c')},
      {&Settings::CLOSER, std::string(66, 'c'), closer},
      {&Settings::TAGLINE, "", tagline},
      {&Settings::TAGLINE, std::string(60, 't'), std::string(60, 't')},
      {&Settings::TAGLINE, std::string(61, 't'), tagline},
      {&Settings::PACKER, "", "PKZIP"},
      {&Settings::PACKER, std::string(300, 'p'), std::string(300, 'p')},
      {&Settings::INBOUND, std::string(300, 'i'), std::string(300, 'i')},
      {&Settings::WCDIR, std::string(300, 'w'), std::string(300, 'w')},
      {&Settings::BULL, "", ""},
      {&Settings::BULL, " X ", " X "},
      {&Settings::SCANLIST, " S ", " S "},
      {&Settings::REPORT, " R ", " R "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("value [" + c.value + "]");
    Settings settings = completeSettings();
    settings.*c.field = c.value;
    Settings expected = completeSettings();
    expected.*c.field = c.after;
    // A report would leave the record judged only in part, so the comparison below makes sense
    // only after a pass.
    ASSERT_EQ("passed", outcome(settings));
    EXPECT_EQ(describe(expected), describe(settings));
  }
}

TEST_F(ConfigSettingsValidationTest, ScanListAndReportDefaults) {
  Settings settings = completeSettings();
  settings.WCDIR = "D:\\WC\\";  // the default does not look at how WCDIR ends
  settings.SCANLIST.clear();
  settings.REPORT.clear();
  ASSERT_EQ("passed", outcome(settings));
  // The default is WCDIR with "\RUNLATER.TXT" added, so a WCDIR that ends in a backslash gives two
  // in a row.
  EXPECT_EQ("D:\\WC\\\\RUNLATER.TXT", settings.SCANLIST);
  EXPECT_EQ("C:\\BBS\\QUORVANE.LOG", settings.REPORT);

  startPlatform(testing::testSetup(tree_));  // started at the root of C:
  // The context has to be recorded again, or the default for REPORT would still be built from
  // C:\BBS.
  context_ = recordRunContext();
  // The first validation filled REPORT in, and a filled value is kept, so it must be emptied for
  // the default to be worked out anew.
  settings.REPORT.clear();
  ASSERT_EQ("passed", outcome(settings));
  EXPECT_EQ("C:\\QUORVANE.LOG", settings.REPORT);
}

// A QWKDIR that already ends in a backslash gets no second one; the tests that compare whole
// records from completeSettings() show that.
TEST_F(ConfigSettingsValidationTest, QwkdirGetsItsClosingBackslash) {
  Settings settings = completeSettings();
  settings.QWKDIR = "C:\\QWK";
  ASSERT_EQ("passed", outcome(settings));
  EXPECT_EQ("C:\\QWK\\", settings.QWKDIR);
}

TEST_F(ConfigSettingsValidationTest, WithoutBbsIdReplySettingsAreCleared) {
  Settings settings = completeSettings();
  // An empty BBSID passes its length rule and makes validation clear CONF and QWKDIR instead of
  // judging them. UPLOADER has a rule of its own and keeps its value.
  settings.BBSID.clear();
  settings.CONF = std::string(20, 'c');  // would be improper with a BBS ID
  ASSERT_EQ("passed", outcome(settings));
  EXPECT_EQ("", settings.CONF);
  EXPECT_EQ("", settings.QWKDIR);
  EXPECT_EQ("Sysop", settings.UPLOADER);
}

TEST_F(ConfigSettingsValidationTest, RequiredValuesAtAndBeyondTheirLimits) {
  struct Case {
    Field field;
    std::string value;
    std::string outcome;
  };
  // These values are reported when out of range, never replaced by a default. "DEMOBBS  " has
  // seven letters and two blanks: nine characters, one over the limit, although replyBaseName
  // would trim the blanks.
  const Case cases[] = {
      {&Settings::BBSID, std::string(8, 'b'), "passed"},
      {&Settings::BBSID, std::string(9, 'b'), "Improper BBSID variable in QUORVANE.CFG"},
      {&Settings::BBSID, "DEMOBBS  ", "Improper BBSID variable in QUORVANE.CFG"},
      {&Settings::CONF, std::string(7, '1'), "passed"},
      {&Settings::CONF, std::string(8, '1'), "Improper CONF variable in QUORVANE.CFG"},
      {&Settings::CONF, "", "Improper CONF variable in QUORVANE.CFG"},
      {&Settings::INBOUND, "", "Improper INBOUND variable in QUORVANE.CFG"},
      {&Settings::QWKDIR, "", "Improper QWKDIR variable in QUORVANE.CFG"},
      {&Settings::WCDIR, "", "Improper WCDIR variable in QUORVANE.CFG"},
  };
  for (const Case& c : cases) {
    Settings settings = completeSettings();
    settings.*c.field = c.value;
    // Described before outcome() runs, because validation changes the record and the trace should
    // show what went in.
    SCOPED_TRACE(describe(settings));
    EXPECT_EQ(c.outcome, outcome(settings));
  }
}

// The checks of received files: judged after the fifteen keys, each either
// taken in one form or reported.
TEST_F(ConfigSettingsValidationTest, FileCheckSettingsTakeTheirFormsOrAreReported) {
  struct Case {
    Field field;
    std::string value;
    std::string outcome;  // the judged value, or the error-log text
  };
  const std::string check = "Improper CHECK variable in QUORVANE.CFG";
  const std::string hold = "Improper HOLD variable in QUORVANE.CFG";
  const std::string replaces = "Improper REPLACES variable in QUORVANE.CFG";
  // Nothing is trimmed, so "YES " and " 5" are improper. "07" has two digits and a value of 7, so
  // it comes out as "7"; "0" is all digits but not a day count, and "100" is too long by one
  // digit.
  const Case cases[] = {
      {&Settings::CHECK, "", "NO"},      {&Settings::CHECK, "yes", "YES"},
      {&Settings::CHECK, "No", "NO"},    {&Settings::CHECK, "YES ", check},
      {&Settings::CHECK, "1", check},    {&Settings::HOLD, "", ""},
      {&Settings::HOLD, "1", "1"},       {&Settings::HOLD, "07", "7"},
      {&Settings::HOLD, "99", "99"},     {&Settings::HOLD, "0", hold},
      {&Settings::HOLD, "100", hold},    {&Settings::HOLD, " 5", hold},
      {&Settings::HOLD, "5d", hold},     {&Settings::HOLD, "-1", hold},
      {&Settings::REPLACES, "", "NO"},   {&Settings::REPLACES, "YeS", "YES"},
      {&Settings::REPLACES, "no", "NO"}, {&Settings::REPLACES, "Y", replaces},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("value [" + c.value + "]");
    Settings settings = completeSettings();
    settings.*c.field = c.value;
    const std::string result = outcome(settings);
    // After a pass the judged value of the field is compared, otherwise the log text, so one
    // column serves both kinds of row.
    EXPECT_EQ(c.outcome, result == "passed" ? settings.*c.field : result);
  }
  // Behind the fifteen keys: an improper WCDIR is named before them.
  Settings settings = completeSettings();
  settings.WCDIR.clear();
  settings.CHECK = "maybe";
  EXPECT_EQ("Improper WCDIR variable in QUORVANE.CFG", outcome(settings));
  // Starts from a complete record again, since the report above left this one with an empty WCDIR.
  settings = completeSettings();
  settings.CHECK = "maybe";
  settings.HOLD = "0";
  EXPECT_EQ(check, outcome(settings));
}

// The first improper setting in key order is the one named, and the rules
// behind it are not applied.
TEST_F(ConfigSettingsValidationTest, EarliestImproperSettingIsNamed) {
  struct Case {
    const char* reason;
    Settings settings;
    std::string named;
  };
  // Without a BBSID the rules for CONF and QWKDIR do not report, which makes INBOUND the first
  // required value to fail.
  Settings allEmpty;
  Settings confAndQwkdirEmpty = completeSettings();
  confAndQwkdirEmpty.CONF.clear();
  confAndQwkdirEmpty.QWKDIR.clear();
  // CONF, INBOUND and WCDIR are empty too and would each be reported, so this row shows that the
  // length of BBSID is judged before them.
  Settings longBbsIdAndNoDirectories;
  longBbsIdAndNoDirectories.BBSID = "TOOLONGID";
  Settings qwkdirAndWcdirEmpty = completeSettings();
  qwkdirAndWcdirEmpty.QWKDIR.clear();
  qwkdirAndWcdirEmpty.WCDIR.clear();
  Settings inboundAndWcdirEmpty = completeSettings();
  inboundAndWcdirEmpty.INBOUND.clear();
  inboundAndWcdirEmpty.WCDIR.clear();
  const Case cases[] = {
      {"every setting empty", allEmpty, "Improper INBOUND variable in QUORVANE.CFG"},
      {"CONF before QWKDIR", confAndQwkdirEmpty, "Improper CONF variable in QUORVANE.CFG"},
      {"BBSID before all", longBbsIdAndNoDirectories, "Improper BBSID variable in QUORVANE.CFG"},
      {"QWKDIR before WCDIR", qwkdirAndWcdirEmpty, "Improper QWKDIR variable in QUORVANE.CFG"},
      {"INBOUND before WCDIR", inboundAndWcdirEmpty, "Improper INBOUND variable in QUORVANE.CFG"},
  };
  // Each case is copied because outcome() changes the record it is given and the array is const.
  for (Case c : cases) {
    SCOPED_TRACE(c.reason);
    EXPECT_EQ(c.named, outcome(c.settings));
  }

  // Every setting empty: the defaults before INBOUND are in, those behind
  // it are not, and the reply settings are cleared.
  Settings expected;
  // PACKER is the last default before INBOUND ends the run. SCANLIST, REPORT, CHECK and REPLACES
  // stay empty here because their rules come later.
  expected.UPLOADER = "SYSOP";
  expected.REPLY = "ALL";
  expected.SUBJECT = "New Files!";
  expected.HEADER = "The following files have been received:";
  expected.CLOSER = "Now available for download from this BBS.";
  expected.TAGLINE = "The simple TIC processor for Wildcat!";
  expected.PACKER = "PKZIP";
  Settings settings;
  // The returned text is not needed, as the first row above has checked it; what counts is the
  // state in which the record was left.
  outcome(settings);
  EXPECT_EQ(describe(expected), describe(settings));
}

}  // namespace
}  // namespace qv
