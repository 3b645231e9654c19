#include "platform/compact_names.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/text.h"

namespace qv {
namespace {

using Names = std::vector<std::string>;

// What a listing must answer, by folded name: every live spelling, in byte
// order.
using Model = std::map<std::string, std::set<std::string>>;

void expectSameAnswers(const CompactNames& names, const Model& live) {
  for (const auto& [capitals, spellings] : live)
    ASSERT_EQ(Names(spellings.begin(), spellings.end()), names.spellings(capitals)) << capitals;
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

}  // namespace
}  // namespace qv
