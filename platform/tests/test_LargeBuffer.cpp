// Large zero-filled buffers: small and huge-page sizes, reallocation and release.

#include "platform/LargeBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(LargeBuffer, ZeroFilledWritableAndReplacedByEachAllocate) {
    for (size_t size : {size_t{1}, size_t{64}, size_t{4097}, size_t{2} << 20, (size_t{33} << 20) + 5}) {
        SCOPED_TRACE(size);
        platform::LargeBuffer buffer;
        ASSERT_TRUE(buffer.Allocate(size));
        ASSERT_NE(buffer.Data(), nullptr);
        EXPECT_EQ(buffer.Size(), size);
        EXPECT_EQ(buffer.Data()[0], 0);
        EXPECT_EQ(buffer.Data()[size / 2], 0);
        EXPECT_EQ(buffer.Data()[size - 1], 0);
        std::memset(buffer.Data(), 0xEE, size);
        // A new allocation is zero again, whatever the old one held.
        ASSERT_TRUE(buffer.Allocate(size));
        EXPECT_EQ(buffer.Data()[size - 1], 0);
    }
}

TEST(LargeBuffer, ZeroSizeAndFreeHoldNothing) {
    platform::LargeBuffer buffer;
    EXPECT_TRUE(buffer.Allocate(0));
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Size(), 0u);
    ASSERT_TRUE(buffer.Allocate(100));
    buffer.Free();
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.Size(), 0u);
}

}  // namespace
