// The main of every test executable: each runs in a home of its own.

#include <gtest/gtest.h>

#include "tests/support/OwnHome.h"

int main(int argc, char** argv)
{
    own_home::Enter();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
