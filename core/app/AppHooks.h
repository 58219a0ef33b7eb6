// Steps of start-up, shutdown and exit that belong to parts of the program
// other than the application object (image cache, the main frame's
// amplitude-curve column). Each owner installs its function on the
// user-interface thread before start-up runs; an empty one is skipped, so the
// step sits in its place in the sequence before its code exists.
#pragma once

#include <functional>

struct AppLifecycleHooks {
    // ---- start-up ----
    // Sets the image cache's path prefix to the working folder (creating the
    // cache).
    std::function<void()> setImageCachePrefix;

    // ---- shutdown ----
    // The amplitude-curve column's visibility, saved as [OtMaxView]
    // OtMaxState. Without it the value read at start-up is saved back.
    std::function<bool()> curveColumnShown;

    // ---- exit ----
    // Destroys the image cache with every cached image.
    std::function<void()> destroyImageCache;
};

extern AppLifecycleHooks g_appHooks;
