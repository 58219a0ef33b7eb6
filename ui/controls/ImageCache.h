// The process-wide cache of pictures: each picture is read from its file the
// first time its name is asked for and kept until the cache is destroyed at
// exit. The replay buttons take their picture strips from it.
//
// The cache is shared by the user-interface thread and the replay side, so
// every use of its map takes the cache's lock. Pictures are QImage (safe to
// create and read off the GUI thread); a returned pointer stays valid until
// Destroy.
#pragma once

#include <QImage>

#include <map>
#include <memory>
#include <mutex>
#include <string>

class CImageCache {
public:
    // The one instance, created on first use.
    static CImageCache& Instance();
    // Deletes the instance with every cached picture; the next Instance call
    // creates a new, empty one.
    static void Destroy();

    // The folder prefix that picture names are taken relative to (the working
    // folder, ending in a separator).
    void SetPrefix(std::string prefix);
    std::string Prefix() const;

    // The picture cached under `name` (for example "ZorvikRes\ReplayBtn\Start.png";
    // names are compared case-sensitively), loaded from prefix + name on first
    // use. A picture that fails to load is kept as an empty image and not
    // retried.
    const QImage* GetBitmap(const std::string& name);

    CImageCache(const CImageCache&) = delete;
    CImageCache& operator=(const CImageCache&) = delete;

private:
    CImageCache() = default;

    mutable std::mutex m_lock;
    std::string m_prefix;
    std::map<std::string, std::unique_ptr<QImage>> m_images;
};

// Installs the image cache's start-up step (prefix = working folder) and exit
// step (destroy the cache) in the application's lifecycle hooks.
void InstallImageCacheHooks();
