// The remembered face look-ups: a line-per-record text file, checked against stat of every
// path it depends on before any of it is used.
#include "platform/gdi/face_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace plat::gdi {

namespace {

constexpr const char* kHeader = "vork faces 1";
// Bounds on what is read back, so that a damaged or foreign file cannot cost much.
constexpr size_t kMaxFileBytes = 1 << 20;
constexpr size_t kMaxFaces = 64;
constexpr size_t kMaxInputs = 4096;

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

bool Number(const std::string& text, int64_t* value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    *value = v;
    return true;
}

bool Flag(const std::string& text, bool* value) {
    if (text != "0" && text != "1") return false;
    *value = text == "1";
    return true;
}

// A stamp written as: exists, size, mtime (three fields from `at`).
bool ReadStamp(const std::vector<std::string>& f, size_t at, const std::string& path, PathStamp* stamp) {
    stamp->path = path;
    return Flag(f[at], &stamp->exists) && Number(f[at + 1], &stamp->size) && Number(f[at + 2], &stamp->mtimeNs);
}

void WriteStamp(std::ostream& out, const PathStamp& s) {
    out << (s.exists ? 1 : 0) << '\t' << s.size << '\t' << s.mtimeNs;
}

}  // namespace

PathStamp StampOf(const std::string& path) {
    PathStamp s;
    s.path = path;
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.size = static_cast<int64_t>(st.st_size);
    s.mtimeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

bool FaceLookupCache::Storable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

bool FaceLookupCache::Load(const std::string& path) {
    const std::string& context = context_;
    inputs_.clear();
    faces_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::string text;
    text.resize(kMaxFileBytes + 1);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > kMaxFileBytes) return false;

    std::vector<PathStamp> inputs;
    std::map<std::string, Entry> faces;
    bool sawContext = false;
    std::istringstream lines(text);
    std::string line;
    if (!std::getline(lines, line) || line != kHeader) return false;
    while (std::getline(lines, line)) {
        auto f = Fields(line);
        if (f[0] == "context" && f.size() == 2) {
            if (f[1] != context) return false;
            sawContext = true;
        } else if (f[0] == "input" && f.size() == 5) {
            PathStamp s;
            if (inputs.size() >= kMaxInputs || !ReadStamp(f, 1, f[4], &s) || s.path.empty()) return false;
            inputs.push_back(s);
        } else if (f[0] == "face" && f.size() == 10) {
            Entry e;
            int64_t index = 0;
            if (faces.size() >= kMaxFaces || !Flag(f[1], &e.face.found) || !Number(f[2], &index) ||
                !Flag(f[3], &e.face.fixed) || !ReadStamp(f, 4, f[8], &e.stamp) || index < 0 || index > 0xFFFF)
                return false;
            e.face.index = static_cast<int>(index);
            e.face.file = f[8];
            e.face.family = f[9];
            if (e.face.found && e.face.file.empty()) return false;
            faces[f[7]] = e;
        } else {
            return false;
        }
    }
    if (!sawContext || inputs.empty()) return false;
    // Valid only while nothing it was made from has changed.
    for (const auto& s : inputs)
        if (!(StampOf(s.path) == s)) return false;
    for (const auto& [key, e] : faces)
        if (e.face.found && !(StampOf(e.face.file) == e.stamp)) return false;
    inputs_ = std::move(inputs);
    faces_ = std::move(faces);
    return true;
}

const CachedFace* FaceLookupCache::Find(const std::string& key) const {
    auto it = faces_.find(key);
    return it == faces_.end() ? nullptr : &it->second.face;
}

void FaceLookupCache::Add(const std::string& key, const CachedFace& face, const std::vector<std::string>& inputs) {
    if (!Storable(key) || !Storable(face.file) || !Storable(face.family) || inputs.empty()) return;
    std::vector<PathStamp> now;
    for (const auto& p : inputs)
        if (Storable(p) && !p.empty() && now.size() < kMaxInputs) now.push_back(StampOf(p));
    if (now != inputs_) {
        faces_.clear();
        inputs_ = std::move(now);
    }
    if (faces_.size() >= kMaxFaces && !faces_.count(key)) return;
    Entry e;
    e.face = face;
    if (face.found) {
        e.stamp = StampOf(face.file);
        if (!e.stamp.exists) return;
    }
    faces_[key] = e;
}

bool FaceLookupCache::Save(const std::string& path) const {
    if (path.empty() || inputs_.empty()) return false;
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    // The folder and its parents, private to the user.
    const std::string folder = path.substr(0, slash);
    for (size_t at = 1; at != std::string::npos;) {
        at = folder.find('/', at + 1);
        const std::string part = folder.substr(0, at);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    std::ostringstream out;
    out << kHeader << "\ncontext\t" << context_ << '\n';
    for (const auto& s : inputs_) {
        out << "input\t";
        WriteStamp(out, s);
        out << '\t' << s.path << '\n';
    }
    for (const auto& [key, e] : faces_) {
        out << "face\t" << (e.face.found ? 1 : 0) << '\t' << e.face.index << '\t' << (e.face.fixed ? 1 : 0) << '\t';
        WriteStamp(out, e.stamp);
        out << '\t' << key << '\t' << e.face.file << '\t' << e.face.family << '\n';
    }
    const std::string text = out.str();
    std::string temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    bool ok = true;
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    ok = close(fd) == 0 && ok;
    if (!ok || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

std::string FaceCachePath() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/') return std::string(cache) + "/vork/faces";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache/vork/faces";
    return {};
}

}  // namespace plat::gdi
