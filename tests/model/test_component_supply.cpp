#include "model/Component_supply.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t Block = Component_Supply::Block;

Depth_Element Fresh()
{
    Depth_Element fresh;
    fresh.Name = S_String("构件");
    fresh.Check_Date = S_String("2026-12-21");
    return fresh;
}

struct Supply_Case {
    std::size_t Count; // made ahead
    std::size_t Taken;
};

class Model_Component_Supply : public testing::TestWithParam<Supply_Case> {};

// Every component handed out is a new one of its own with the fresh component's texts, whether
// it was made ahead on a thread, by the loader catching up, or past the count.
TEST_P(Model_Component_Supply, Hands_Out_Distinct_Components_Like_The_Fresh_One)
{
    const Depth_Element fresh = Fresh();
    std::vector<std::unique_ptr<Depth_Element>> taken;
    {
        Component_Supply supply(fresh, GetParam().Count);
        for (std::size_t i = 0; i < GetParam().Taken; ++i)
            taken.push_back(supply.Next());
    } // what was made and not taken goes with the supply
    std::set<const Depth_Element *> distinct;
    for (const auto &component : taken) {
        ASSERT_NE(component, nullptr);
        EXPECT_EQ(component->Name.str(), fresh.Name.str());
        EXPECT_EQ(component->Check_Date.str(), fresh.Check_Date.str());
        EXPECT_EQ(component->Design_Depth, fresh.Design_Depth);
        distinct.insert(component.get());
    }
    EXPECT_EQ(distinct.size(), taken.size());
}

INSTANTIATE_TEST_SUITE_P(Counts, Model_Component_Supply,
                         testing::Values(Supply_Case{0, 0}, Supply_Case{0, 3}, Supply_Case{1, 1},
                                         Supply_Case{Block - 1, Block - 1}, Supply_Case{Block, Block + 2},
                                         Supply_Case{20 * Block + 7, 20 * Block + 7},
                                         Supply_Case{20 * Block + 7, 20 * Block + 10},
                                         // a load that fails early: the threads stop while ahead
                                         Supply_Case{40 * Block, 5}, Supply_Case{40 * Block, 3 * Block + 1}));

// Taking slowly lets the threads run as far ahead as they may, where they wait for the loader:
// every component must still come, none twice.
TEST(Model_Component_Supply_Lead, Components_Taken_Slowly_All_Come)
{
    const Depth_Element fresh = Fresh();
    const std::size_t count = 3 * Component_Supply::Lead * Block;
    Component_Supply supply(fresh, count);
    std::vector<std::unique_ptr<Depth_Element>> taken;
    for (std::size_t i = 0; i < count; ++i) {
        if (i % Block == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        taken.push_back(supply.Next());
        ASSERT_NE(taken.back(), nullptr);
    }
    std::set<const Depth_Element *> distinct;
    for (const auto &component : taken)
        distinct.insert(component.get());
    EXPECT_EQ(distinct.size(), count);
}

} // namespace
