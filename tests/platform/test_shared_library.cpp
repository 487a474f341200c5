// A library opened while the program runs: its functions are found by name and called; a
// library that is not there, or a name it does not have, gives nothing to call.
#include "platform/Shared_library.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Platform_Shared_Library, FunctionsOfALoadedLibraryAreFoundAndCalled)
{
    const Shared_Library c("libc.so.6");
    decltype(&std::strlen) length = nullptr;
    ASSERT_TRUE(c.Find("strlen", length));
    EXPECT_EQ(length("构件"), 6u);
    decltype(&std::strlen) missing = &std::strlen;
    EXPECT_FALSE(c.Find("no_such_function_0815", missing));
    EXPECT_EQ(missing, nullptr);
}

TEST(Platform_Shared_Library, ALibraryThatIsNotThereHasNoFunctions)
{
    const Shared_Library absent("libno-such-library-0815.so.1");
    decltype(&std::strlen) length = &std::strlen;
    EXPECT_FALSE(absent.Find("strlen", length));
    EXPECT_EQ(length, nullptr);
}

} // namespace
