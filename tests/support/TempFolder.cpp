/*
 * Gives each test a folder of its own and passes paths in and out as UTF-8 strings. The
 * constructor makes the folder and the destructor removes it, so paths obtained from it are good
 * only while the object lives. WriteFile and ReadFile move whole files and throw on failure.
 */
#include "TempFolder.h"

#include <atomic>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

fs::path FromUtf8(const std::string& text) {
    // Going through char8_t makes the path read the text as UTF-8 and not in the platform's narrow
    // encoding.
    return fs::path(std::u8string(text.begin(), text.end()));
}

std::string ToUtf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

} // namespace

TempFolder::TempFolder() {
    // Shared by all objects, so two folders made at the same clock reading still get different
    // names.
    static std::atomic<unsigned> serial{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            fs::temp_directory_path() /
            ("korvex-test-" + std::to_string(stamp) + "-" + std::to_string(serial++));
        // Returns false when the name is already taken, and the next attempt uses a new serial;
        // other errors throw.
        if (fs::create_directory(candidate)) {
            m_path = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    // A test may have taken permissions away from the folder, which would stop its removal. Errors
    // are dropped because a destructor must not throw.
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_path, ignored);
}

std::string TempFolder::operator/(const std::string& name) const {
    return ToUtf8(m_path / FromUtf8(name));
}

std::set<std::string> TempFolder::Names() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_path)) {
        names.insert(ToUtf8(entry.path().filename()));
    }
    return names;
}

void WriteFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(FromUtf8(path), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(FromUtf8(path), std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
