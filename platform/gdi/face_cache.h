// Private to gdi/: a small file that remembers what the start-up face look-ups resolved to, so
// that a later start opens the same face files with FreeType directly and leaves fontconfig's
// start (reading its whole configuration) until something needs it.
//
// The file holds the look-ups (a request as a key, the face file, its index, family and pitch,
// and the file's size and mtime) and the size and mtime of everything fontconfig read: its
// configuration files and folders and its font folders. It is trusted only while every one of
// those is unchanged; anything missing, changed or unreadable and the caller asks fontconfig.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace plat::gdi {

// What stat shows of a path: absent, or its size and modification time.
struct PathStamp {
    std::string path;
    bool exists = false;
    int64_t size = 0;
    int64_t mtimeNs = 0;
    bool operator==(const PathStamp&) const = default;
};
PathStamp StampOf(const std::string& path);

// One remembered look-up. `found` false remembers that fontconfig found nothing.
struct CachedFace {
    bool found = false;
    std::string file;
    int index = 0;
    std::string family;
    bool fixed = false;
    bool operator==(const CachedFace&) const = default;
};

class FaceLookupCache {
public:
    // `context`: what else the look-ups depend on, such as the locale.
    explicit FaceLookupCache(std::string context) : context_(std::move(context)) {}
    // Reads `path`; the entries are kept only when its context matches and every recorded path
    // is unchanged. Returns whether the file was valid.
    bool Load(const std::string& path);
    // The remembered answer for `key`, or null.
    const CachedFace* Find(const std::string& key) const;
    // Remembers an answer. `inputs` are the paths fontconfig read; when they differ from the ones
    // the loaded entries were made under, those entries are dropped first.
    void Add(const std::string& key, const CachedFace& face, const std::vector<std::string>& inputs);
    // Writes the file through a temporary file renamed over it; false (and no harm) when the
    // folder cannot be made or written.
    bool Save(const std::string& path) const;

    bool HasInputs() const { return !inputs_.empty(); }
    size_t size() const { return faces_.size(); }

    // Keys and values must fit the file's line format; others are not remembered.
    static bool Storable(const std::string& text);

private:
    struct Entry {
        CachedFace face;
        PathStamp stamp;  // of face.file
    };
    std::string context_;
    std::vector<PathStamp> inputs_;
    std::map<std::string, Entry> faces_;
};

// The cache file: $XDG_CACHE_HOME/vork/faces, or ~/.cache/vork/faces; empty when neither is set.
std::string FaceCachePath();

}  // namespace plat::gdi
