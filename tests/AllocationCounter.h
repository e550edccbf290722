#pragma once

#include <cstddef>

/** Counts heap allocations made by the current thread between construction and destruction, so a
    test can show that an audio-thread call allocates nothing:

        testutil::AllocationCounter counter;
        effect.processStereo (l, r, n);
        EXPECT_EQ (counter.count(), 0u);
*/
namespace testutil
{

class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();

    std::size_t count() const;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t start;
    bool wasCounting;
};

} // namespace testutil
