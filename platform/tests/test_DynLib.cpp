/*
 * Tests loading a shared library by absolute path, looking up its exports, moving and closing a
 * handle, and finding the file of the module that holds an address. The C math library is used
 * because the test is linked with it.
 */
#include "platform/DynLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace platform;

namespace {

// The absolute path of the C math library this test is linked with.
std::string MathLibraryPath() {
    // The address of cos leads ModuleFileOf to the math library's file, so no library path has to
    // be hard-coded.
    double (*cosine)(double) = std::cos;
    return ModuleFileOf(reinterpret_cast<void*>(cosine)).string();
}

TEST(DynLib, LoadsByAbsolutePathAndFindsExports) {
    const std::string path = MathLibraryPath();
    ASSERT_FALSE(path.empty());
    ASSERT_EQ(path.front(), '/');
    DynLib lib;
    ASSERT_TRUE(lib.Open(path)) << lib.Error();
    auto cosine = lib.Function<double (*)(double)>("cos");
    ASSERT_NE(cosine, nullptr) << lib.Error();
    EXPECT_EQ(cosine(0.0), 1.0);
    EXPECT_EQ(lib.Symbol("no_such_export_here"), nullptr);
    EXPECT_NE(lib.Error().find("no_such_export_here"), std::string::npos);

    // Moving hands over the open handle, so the source reports closed; after Close, lookups fail.
    DynLib moved = std::move(lib);
    EXPECT_FALSE(lib.IsOpen());
    EXPECT_TRUE(moved.IsOpen());
    moved.Close();
    EXPECT_EQ(moved.Symbol("cos"), nullptr);
}

TEST(DynLib, RefusesRelativeNamesAndReportsMissingFiles) {
    DynLib lib;
    // A bare name is refused and the error text mentions that an absolute path is needed.
    EXPECT_FALSE(lib.Open("libm.so.6"));  // would be searched for, not named
    EXPECT_NE(lib.Error().find("absolute"), std::string::npos);
    EXPECT_FALSE(lib.Open("/nonexistent/Flankora.so"));
    EXPECT_NE(lib.Error().find("Flankora.so"), std::string::npos);
    EXPECT_FALSE(lib.IsOpen());
}

TEST(DynLib, ModuleFileOfNamesTheModuleHoldingAnAddress) {
    EXPECT_NE(MathLibraryPath().find("libm"), std::string::npos);
    static int inThisProgram = 0;
    // An address inside the test executable resolves to that executable; a null address gives an
    // empty path.
    EXPECT_EQ(ModuleFileOf(&inThisProgram).filename(), "platform_DynLib");
    EXPECT_TRUE(ModuleFileOf(nullptr).empty());
}

}  // namespace
