// Where components live: taken on one thread and released on another they stay intact until
// released, and their memory goes back to the system once they are all released, however often
// a large project is filled and cleared.
#include "Depth_element.h"
#include "Depth_project.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Components = std::vector<std::unique_ptr<Depth_Element>>;

// Enough components for several of the storage's blocks.
constexpr int Many = 10000;

void Mark(Depth_Element &element, int i)
{
    element.Design_Depth = i;
    element.Points_Num = i % (Max_Points + 1);
    element.Depths[Max_Points - 1] = -i;
    element.Name = "component " + std::to_string(i) + " with a name too long to be kept inline";
}

bool Marked(const Depth_Element &element, int i)
{
    return element.Design_Depth == i && element.Points_Num == i % (Max_Points + 1) &&
           element.Depths[Max_Points - 1] == -i &&
           element.Name.str() == "component " + std::to_string(i) + " with a name too long to be kept inline";
}

// Bytes of address space the process has mapped ("VmSize:  1234 kB"): it shrinks as soon as
// memory is given back, whether it was touched or not.
long Mapped_Bytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stol(line.substr(7)) * 1024;
    return -1;
}

TEST(Model_Element_Storage, Components_Stay_Intact_Across_Threads_Until_Each_Is_Released)
{
    Components components;
    std::thread maker([&] {
        for (int i = 0; i < Many; ++i) {
            components.push_back(std::make_unique<Depth_Element>());
            Mark(*components.back(), i);
        }
    });
    maker.join(); // the thread that took them has ended

    for (int i = 0; i < Many; ++i)
        ASSERT_TRUE(Marked(*components[i], i)) << i;
    for (int i = 0; i < Many; i += 2)
        components[i].reset();
    std::thread releaser([&] {
        for (int i = 1; i < Many; i += 2) {
            ASSERT_TRUE(Marked(*components[i], i)) << i;
            components[i].reset();
        }
    });
    releaser.join();
}

TEST(Model_Element_Storage, Components_Taken_On_Several_Threads_At_Once_Never_Overlap)
{
    constexpr int Threads = 4;
    std::vector<Components> made(Threads);
    std::vector<std::thread> makers;
    for (int t = 0; t < Threads; ++t)
        makers.emplace_back([&made, t] {
            for (int i = 0; i < Many; ++i) {
                made[t].push_back(std::make_unique<Depth_Element>());
                Mark(*made[t].back(), t * Many + i);
            }
        });
    for (std::thread &maker : makers)
        maker.join();
    for (int t = 0; t < Threads; ++t)
        for (int i = 0; i < Many; ++i)
            ASSERT_TRUE(Marked(*made[t][i], t * Many + i)) << t << " " << i;
}

TEST(Model_Element_Storage, Memory_Goes_Back_Whenever_A_Large_Project_Is_Cleared)
{
    constexpr int Large = 50000; // about 30 MB
    constexpr long Slack = 8L << 20;
    Depth_Project project;
    const long before = Mapped_Bytes();
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < Large; ++i)
            project.Add_Element()->Design_Depth = i;
        EXPECT_GT(Mapped_Bytes() - before, static_cast<long>(Large * sizeof(Depth_Element)) - Slack) << round;
        project.Clear_Elements();
        EXPECT_LT(Mapped_Bytes() - before, Slack) << round;
    }
}

// A type derived from a component, larger than one, is no component to the storage.
struct Annotated_Element : Depth_Element {
    char Note[256] = {};
};

TEST(Model_Element_Storage, A_Larger_Derived_Type_Gets_Room_Of_Its_Size)
{
    Components neighbours;
    neighbours.push_back(std::make_unique<Depth_Element>());
    auto annotated = std::make_unique<Annotated_Element>();
    neighbours.push_back(std::make_unique<Depth_Element>());
    for (int i = 0; i < 2; ++i)
        Mark(*neighbours[i], i);
    std::fill(std::begin(annotated->Note), std::end(annotated->Note), 'x');
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Marked(*neighbours[i], i)) << i;
    std::unique_ptr<Depth_Element> as_component = std::move(annotated);
    as_component.reset(); // released through the component's type, with the derived type's size
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(Marked(*neighbours[i], i)) << i;
}

} // namespace
