/*
 * Looks texts up in INI files that stay parsed in a cache keyed by path, under one mutex. Each
 * lookup checks the file's size and modification time first and parses it again when either
 * differs. Found text and English default alike are cut to the buffer size before they are
 * returned.
 */
#include "settings/localisation.h"

#include <sys/stat.h>

#include <cstring>
#include <map>
#include <mutex>
#include <optional>

#include "settings/ini_file.h"

namespace lumo {
namespace {

struct CachedFile {
  struct timespec mtime {};
  // No real file has size -1, so a new cache entry is loaded at its first lookup.
  off_t size = -1;
  std::optional<IniFile> file;
};

std::mutex g_mutex;
std::map<std::string, CachedFile> g_cache;
std::string g_localisation_file;

// The file parsed once and again only when it changes on disk.
std::optional<std::string> Find(const std::string& path, std::string_view section,
                                std::string_view key) {
  struct stat st;
  std::lock_guard lock(g_mutex);
  if (::stat(path.c_str(), &st) != 0) {
    // A file that vanishes loses its entry and is parsed afresh if it returns.
    g_cache.erase(path);
    return std::nullopt;
  }
  CachedFile& cached = g_cache[path];
  if (cached.size != st.st_size || cached.mtime.tv_sec != st.st_mtim.tv_sec ||
      cached.mtime.tv_nsec != st.st_mtim.tv_nsec) {
    // A failed load is remembered too, and not tried again until size or time changes.
    cached.file = IniFile::Load(path);
    cached.size = st.st_size;
    cached.mtime = st.st_mtim;
  }
  if (!cached.file) return std::nullopt;
  return cached.file->Value(section, key);
}

}  // namespace

std::string CutToTextBuffer(std::string text) {
  constexpr size_t kMax = kTextBufferSize - 1;
  if (text.size() <= kMax) return text;
  // With a two-byte character at 258 and 259, text[259] is a continuation byte, so the cut moves
  // to 258 and drops the character whole.
  size_t cut = kMax;
  // Step back over continuation bytes so a multi-byte character is not split.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  text.resize(cut);
  return text;
}

void LookupText(const char* localisation_file, const char* section, const char* english,
                char* output) {
  if (localisation_file == nullptr || section == nullptr || english == nullptr || output == nullptr)
    return;
  std::string key(english);  // copied first: output may be the same buffer
  std::optional<std::string> found = Find(localisation_file, section, key);
  std::string text = CutToTextBuffer(found ? *found : key);
  // At most 259 bytes plus the terminator, which fits the 260-byte buffer.
  std::memcpy(output, text.c_str(), text.size() + 1);
}

void SetLocalisationFile(std::string path) {
  std::lock_guard lock(g_mutex);
  g_localisation_file = std::move(path);
}

const std::string& LocalisationFile() {
  return g_localisation_file;
}

std::string LookupText(std::string_view section, std::string_view english) {
  std::string key(english);
  if (g_localisation_file.empty()) return CutToTextBuffer(key);
  std::optional<std::string> found = Find(g_localisation_file, std::string(section), key);
  return CutToTextBuffer(found ? *found : key);
}

}  // namespace lumo
