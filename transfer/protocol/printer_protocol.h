#pragma once
// The wire protocol between the printer device library and the printer (our emulator): frames
// with a length prefix, a version byte and a request or reply code. The layout is in PROTOCOL.md
// beside this file. Both sides decode outside bytes here, so every length is bounded.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace lumo::printer {

inline constexpr uint8_t kProtocolVersion = 2;
// The largest file the printer takes in one write; no template comes near this.
inline constexpr uint32_t kMaxFileBytes = uint32_t(64) << 20;
// A frame body holds at most one file and a few fields.
inline constexpr uint32_t kMaxFrameBody = kMaxFileBytes + 4096;
inline constexpr uint32_t kFrameHeaderBytes = 4;
// Names on the printer are short ("01.w4a"); anything longer is refused.
inline constexpr size_t kMaxNameBytes = 64;
// The printer name and error texts fit the program's 260-byte text buffers.
inline constexpr size_t kMaxTextBytes = 259;
inline constexpr uint32_t kMaxListedFiles = 4096;
inline constexpr uint32_t kMaxQueryReply = 256;

enum class RequestCode : uint8_t {
  kOpen = 1,
  kClose = 2,
  kCommand = 3,
  kQuery = 4,
  kMode = 5,
  kList = 6,
  kFetch = 7,
  kWrite = 8,
  kBeginSet = 9,  // the writes that follow are staged, beside the printer's set
  kCommit = 10,   // the staged files replace the printer's templates in one step
};
inline constexpr uint8_t kReplyFlag = 0x80;

enum class ReplyStatus : uint8_t {
  kOk = 0,
  kRefused = 1,     // the printer will not do it (bad name, unknown mode or command)
  kBadRequest = 2,  // the request could not be decoded
  kUnsupportedVersion = 3,
  kNoSpace = 4,
  kNotFound = 5,
  kStorageFailed = 6,  // the printer's own storage failed
  kNotOpen = 7,        // a request before open
  kInjectedFailure = 8,
  kChanged = 9,  // the printer's set is not the one the client read
  kNoSet = 10,   // a commit without a begun set
};

// The device commands and queries the program sends.
inline constexpr uint32_t kCommandClearStorage = 0x8506;
inline constexpr uint32_t kCommandEndSession = 0x8507;
inline constexpr uint32_t kQueryFreeSpace = 0x8505;
inline constexpr uint32_t kFreeSpaceReplyBytes = 16;
inline constexpr uint32_t kModeTransfer = 4;
// A begin or commit with this generation takes whatever set the printer holds.
inline constexpr uint32_t kAnyGeneration = 0xFFFFFFFF;

struct Request {
  RequestCode code = RequestCode::kOpen;
  std::string text;           // open: the printer name; fetch, write: the file name
  uint32_t value = 0;         // command, query and mode code; write: the flag; begin, commit:
                              // the generation the client read
  uint32_t reply_size = 0;    // query: the reply bytes wanted
  std::vector<uint8_t> data;  // write: the file
  bool operator==(const Request&) const = default;
};

struct ListedFile {
  std::string name;
  uint32_t size = 0;
  bool operator==(const ListedFile&) const = default;
};

struct Reply {
  RequestCode code = RequestCode::kOpen;
  ReplyStatus status = ReplyStatus::kOk;
  std::string message;            // when status is not kOk
  std::vector<uint8_t> data;      // query: the reply; fetch: the file
  std::vector<ListedFile> files;  // list
  uint32_t generation = 0;        // list: the set's generation; commit: the new one
  bool operator==(const Reply&) const = default;
};

// Bodies without the length prefix.
std::vector<uint8_t> EncodeRequest(const Request& request);
std::vector<uint8_t> EncodeReply(const Reply& reply);
// The printer answers a failure with kUnsupportedVersion when the first byte is not our version,
// with kBadRequest otherwise.
Result<Request> DecodeRequest(std::span<const uint8_t> body);
bool HasOurVersion(std::span<const uint8_t> body);
// The reply must answer `expected`.
Result<Reply> DecodeReply(std::span<const uint8_t> body, RequestCode expected);

// The four-byte length prefix, then the body.
std::vector<uint8_t> Framed(const std::vector<uint8_t>& body);
// The body length a frame header announces; a failure when it is 0 or above kMaxFrameBody.
Result<uint32_t> FrameBodyLength(std::span<const uint8_t, kFrameHeaderBytes> header);

// A file name the printer stores and the library writes into its folder: 1 to kMaxNameBytes
// bytes, no separator, no control character, not starting with a dot ("." and ".." included).
// Empty when acceptable, else what is wrong.
std::string NameProblem(std::string_view name);

// The names a send replaces on the printer: at least 5 bytes ending in w4a, w4b, w4c or w4d, in
// any case. Any other stored file is left alone.
bool IsTemplateKindName(std::string_view name);

// A text from the other side made safe to show: control characters (C0, DEL, C1) become '?' and
// bytes that are not UTF-8 become U+FFFD.
std::string CleanText(std::string_view text);

// The free space in the 16-byte reply of query 0x8505: the 16-bit value at bytes 6-7 (low byte
// first) x the byte at 8 x 512.
uint64_t FreeSpaceFromReply(std::span<const uint8_t> reply);
// The reply for `free_bytes`, rounded down to what the fields can say.
std::vector<uint8_t> FreeSpaceReply(uint64_t free_bytes);

const char* StatusText(ReplyStatus status);

}  // namespace lumo::printer
