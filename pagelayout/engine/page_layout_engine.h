#pragma once
// The page-layout engine bound as "QKPgLo3.dll" (libQKPgLo3.so beside the executable): it writes
// one page into a new layout file and reads a layout file's page back. Its table of operations has
// the engine's own numbering; the five the bridge calls are listed with their positions.

#include <array>
#include <cstdint>

#include "pagelayout/page_records.h"
#include "platform/library.h"

namespace lumo {

inline constexpr const char* kPageLayoutEngineLibrary = "QKPgLo3.dll";

// The arguments the bridge passes where the engine takes more than it uses.
inline constexpr int32_t kEngineVersion = 3;    // last argument of 23, 38 and 49
inline constexpr int32_t kLayoutFileKind = 11;  // second argument of 56
inline constexpr int32_t kCreatePageFlags = 1;  // fourth argument of 23
inline constexpr int32_t kCreatePageDpi = 160;  // fifth argument of 23
inline constexpr uint32_t kLayoutBufferSize = 800;
using EngineZeros10 = std::array<uint32_t, 10>;
using EngineZeros9 = std::array<uint32_t, 9>;

class PageLayoutEngine : public LibraryObject {
 public:
  // Operation 3: the folder the engine may keep working files in (need not exist).
  virtual void SetWorkFolder(const char* folder, const uint32_t* zero, int32_t one) = 0;
  // Operation 23: writes the page into the file that operation 56 created; nonzero when the
  // complete file is in place. Without a created file nothing is written.
  virtual int32_t CreatePage(int32_t zero, const PageModeData* page, int32_t version, int32_t flags,
                             int32_t dpi) = 0;
  // Operation 38: reads the page of a layout file into a zero-filled record, allocating its
  // content, pictures (template and mask 24-bit) and groups; nonzero on success. On failure the
  // record is left zero-filled.
  virtual int32_t OpenLayoutFile(const char* path, PageModeData* page, int32_t version) = 0;
  // Operation 49: frees what operation 38 allocated and zero-fills the record; nonzero on success.
  virtual int32_t ReleasePageModeData(PageModeData* page, int32_t version) = 0;
  // Operation 56: prepares a new layout file at `path`; the file there is replaced only when
  // CreatePage completes. The buffers receive the engine's notes (a text, zero-terminated).
  virtual int32_t CreateLayoutFile(const char* path, int32_t kind, EngineZeros10 options,
                                   char* notes, EngineZeros9 reserved, char* notes2) = 0;
  // Not in the engine's table: why the last failing operation failed, for logs and the
  // command-line tool. Empty after a success.
  virtual const char* LastError() const = 0;
};

}  // namespace lumo
