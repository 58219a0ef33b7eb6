/*
 * A lazily created, process-wide cache that maps picture names to loaded images. Two locks guard
 * it: one for creating and deleting the instance, and the instance's own lock for the prefix and
 * the map. Each name is resolved against the prefix once, and the image is then kept.
 */
#include "ui/controls/ImageCache.h"

#include <QString>

#include <algorithm>

#include "core/app/AppHooks.h"
#include "core/config/SystemConfig.h"

namespace {

// Guards only creation and deletion of the instance; the instance's m_lock guards its contents.
std::mutex g_instanceLock;
std::unique_ptr<CImageCache> g_imageCache;

// Picture names use the backslash separator of the stored names; the file
// system takes "/".
std::string FilePathOf(const std::string& prefix, std::string name) {
    std::replace(name.begin(), name.end(), '\\', '/');
    return prefix + name;
}

}  // namespace

// The first caller creates the instance under the lock, so two threads cannot both create it.
CImageCache& CImageCache::Instance() {
    std::lock_guard<std::mutex> lock(g_instanceLock);
    if (!g_imageCache) g_imageCache.reset(new CImageCache());
    return *g_imageCache;
}

void CImageCache::Destroy() {
    std::lock_guard<std::mutex> lock(g_instanceLock);
    g_imageCache.reset();
}

void CImageCache::SetPrefix(std::string prefix) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_prefix = std::move(prefix);
}

std::string CImageCache::Prefix() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_prefix;
}

// The key is the name as given, before the separators are replaced. For prefix "/app/", the name
// "A\B.png" loads "/app/A/B.png". A failed load still stores an entry, so later calls return the
// same empty image. Map nodes do not move, so the returned pointer survives later insertions.
const QImage* CImageCache::GetBitmap(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_lock);
    auto found = m_images.find(name);
    if (found != m_images.end()) return found->second.get();
    auto image = std::make_unique<QImage>(QString::fromStdString(FilePathOf(m_prefix, name)));
    return m_images.emplace(name, std::move(image)).first->second.get();
}

void InstallImageCacheHooks() {
    // The prefix comes from g_appFolder when the start-up hook runs.
    g_appHooks.setImageCachePrefix = [] { CImageCache::Instance().SetPrefix(g_appFolder); };
    g_appHooks.destroyImageCache = [] { CImageCache::Destroy(); };
}
