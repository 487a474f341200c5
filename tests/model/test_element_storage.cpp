// Where components live: taken on one thread and released on another they stay intact until
// released; once they are all released their memory is kept for the next components, marked free
// to the system, and never more of it than the storage's limit, however often a large project is
// filled and cleared.
#include "model/Depth_element.h"
#include "model/Depth_project.h"
#include "model/Element_storage.h"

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

// A size in kB from a /proc file of the process ("VmSize:  1234 kB"), in bytes; -1 if missing.
long Kilobytes_Field(const char *file, const std::string &field)
{
    std::ifstream status(file);
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(field.size())) * 1024;
    return -1;
}

// Bytes of address space the process has mapped: it shrinks as soon as memory is given back,
// whether it was touched or not.
long Mapped_Bytes()
{
    return Kilobytes_Field("/proc/self/status", "VmSize:");
}

// Bytes the process holds that the system may take back without writing them anywhere.
long Lazily_Freed_Bytes()
{
    return Kilobytes_Field("/proc/self/smaps_rollup", "LazyFree:");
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

constexpr long Slack = 8L << 20;

long Bytes_Of(long components)
{
    return components * static_cast<long>(sizeof(Depth_Element));
}

TEST(Model_Element_Storage, Memory_Of_A_Cleared_Project_Is_Reused_And_Free_To_The_System)
{
    constexpr int Large = 50000; // about 30 MB, less than the storage keeps
    static_assert(Large * sizeof(Depth_Element) + Slack < element_storage::Kept_Limit);
    Depth_Project project;
    long first_filled = 0;
    for (int round = 0; round < 5; ++round) {
        for (int i = 0; i < Large; ++i)
            project.Add_Element()->Design_Depth = i;
        const long filled = Mapped_Bytes();
        if (round == 0)
            first_filled = filled;
        EXPECT_LT(filled - first_filled, Slack) << "filled again, round " << round;
        project.Clear_Elements();
        EXPECT_LE(Mapped_Bytes(), filled) << round;
        EXPECT_GT(Lazily_Freed_Bytes(), Bytes_Of(Large) - Slack) << round;
    }
}

TEST(Model_Element_Storage, No_More_Than_The_Limit_Is_Kept_When_A_Larger_Project_Is_Cleared)
{
    constexpr int Huge = 150000; // about 90 MB, more than the storage keeps
    static_assert(Huge * sizeof(Depth_Element) > element_storage::Kept_Limit + Slack);
    Depth_Project project;
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < Huge; ++i)
            project.Add_Element()->Design_Depth = i;
        const long filled = Mapped_Bytes();
        project.Clear_Elements();
        EXPECT_GT(filled - Mapped_Bytes(), Bytes_Of(Huge) - static_cast<long>(element_storage::Kept_Limit) - Slack)
            << round;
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
