/*
 * Tests for an owning pointer list and its sorted subclass, driven through a small Item whose
 * destructor bumps an optional counter so each test can count the items a list actually freed. The
 * plain-list tests cover capacity growth, bounds errors, ownership across Delete, Extract and
 * FreeAll, and stepping to neighbours. The sorted-list tests cover the three duplicate policies,
 * the search results of Find and IndexOf, and the refusal of Put. ListErrorOf turns a thrown
 * EListError into its message text so the exact wording can be compared.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "io/ObjectList.h"
#include "io/SortedObjectList.h"

using namespace quiba;

namespace {

// Counts destructions so that ownership can be checked.
struct Item {
    // With a null deaths pointer the destruction goes uncounted; tag records the insertion order,
    // which the duplicate tests compare against.
    Item(int k, int* deaths = nullptr, int t = 0) : key(k), tag(t), deaths_(deaths) {}
    ~Item()
    {
        if (deaths_)
            ++*deaths_;
    }
    int key;
    int tag;
    int* deaths_;
};

class SortedItems : public TSortedObjectList<Item> {
public:
    using TSortedObjectList<Item>::TSortedObjectList;
    // Orders by ascending key through the sign of the difference: an item with key 3 against key 5
    // gives -2, so it sorts before, and equal keys give 0.
    int Compare(const Item* item, const Item* key) const override { return item->key - key->key; }
};

// Returns the message of an EListError thrown by the action, or "no error" if nothing is thrown;
// any other exception passes through and fails the test.
std::string ListErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const EListError& e) {
        return e.Message();
    }
    return "no error";
}

}  // namespace

TEST(ObjectList, CapacityGrowsByFourThenEightThenSixteen)
{
    TObjectList<Item> list;
    std::vector<int> capacities;
    for (int i = 0; i < 50; ++i) {
        list.Add(new Item(i));
        // A capacity is recorded only when it differs from the last one, so the vector lists each
        // distinct capacity once, in the order of growth.
        if (capacities.empty() || capacities.back() != list.Capacity())
            capacities.push_back(list.Capacity());
    }
    // Capacity doubles from 4 to 8 to 16, then grows by 16 at a time, so 50 items end in a
    // capacity of 64.
    EXPECT_EQ(capacities, (std::vector<int>{4, 8, 16, 32, 48, 64}));
    EXPECT_EQ(list.Count(), 50);
    EXPECT_EQ(list[49]->key, 49);
}

TEST(ObjectList, IndexAndCapacityErrors)
{
    TObjectList<Item> list;
    list.Add(new Item(1));
    list.Add(new Item(2));
    // Get accepts only 0 to Count-1, so with two items both 2 and -1 are out of range.
    EXPECT_EQ(ListErrorOf([&] { list.Get(2); }), "List index out of bounds (2)");
    EXPECT_EQ(ListErrorOf([&] { list.Get(-1); }), "List index out of bounds (-1)");
    // Insert accepts Count itself (2 here) as the end position, so only 3 is refused.
    EXPECT_EQ(ListErrorOf([&] { list.Insert(3, nullptr); }), "List index out of bounds (3)");
    EXPECT_EQ(ListErrorOf([&] { list.Put(5, nullptr); }), "List index out of bounds (5)");
    EXPECT_EQ(ListErrorOf([&] { list.Delete(2); }), "List index out of bounds (2)");
    // A capacity below the current count of 2 is refused; the very large value is refused as well.
    EXPECT_EQ(ListErrorOf([&] { list.SetCapacity(1); }), "List capacity out of bounds (1)");
    EXPECT_EQ(ListErrorOf([&] { list.SetCapacity(536870911); }), "List capacity out of bounds (536870911)");
    EXPECT_EQ(ListErrorOf([&] { list.SetCount(-1); }), "List count out of bounds (-1)");
    list.Insert(2, new Item(3));  // inserting at the end is allowed
    list.Insert(0, new Item(0));
    // After inserting at the end and then at the front, the keys run 0, 1, 2, 3.
    EXPECT_EQ(list.First()->key, 0);
    EXPECT_EQ(list.Last()->key, 3);
}

TEST(ObjectList, OwnershipFreesItemsOnlyWhenOwned)
{
    int deaths = 0;
    {
        // A list built with no argument owns its items and frees them.
        TObjectList<Item> owning;
        owning.Add(new Item(1, &deaths));
        owning.Add(new Item(2, &deaths));
        // Delete on an owning list frees the item, so the counter reaches 1.
        owning.Delete(0);
        EXPECT_EQ(deaths, 1);
        // Extract removes the item without freeing it, and the caller must delete it.
        Item* kept = owning.Extract(0);
        EXPECT_EQ(deaths, 1);
        delete kept;
        owning.Add(new Item(3, &deaths));
    }
    // Three deaths: one from Delete, one from the explicit delete of the extracted item, and one
    // from the list's destructor freeing item 3.
    EXPECT_EQ(deaths, 3);

    Item a(1, &deaths), b(2, &deaths);
    {
        // Passing false makes a non-owning view; a and b live on the stack, and FreeAll only
        // empties the view.
        TObjectList<Item> view(false);
        view.Add(&a);
        view.Add(&b);
        view.FreeAll();
        EXPECT_EQ(view.Count(), 0);
    }
    EXPECT_EQ(deaths, 3) << "a view must not free its items";
}

TEST(ObjectList, NeighbourSteps)
{
    TObjectList<Item> list;
    Item* a = new Item(1);
    Item* b = new Item(2);
    Item* c = new Item(3);
    list.Add(a);
    list.Add(b);
    list.Add(c);
    Item outsider(9);
    // The second argument picks the direction: false steps backwards, true steps forwards, and
    // stepping past either end gives null.
    EXPECT_EQ(list.Neighbour(b, false), a);
    EXPECT_EQ(list.Neighbour(b, true), c);
    EXPECT_EQ(list.Neighbour(a, false), nullptr);
    EXPECT_EQ(list.Neighbour(c, true), nullptr);
    // No item: from outside the list, the last one backwards and the first one forwards.
    EXPECT_EQ(list.Neighbour(nullptr, false), c);
    EXPECT_EQ(list.Neighbour(nullptr, true), a);
    // An item that is not in the list has no neighbour in either direction.
    EXPECT_EQ(list.Neighbour(&outsider, true), nullptr);

    TObjectList<Item> empty;
    // On an empty list even the null start finds nothing.
    EXPECT_EQ(empty.Neighbour(nullptr, true), nullptr);
    EXPECT_EQ(empty.Neighbour(nullptr, false), nullptr);
}

TEST(SortedObjectList, DuplicatePolicies)
{
    // Accept: an equal key goes in front of all the existing equal items.
    SortedItems accept(dupAccept);
    // Each tag is the count before the add, so the five items carry the insertion numbers 0 to 4.
    for (int key : {5, 1, 5, 3, 5})
        accept.Add(new Item(key, nullptr, static_cast<int>(accept.Count())));
    std::vector<std::pair<int, int>> order;
    for (const Item* item : accept)
        order.emplace_back(item->key, item->tag);
    // The three items with key 5 were added as numbers 0, 2 and 4 and come out as 4, 2, 0, because
    // each new equal key goes first.
    EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{1, 1}, {3, 3}, {5, 4}, {5, 2}, {5, 0}}));

    // Ignore: the duplicate is not taken (and stays the caller's to free).
    int deaths = 0;
    {
        SortedItems ignore(dupIgnore);
        ignore.Add(new Item(2, &deaths));
        // The list refuses this duplicate and Add returns -1, so the unique_ptr keeps ownership
        // and frees it without touching the counter.
        auto dup = std::make_unique<Item>(2);
        EXPECT_EQ(ignore.Add(dup.get()), -1);
        EXPECT_EQ(ignore.Count(), 1);
        // Key 1 sorts in front of key 2, so Add reports index 0.
        EXPECT_EQ(ignore.Add(new Item(1, &deaths)), 0);
    }
    // Only the two items the list accepted are counted, both freed by its destructor.
    EXPECT_EQ(deaths, 2);

    // Raise.
    SortedItems strict(dupError);
    strict.Add(new Item(4));
    auto dup = std::make_unique<Item>(4);
    // The count stays at 1, so nothing was inserted before the throw.
    EXPECT_EQ(ListErrorOf([&] { strict.Add(dup.get()); }), "Duplicate Object index");
    EXPECT_EQ(strict.Count(), 1);
}

TEST(SortedObjectList, FindIndexOfPutAndInsert)
{
    SortedItems list(dupIgnore);
    for (int key : {40, 10, 30, 20})
        list.Insert(0, new Item(key));  // the index given to Insert is ignored
    // The sorted result is 10, 20, 30, 40 regardless of insertion order.
    for (int i = 0; i < list.Count(); ++i)
        EXPECT_EQ(list[i]->key, (i + 1) * 10);

    const Item probe25(25), probe30(30), probe99(99), probe0(0);
    int index = -1;
    // On a miss, Find reports where the key would be inserted: 25 falls between 20 at index 1 and
    // 30 at index 2, so 2.
    EXPECT_FALSE(list.Find(&probe25, index));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(list.Find(&probe30, index));
    EXPECT_EQ(index, 2);
    // A key above every item gives Count (4), and one below every item gives 0.
    EXPECT_FALSE(list.Find(&probe99, index));
    EXPECT_EQ(index, 4);
    EXPECT_FALSE(list.Find(&probe0, index));
    EXPECT_EQ(index, 0);
    // Unlike Find, IndexOf gives -1 for a missing key.
    EXPECT_EQ(list.IndexOf(&probe30), 2);
    EXPECT_EQ(list.IndexOf(&probe25), -1);

    auto other = std::make_unique<Item>(15);
    // Putting an object at an arbitrary index could break the order, so Put throws and the first
    // item is unchanged.
    EXPECT_EQ(ListErrorOf([&] { list.Put(0, other.get()); }), "Cannot <Put> an Object in a sorted list!");
    EXPECT_EQ(list[0]->key, 10);
}

// With many equal keys scattered in, bisection must still give the first of an equal run.
TEST(SortedObjectList, AcceptedDuplicatesKeepOrderAtScale)
{
    SortedItems list(dupAccept);
    // Since 37 and 50 share no factor, keys cycle through all 50 values every 50 items, giving 40
    // equal items per key.
    for (int i = 0; i < 2000; ++i)
        list.Add(new Item((i * 37) % 50, nullptr, i));
    for (int i = 1; i < list.Count(); ++i) {
        const Item* prev = list[i - 1];
        const Item* cur = list[i];
        ASSERT_LE(prev->key, cur->key);
        if (prev->key == cur->key) {
            // Tags rise with i, so inside a run of equal keys they must fall.
            ASSERT_GT(prev->tag, cur->tag) << "a later equal item must come first";
        }
    }
}
