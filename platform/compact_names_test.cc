#include "platform/compact_names.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/text.h"

namespace qv {
namespace {

using Names = std::vector<std::string>;

// What a listing must answer, by folded name: every live spelling, in byte
// order, and the first of them.
using Model = std::map<std::string, std::set<std::string>>;

void expectSameAnswers(const CompactNames& names, const Model& live) {
  for (const auto& [capitals, spellings] : live) {
    ASSERT_EQ(Names(spellings.begin(), spellings.end()), names.spellings(capitals)) << capitals;
    ASSERT_EQ(spellings.empty() ? "" : *spellings.begin(), names.firstSpelling(capitals))
        << capitals;
  }
}

// A large directory that a run empties and fills again: its names are read,
// most of them go (the listing is written anew without them more than once),
// new ones and old ones come back, in both spellings. Every answer matches
// the directory's names at each stage.
TEST(CompactNamesTest, AListingThatLosesMostOfItsNamesAnswersAsTheDirectory) {
  CompactNames names;
  Model live;
  auto make = [&](const std::string& name) {
    names.insert(name);
    live[upperCaseAscii(name)].insert(name);
  };
  auto drop = [&](const std::string& name) {
    names.remove(name);
    live[upperCaseAscii(name)].erase(name);
  };
  const int count = 5000;
  auto ticket = [](int i) { return "QV" + std::to_string(100000 + i) + ".TIC"; };
  auto received = [](int i) { return "f" + std::to_string(100000 + i) + ".zip"; };
  for (int i = 0; i < count; ++i) {
    for (const std::string& name : {ticket(i), received(i)}) {
      names.append(name);
      live[upperCaseAscii(name)].insert(name);
    }
  }
  names.sort();
  expectSameAnswers(names, live);
  for (int i = 0; i < count; ++i) {
    drop(ticket(i));
    if (i % 3 != 0) drop(received(i));
    if (i % 7 == 0) make("F" + std::to_string(100000 + i) + ".ZIP");
  }
  expectSameAnswers(names, live);
  for (int i = 0; i < count; i += 2) make(ticket(i));
  for (int i = 0; i < count; i += 5) drop(received(i));
  expectSameAnswers(names, live);
  for (int i = 0; i < count; ++i) drop(ticket(i));
  expectSameAnswers(names, live);
}

// The program's renames within a directory, in turn, answer as the directory
// does: a ticket to its work name (the same place in the listing), names
// that move elsewhere in it or change their length, a rename onto a name
// that is there or has gone, a change of spelling alone, and a rename of a
// name the program made.
TEST(CompactNamesTest, RenamesWithinTheDirectoryAnswerAsTheDirectory) {
  CompactNames names;
  Model live;
  for (const char* name :
       {"QV000001.TIC", "QV000002.TIC", "f0000001.zip", "f0000002.zip", "GONE.TXT", "KEEP.TXT"}) {
    names.append(name);
    live[upperCaseAscii(name)].insert(name);
  }
  names.sort();
  names.remove("GONE.TXT");
  live["GONE.TXT"].erase("GONE.TXT");
  const std::pair<const char*, const char*> renames[] = {
      {"QV000001.TIC", "QV000001.TI$"},  // the work name, at the same place
      {"QV000002.TIC", "AV000002.TIC"},  // as long, elsewhere
      {"f0000001.zip", "f0000001.zi"},   // shorter
      {"f0000002.zip", "KEEP.TXT0000"},  // as long, past a name that is there
      {"AV000002.TIC", "KEEP.TXT"},      // onto a name that is there
      {"QV000001.TI$", "GONE.TXT0000"},  // as long, onto nothing
      {"KEEP.TXT", "GONE.TXT"},          // onto a name that has gone
      {"GONE.TXT", "gone.txt"},          // spelling alone
      {"KEEP.TXT0000", "KEEP.TXT0001"},  // a name the program made
  };
  for (const auto& [from, to] : renames) {
    SCOPED_TRACE(std::string(from) + " to " + to);
    names.rename(from, to);
    live[upperCaseAscii(from)].erase(from);
    live[upperCaseAscii(to)].insert(to);
    expectSameAnswers(names, live);
  }
}

// Names of every length up to a few words, and names that differ from each
// of them at one place: by case alone, by a byte beside the letters or by one
// past ASCII. Half are read with the directory and half made by the program;
// every name is found as the directory has it and names that are not there
// are not, and a search orders them by capitals, then bytes, keeping one
// name per capitals.
TEST(CompactNamesTest, NamesThatDifferAnywhereAnswerAsTheDirectory) {
  const std::string base = "Qv0a1Z.tIc-mNoPqRsTuVwXyZ9";
  std::set<std::string> table;
  for (std::size_t length = 1; length <= base.size(); ++length) {
    const std::string name = base.substr(0, length);
    table.insert(name);
    for (std::size_t at = 0; at < length; ++at) {
      const char otherCase = static_cast<char>(name[at] ^ 0x20);
      for (const char other : {'@', '[', '`', '{', '\xe9', otherCase}) {
        std::string variant = name;
        variant[at] = other;
        if (other != otherCase || upperCaseAscii(variant) == upperCaseAscii(name))
          table.insert(variant);
      }
    }
  }
  CompactNames names;
  Model live;
  bool read = true;
  for (const std::string& name : table) {
    if (read) names.append(name);
    live[upperCaseAscii(name)].insert(name);
    read = !read;
  }
  names.sort();
  read = true;
  for (const std::string& name : table) {
    if (!read) names.insert(name);
    read = !read;
  }
  for (const std::string& name : table) {
    const std::string capitals = upperCaseAscii(name);
    live[capitals + "~"];
    live[capitals.substr(0, capitals.size() - 1) + "\x01"];
  }
  expectSameAnswers(names, live);

  FileMatches matches;
  for (const std::string& name : table) matches.add(name);
  matches.sortAsOneNamePerCapitals();
  Names expected;
  for (const auto& [capitals, spellings] : live)
    if (!spellings.empty()) expected.push_back(*spellings.begin());
  Names sorted;
  for (std::size_t i = 0; i < matches.size(); ++i) sorted.emplace_back(matches.host(i));
  EXPECT_EQ(expected, sorted);
}

}  // namespace
}  // namespace qv
