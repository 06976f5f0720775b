#pragma once
// The printer device component bound as "ZovAR3.dll" (our libZovAR3.so): its object, the
// operations the transfer uses, and the list record it hands out. Everything that crosses the
// library boundary is a plain C record or a plain argument.
//
// The list record keeps the offsets the transfer reads (entry count at 264, first entry at 272,
// next entry at 536); the two pointer fields are as wide as a pointer of this platform, which the
// 4-byte fields of the 32-bit original could not hold. 272 and 536 are 8-aligned, so no offset
// moves.

#include <cstddef>
#include <cstdint>

#include "platform/library.h"

namespace lumo {

inline constexpr const char* kPrinterDeviceLibrary = "ZovAR3.dll";
inline constexpr int32_t kCommitOutcomeUnknown = 2;

extern "C" {

struct ZovListEntry {
  char name[260];    // the file's name on the printer, zero-terminated
  uint32_t size;     // its size in bytes as listed
  char folder[260];  // where FetchFile puts it
  uint8_t reserved[12];
  ZovListEntry* next;  // offset 536; null after the last entry
};

struct ZovList {
  char folder[260];  // the folder given to ListFiles
  uint32_t reserved;
  uint32_t count;       // offset 264
  ZovListEntry* first;  // offset 272
};

}  // extern "C"

static_assert(offsetof(ZovListEntry, next) == 536);
static_assert(offsetof(ZovList, count) == 264);
static_assert(offsetof(ZovList, first) == 272);

// The operations in the order of the object's table; the comment gives each one's position.
// Results: 0 is success unless said otherwise.
class PrinterDeviceObject : public LibraryObject {
 public:
  // 3: opens the printer of that name (found in the settings' printers list).
  virtual int32_t Open(const char* printer_name) = 0;
  // 4
  virtual void Close() = 0;
  // 5: 0x8506 begins replacing the printer's templates, 0x8507 ends the storage session; the
  // end after the writes commits the new set in one step. kCommitOutcomeUnknown when the
  // connection broke during the commit, so the printer holds the old set or the new one.
  virtual int32_t Command(uint32_t code) = 0;
  // 8: fills `reply` with up to `reply_size` bytes of the printer's answer to the query.
  virtual int32_t Query(uint32_t code, uint8_t* reply, uint32_t reply_size) = 0;
  // 13
  virtual int32_t SetMode(int32_t mode) = 0;
  // 14: the printer's files; FetchFile puts them into `folder`. *list stays null on failure.
  virtual int32_t ListFiles(const char* folder, ZovList** list) = 0;
  // 15
  virtual void FreeList(ZovList* list) = 0;
  // 16: copies one listed file into the list's folder, whole or not at all.
  virtual int32_t FetchFile(ZovListEntry* entry, int32_t reserved1, int32_t reserved2) = 0;
  // 21: waits `milliseconds` (at most ten seconds).
  virtual void Pause(int32_t milliseconds, int32_t reserved) = 0;
  // 26: stores `size` bytes on the printer under the name (`name_length` bytes); flag 1.
  virtual int32_t WriteFile(int32_t flag, const char* name, int32_t name_length,
                            const uint8_t* contents, int32_t size) = 0;
  // Why the last failed operation failed, for the command line and the log; never null.
  virtual const char* LastError() const = 0;
};

}  // namespace lumo
