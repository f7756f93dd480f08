// Sorted views and the master list are built in O(n log n), yet give exactly the
// order that inserting entry by entry with bisection gives, ties included.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "format/EntryLists.h"
#include "format/SortedZip.h"

using namespace quiba;

namespace {

// A master list of random entries with many ties in every key: few names, few
// directories, few dates, few sizes (zero included).
std::unique_ptr<TSortedZip> RandomMaster(std::mt19937& rng, int count)
{
    auto master = std::make_unique<TSortedZip>(dupError, true);
    std::uniform_int_distribution<int> small(0, 5);
    const char* names[] = {"a.txt", "B.txt", "b.TXT", "c", "", "readme"};
    const char* dirs[] = {"", "x\\", "X\\", "x\\y\\", "z\\", ""};
    std::vector<uint32_t> offsets(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        offsets[static_cast<size_t>(i)] = static_cast<uint32_t>(i) * 50;
    std::shuffle(offsets.begin(), offsets.end(), rng);
    for (int i = 0; i < count; ++i) {
        auto e = std::make_unique<TZipHeaderInfo>();
        e->SetDirectory(dirs[small(rng)]);
        e->SetFileName(names[small(rng)]);
        // Some dates are not real calendar dates (day 0 / February 30): they count as 0.
        const uint32_t dates[] = {0x5A8B6C21, 0x5A8B6C22, 0x21000000, 0x5A5D0000, 0x5A8B6C21, 0};
        e->DosDateTime = dates[small(rng)];
        e->UncompressedSize = static_cast<uint32_t>(small(rng)) * 100;
        e->CompressedSize = static_cast<uint32_t>(small(rng)) * 37;
        e->DiskStart = static_cast<uint16_t>(small(rng) / 3);
        e->LocalHeaderOffset = offsets[static_cast<size_t>(i)];
        master->Add(e.release());
    }
    return master;
}

std::vector<const TZipHeaderInfo*> Sequence(const TSortedZip& list)
{
    return std::vector<const TZipHeaderInfo*>(list.begin(), list.end());
}

TEST(VOZEvOvoViews, FastBuildEqualsBisectionInsertionForEveryMode)
{
    std::mt19937 rng(20240611);
    for (int round = 0; round < 40; ++round) {
        const int count = 1 + static_cast<int>(rng() % 300);
        auto master = RandomMaster(rng, count);
        for (int mode = ByName; mode < ByNone; ++mode) {
            const auto m = static_cast<TZipSortMode>(mode);
            const auto fast = BuildSortedView(*master, m);
            const auto reference = BuildSortedViewByInsertion(*master, m);
            ASSERT_EQ(Sequence(*fast), Sequence(*reference)) << "mode " << mode << " round " << round;
            EXPECT_EQ(fast->SortType, m);
            EXPECT_FALSE(fast->OwnsItems);
            EXPECT_EQ(fast->Duplicates, dupAccept);
        }
    }
}

TEST(VOZEvOvoViews, MasterListInAnyArrivalOrderAndDuplicatesRefused)
{
    std::mt19937 rng(7);
    for (int round = 0; round < 20; ++round) {
        std::vector<std::pair<uint16_t, uint32_t>> keys;
        for (int i = 0; i < 200; ++i)
            keys.emplace_back(static_cast<uint16_t>(rng() % 3), static_cast<uint32_t>(rng() % 100000));
        TMasterListBuilder builder;
        TSortedZip reference(dupError, true);
        for (const auto& [disk, offset] : keys) {
            auto e = std::make_unique<TZipHeaderInfo>();
            e->DiskStart = disk;
            e->LocalHeaderOffset = offset;
            auto copy = std::make_unique<TZipHeaderInfo>(*e);
            bool referenceTook = true;
            try {
                reference.Add(copy.get());
                copy.release();
            } catch (const EListError&) {
                referenceTook = false;
            }
            EXPECT_EQ(builder.Add(e), referenceTook);
        }
        TSortedZip master(dupError, true);
        builder.MoveInto(master);
        ASSERT_EQ(master.Count(), reference.Count());
        for (int i = 0; i < master.Count(); ++i) {
            EXPECT_EQ(master[i]->DiskStart, reference[i]->DiskStart);
            EXPECT_EQ(master[i]->LocalHeaderOffset, reference[i]->LocalHeaderOffset);
        }
    }
}

// Bisection alone, as every Add placed an entry before the in-order shortcut.
class TBisectionZip : public TSortedZip {
public:
    using TSortedZip::TSortedZip;
    int Add(TZipHeaderInfo* item) override { return TSortedObjectList<TZipHeaderInfo>::Add(item); }
};

// Adding entries one by one places each where bisection alone places it, and returns
// the same index, in every order and duplicate policy, whether the entries arrive in
// the list's order (the shortcut), against it, or shuffled.
TEST(VOZEvOvoViews, AddPlacesEntriesWhereBisectionDoes)
{
    std::mt19937 rng(1612);
    for (int round = 0; round < 12; ++round) {
        auto master = RandomMaster(rng, 1 + static_cast<int>(rng() % 200));
        for (int mode = ByName; mode <= ByNone; ++mode) {
            const auto m = static_cast<TZipSortMode>(mode);
            const auto sorted = m == ByNone ? nullptr : BuildSortedView(*master, m);
            std::vector<TZipHeaderInfo*> inOrder(sorted ? sorted->begin() : master->begin(),
                                                 sorted ? sorted->end() : master->end());
            std::vector<TZipHeaderInfo*> against(inOrder.rbegin(), inOrder.rend());
            std::vector<TZipHeaderInfo*> shuffled = inOrder;
            std::shuffle(shuffled.begin(), shuffled.end(), rng);
            for (const auto* arrival : {&inOrder, &against, &shuffled})
                for (const TDuplicates policy : {dupAccept, dupIgnore, dupError}) {
                    TSortedZip list(policy, false);
                    TBisectionZip reference(policy, false);
                    list.SortType = reference.SortType = m;
                    for (TZipHeaderInfo* entry : *arrival) {
                        int got = 0, expected = 0;
                        bool raised = false, referenceRaised = false;
                        try {
                            got = list.Add(entry);
                        } catch (const EListError&) {
                            raised = true;
                        }
                        try {
                            expected = reference.Add(entry);
                        } catch (const EListError&) {
                            referenceRaised = true;
                        }
                        ASSERT_EQ(raised, referenceRaised) << "mode " << mode << " round " << round;
                        ASSERT_EQ(got, expected) << "mode " << mode << " round " << round;
                    }
                    ASSERT_EQ(Sequence(list), Sequence(reference)) << "mode " << mode << " round " << round;
                }
        }
    }
}

// Places (disk, local header offset) arriving in the orders directories list them:
// each is taken unless an earlier one had the same place, and the list comes out in
// physical order. The builder keeps no set while places ascend, so the rows cover the
// moment it starts one: a repeat of the last place, of an earlier one, a place before
// the last that is new, and repeats after that.
TEST(VOZEvOvoViews, MasterListBuilderRefusesRepeatsBeforeAndAfterTheFirstOutOfOrderPlace)
{
    using TPlace = std::pair<uint16_t, uint64_t>;
    struct Row { const char* what; std::vector<TPlace> places; std::vector<bool> taken; };
    const Row rows[] = {
        {"ascending", {{0, 0}, {0, 10}, {0, 20}, {1, 0}, {1, 5}}, {true, true, true, true, true}},
        {"last repeated", {{0, 0}, {0, 10}, {0, 10}, {0, 20}}, {true, true, false, true}},
        {"first repeated", {{0, 0}, {0, 10}, {0, 20}, {0, 0}, {0, 30}}, {true, true, true, false, true}},
        {"new place back, then repeats", {{0, 10}, {0, 30}, {0, 20}, {0, 20}, {0, 30}, {0, 40}, {0, 10}},
         {true, true, true, false, false, true, false}},
        {"same offset on other disks", {{1, 7}, {0, 7}, {2, 7}, {0, 7}, {1, 7}}, {true, true, true, false, false}},
        {"descending", {{0, 40}, {0, 30}, {0, 20}, {0, 30}, {0, 0}}, {true, true, true, false, true}},
        {"one", {{0, 0}}, {true}},
    };
    for (const Row& row : rows) {
        TMasterListBuilder builder;
        std::vector<TPlace> expected;
        for (size_t i = 0; i < row.places.size(); ++i) {
            auto entry = std::make_unique<TZipHeaderInfo>();
            entry->DiskStart = row.places[i].first;
            entry->LocalHeaderOffset = row.places[i].second;
            const bool taken = builder.Add(entry);
            EXPECT_EQ(taken, row.taken[i]) << row.what << " place " << i;
            // A refused entry stays with the caller.
            EXPECT_EQ(entry == nullptr, taken) << row.what << " place " << i;
            if (taken)
                expected.push_back(row.places[i]);
        }
        std::sort(expected.begin(), expected.end());
        TSortedZip master(dupError, true);
        builder.MoveInto(master);
        std::vector<TPlace> got;
        for (const TZipHeaderInfo* entry : master)
            got.emplace_back(entry->DiskStart, entry->LocalHeaderOffset);
        EXPECT_EQ(got, expected) << row.what;
        // The builder starts afresh: the places it held are free again.
        auto again = std::make_unique<TZipHeaderInfo>();
        again->DiskStart = row.places[0].first;
        again->LocalHeaderOffset = row.places[0].second;
        EXPECT_TRUE(builder.Add(again)) << row.what;
    }
}

// 50,000 entries arriving back to front (the worst case for insertion into a vector)
// and every view of them. Quadratic work would take minutes here.
TEST(VOZEvOvoViews, FiftyThousandEntriesStayFast)
{
    const int count = 50000;
    const auto start = std::chrono::steady_clock::now();
    TMasterListBuilder builder;
    for (int i = count - 1; i >= 0; --i) {
        auto e = std::make_unique<TZipHeaderInfo>();
        // Names are costly to set; a few distinct ones give long runs of ties.
        if (i % 100 == 0)
            e->SetFileName("file" + std::to_string(i % 7) + ".txt");
        e->LocalHeaderOffset = static_cast<uint32_t>(i) * 40;
        e->UncompressedSize = static_cast<uint32_t>(i % 1000);
        e->CompressedSize = static_cast<uint32_t>(i % 300);
        e->DosDateTime = 0x5A8B0000u + static_cast<uint32_t>(i % 5000);
        ASSERT_TRUE(builder.Add(e));
    }
    TSortedZip master(dupError, true);
    builder.MoveInto(master);
    ASSERT_EQ(master.Count(), count);
    EXPECT_EQ(master[0]->LocalHeaderOffset, 0u);
    for (int mode = ByName; mode < ByNone; ++mode)
        EXPECT_EQ(BuildSortedView(master, static_cast<TZipSortMode>(mode))->Count(), count);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Generous: a sanitizer build is many times slower than a release build. Inserting
    // these at the front of a vector one by one would move 10^9 pointers.
    EXPECT_LT(seconds, 20.0);
}

}  // namespace
