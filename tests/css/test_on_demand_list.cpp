/*
 * Checks that the list wrapper reads like the vector it holds, before and after the first write,
 * and that copies share no items.
 */
#include "css/on_demand_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using List = qv::TOnDemandList<std::vector<std::string>>;

// Reads through a const reference, so the const iterators are exercised too.
std::vector<std::string> Items(const List& L) { return std::vector<std::string>(L.begin(), L.end()); }

TEST(OnDemandList, ReadsAsTheListItHolds) {
  List l;
  EXPECT_TRUE(l.empty());
  EXPECT_EQ(l.size(), 0u);
  EXPECT_EQ(l.begin(), l.end());
  EXPECT_TRUE(l.Items().empty());
  l.push_back("a");
  l.push_back("b");
  EXPECT_FALSE(l.empty());
  EXPECT_EQ(Items(l), (std::vector<std::string>{"a", "b"}));
  l[1] = "c";
  EXPECT_EQ(l.Items(), (std::vector<std::string>{"a", "c"}));
  // Non-const iteration yields the stored strings themselves, so the change must remain.
  for (std::string& s : l) s += "!";
  EXPECT_EQ(Items(l), (std::vector<std::string>{"a!", "c!"}));
  l.clear();
  EXPECT_TRUE(l.empty());
  EXPECT_EQ(l.begin(), l.end());
  // Edit() has to give a usable list even right after clear().
  l.Edit().push_back("d");
  EXPECT_EQ(Items(l), (std::vector<std::string>{"d"}));
}

TEST(OnDemandList, CopiesAreTheirOwn) {
  List a;
  a.push_back("x");
  List b(a);
  b.push_back("y");
  EXPECT_EQ(Items(a), (std::vector<std::string>{"x"}));
  EXPECT_EQ(Items(b), (std::vector<std::string>{"x", "y"}));
  List empty;
  // Assigning a list that never held anything must drop the target's old items.
  b = empty;
  EXPECT_TRUE(b.empty());
  EXPECT_EQ(Items(a), (std::vector<std::string>{"x"}));
  List moved(std::move(a));
  EXPECT_EQ(Items(moved), (std::vector<std::string>{"x"}));
}

}  // namespace
