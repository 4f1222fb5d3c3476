/*
 * Checks the maps from int32 keys to integers or strings, which keep their items in ascending key
 * order and reach them by key or by position. The tests build small maps and read them back
 * through both routes, and cover growth, deletion and copying.
 */
#include <folium/core/hash.h>

#include <gtest/gtest.h>

#include <vector>

#include <folium/core/exception.h>

namespace folium {
namespace {

// Walks the positions from 0 to Count() - 1, so comparing the result checks the order of the keys
// as well as which are present.
template <class Map>
std::vector<int32_t> Keys(const Map& m) {
  std::vector<int32_t> keys;
  for (int32_t i = 0; i < m.Count(); ++i) keys.push_back(m.GetIndex(i));
  return keys;
}

TEST(THashInt, GetOnEmptyMapYieldsDefaultWithoutInserting) {
  THashInt m;
  EXPECT_EQ(m.Get(42), 0);
  m.SetDefaultValue(-7);
  EXPECT_EQ(m.Get(42), -7);
  EXPECT_EQ(m.Count(), 0);
  EXPECT_EQ(m.IndexOfIndex(42), -1);
}

TEST(THashInt, PutKeepsKeysUniqueAndSortedBySignedValue) {
  THashInt m;
  // Eight puts leave seven items because 3 comes twice. An unsigned comparison would place -1 and
  // INT32_MIN after INT32_MAX.
  for (int32_t k : {50, 3, -1, 7, INT32_MIN, 3, INT32_MAX, 0}) m.Put(k, k / 2);
  EXPECT_EQ(Keys(m), (std::vector<int32_t>{INT32_MIN, -1, 0, 3, 7, 50, INT32_MAX}));
  m.Put(7, 99);
  EXPECT_EQ(m.Count(), 7);
  EXPECT_EQ(m.Get(7), 99);
  EXPECT_EQ(m.IndexOfIndex(50), 5);
}

TEST(THashInt, DeleteKeepsOrderAndIgnoresAbsentKeys) {
  THashInt m;
  for (int32_t k = 0; k < 10; ++k) m.Put(k, k);
  m.Delete(100);
  m.Delete(9);  // the last item
  m.Delete(0);  // the first
  m.Delete(5);
  EXPECT_EQ(Keys(m), (std::vector<int32_t>{1, 2, 3, 4, 6, 7, 8}));
  EXPECT_EQ(m.Get(6), 6);
  EXPECT_EQ(m.Get(5), 0);
}

TEST(THashInt, CapacityGrowsBy128AndClearKeepsIt) {
  THashInt m;
  EXPECT_EQ(m.Capacity(), 0);
  // Keys fall from 1000 to 873, so each new one goes in front of all the others.
  for (int32_t k = 0; k < 128; ++k) m.Put(1000 - k, k);
  EXPECT_EQ(m.Capacity(), 128);
  m.Put(5000, 1);
  EXPECT_EQ(m.Capacity(), 256);
  m.Clear();
  m.Put(1, 1);
  EXPECT_EQ(m.Count(), 1);
  EXPECT_EQ(m.Capacity(), 256);
}

TEST(THashInt, PutTakesAValueReadFromTheSameMap) {
  THashInt m;
  for (int32_t k = 1; k <= 128; ++k) m.Put(k * 10, k);
  // Key 20 holds 2. The 128 items fill the array, so the value must survive the move to a larger
  // one.
  m.Put(5, m.Get(20));  // shifts every item and regrows the array
  EXPECT_EQ(m.Get(5), 2);
  m.Put(15, m.Get(20));  // shifts the item read
  EXPECT_EQ(m.Get(15), 2);
  THashStr s;
  // Key 20 gets k = 2, hence 40 times 'c'.
  for (int32_t k = 1; k <= 128; ++k) s.Put(k * 10, std::string(40, static_cast<char>('a' + k % 26)));
  s.Put(5, s.Get(20));
  EXPECT_EQ(s.Get(5), std::string(40, 'c'));
}

TEST(THashInt, ReserveKeepsItemsAndNeverShrinks) {
  THashInt m;
  m.Put(7, 70);
  m.Put(3, 30);
  m.Reserve(1000);
  // The capacity is the number asked for, not rounded up to a multiple of 128.
  EXPECT_EQ(m.Capacity(), 1000);
  m.Reserve(10);
  EXPECT_EQ(m.Capacity(), 1000);
  EXPECT_EQ(m.Count(), 2);
  EXPECT_EQ(m.GetIndex(0), 3);
  EXPECT_EQ(m.Get(7), 70);
}

TEST(THashInt, PositionOutsideTheItemsFails) {
  THashInt m;
  m.Put(1, 1);
  // Position 1 equals Count(), the first one past the end.
  for (int32_t pos : {-1, 1, 1000}) {
    try {
      m.GetIndex(pos);
      FAIL() << "position " << pos;
    } catch (const EFolium& e) {
      EXPECT_EQ(e.Code(), TErrorCode::kInvalidArgument);
      EXPECT_STREQ(e.what(), "Index out of bounds");
    }
  }
  EXPECT_EQ(m.Count(), 1);
}

TEST(THashStr, StoresStringsAndCopiesIndependently) {
  THashStr m;
  EXPECT_EQ(m.Get(1), "");
  m.Put(65, "A");
  m.Put(32, "space");
  m.Put(65, "Alpha");
  THashStr copy = m;
  m.Delete(32);
  EXPECT_EQ(Keys(copy), (std::vector<int32_t>{32, 65}));
  EXPECT_EQ(copy.Get(65), "Alpha");
  EXPECT_EQ(m.Count(), 1);
  m.Clear();
  EXPECT_EQ(m.Get(65), "");
  EXPECT_EQ(copy.GetValueAt(0), "space");
}

}  // namespace
}  // namespace folium
