/*
 * Tests the image cache: one entry per exact name, kept after the file is gone, misses stored as
 * empty pictures, Destroy starting over without a prefix, parallel lookups sharing entries, and
 * the lifecycle hooks that set the prefix and destroy the cache. Each test starts from a fresh
 * cache whose prefix is a temporary folder.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/app/AppHooks.h"
#include "core/config/SystemConfig.h"
#include "ui/controls/ImageCache.h"
#include "ui/controls/tests/ControlsTestSupport.h"

namespace {

using namespace controls_test;

class ImageCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = ui_test::MakeTempFolder("tamsen_imagecache");
        ASSERT_FALSE(m_dir.empty());
        CImageCache::Destroy();
        CImageCache::Instance().SetPrefix(m_dir.string() + "/");
    }
    void TearDown() override {
        CImageCache::Destroy();
        // The hooks are reset because one test installs them into the global g_appHooks.
        g_appHooks = AppLifecycleHooks{};
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
};

TEST_F(ImageCacheTest, LoadsEachNameOnceAndKeepsItAfterTheFileGoes) {
    WriteStrip(m_dir / "ZorvikRes/ReplayBtn/Start.png", {Qt::red}, 4, 2);
    const QImage* first = CImageCache::Instance().GetBitmap("ZorvikRes\\ReplayBtn\\Start.png");
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(QSize(4, 2), first->size());
    fs::remove(m_dir / "ZorvikRes/ReplayBtn/Start.png");
    const QImage* again = CImageCache::Instance().GetBitmap("ZorvikRes\\ReplayBtn\\Start.png");
    // The second lookup returns the same picture although the file was deleted, so the name was
    // not loaded again.
    EXPECT_EQ(first, again);
    EXPECT_EQ(QColor(Qt::red), again->pixelColor(0, 0));
}

// a.png and A.png must be two entries with their own pixels.
TEST_F(ImageCacheTest, NamesDifferingInCaseAreTwoEntries) {
    WriteStrip(m_dir / "a.png", {Qt::red}, 1, 1);
    WriteStrip(m_dir / "A.png", {Qt::blue}, 1, 1);
    const QImage* lower = CImageCache::Instance().GetBitmap("a.png");
    const QImage* upper = CImageCache::Instance().GetBitmap("A.png");
    ASSERT_NE(lower, upper);
    EXPECT_EQ(QColor(Qt::red), lower->pixelColor(0, 0));
    EXPECT_EQ(QColor(Qt::blue), upper->pixelColor(0, 0));
}

TEST_F(ImageCacheTest, MissingPictureIsAnEmptyEntryThatIsNotRetried) {
    const QImage* missing = CImageCache::Instance().GetBitmap("ZorvikRes\\ReplayBtn\\Gone.png");
    ASSERT_NE(nullptr, missing);
    EXPECT_TRUE(missing->isNull());
    WriteStrip(m_dir / "ZorvikRes/ReplayBtn/Gone.png", {Qt::red}, 1, 1);
    // Writing the file after a failed lookup does not help; the empty entry is kept.
    EXPECT_TRUE(CImageCache::Instance().GetBitmap("ZorvikRes\\ReplayBtn\\Gone.png")->isNull());
}

TEST_F(ImageCacheTest, DestroyEmptiesTheCache) {
    WriteStrip(m_dir / "p.png", {Qt::red}, 1, 1);
    EXPECT_FALSE(CImageCache::Instance().GetBitmap("p.png")->isNull());
    CImageCache::Destroy();
    // A new instance: no prefix, nothing cached, so the name is looked up again.
    EXPECT_EQ("", CImageCache::Instance().Prefix());
    EXPECT_TRUE(CImageCache::Instance().GetBitmap("p.png")->isNull());
}

// Four threads look up the same four names 50 times each; every thread must see the same pointer
// sequence, and each name must keep one pointer from round to round.
TEST_F(ImageCacheTest, ThreadsAskingTogetherShareOneEntryPerName) {
    const std::vector<std::string> names = {"s0.png", "s1.png", "s2.png", "s3.png"};
    for (const auto& name : names) WriteStrip(m_dir / name, {Qt::green}, 2, 2);
    std::vector<std::vector<const QImage*>> seen(4);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round)
                for (const auto& name : names) seen[t].push_back(CImageCache::Instance().GetBitmap(name));
        });
    for (auto& thread : threads) thread.join();
    for (int t = 1; t < 4; ++t) EXPECT_EQ(seen[0], seen[t]);
    // Entry i of the first round is compared with entry i of the second round.
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(seen[0][i], seen[0][i + names.size()]);
}

TEST_F(ImageCacheTest, LifecycleHooksSetTheWorkingFolderAndDestroy) {
    InstallImageCacheHooks();
    g_appFolder = m_dir.string() + "/work/";
    ASSERT_TRUE(g_appHooks.setImageCachePrefix);
    // The prefix hook copies g_appFolder into the cache's prefix.
    g_appHooks.setImageCachePrefix();
    EXPECT_EQ(g_appFolder, CImageCache::Instance().Prefix());
    CImageCache::Instance().GetBitmap("x.png");
    // After the destroy hook a new instance starts with an empty prefix.
    g_appHooks.destroyImageCache();
    EXPECT_EQ("", CImageCache::Instance().Prefix());
    // g_appFolder is global, so it is cleared for later tests.
    g_appFolder.clear();
}

}  // namespace
