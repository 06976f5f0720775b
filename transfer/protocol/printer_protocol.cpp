/*
 * Translates requests and replies to and from the byte bodies that travel in frames, and holds the
 * rules for names, texts and the free-space answer. A body starts with the protocol version and a
 * code, followed by the fields of that code in a fixed order, so each encoder and its decoder must
 * change together. Writer appends fields, while Reader takes them off the front and remembers its
 * first error, which lets the decoders read on and check once at the end. Numbers are
 * little-endian, and texts and blocks carry their length in front.
 */
#include "transfer/protocol/printer_protocol.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "platform/byte_order.h"

namespace lumo::printer {
namespace {

// Builds one body field by field. The constructor writes the version and the code, so these two
// bytes come first whatever follows.
class Writer {
 public:
  explicit Writer(uint8_t code) {
    const uint8_t head[2] = {kProtocolVersion, code};
    Append(head, 2);
  }
  void Byte(uint8_t v) { Append(&v, 1); }
  void U32(uint32_t v) {
    uint8_t b[4];
    WriteLE32(b, v);
    Append(b, 4);
  }
  // Texts longer than a field can say are cut; the encoder never sends what the decoder refuses.
  void Text(std::string_view text) {
    // The limit counts bytes, not characters. The length goes into 16 bits, so kMaxTextBytes must
    // fit there.
    text = text.substr(0, kMaxTextBytes);
    uint8_t b[2];
    WriteLE16(b, uint16_t(text.size()));
    Append(b, 2);
    Append(text.data(), text.size());
  }
  // The length comes first, in 32 bits, so the reader can judge it before copying anything.
  void Block(std::span<const uint8_t> data) {
    U32(uint32_t(data.size()));
    Append(data.data(), data.size());
  }
  // Moves the bytes out, so this has to be the last call on a writer.
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  // One copy for every field: GCC 12 at -O3 warns falsely of range inserts into a short vector.
  void Append(const void* data, size_t size) {
    // An empty span may have a null pointer, which memcpy must not be given even for 0 bytes.
    if (size == 0) return;
    const size_t at = bytes_.size();
    // Resizing may move the storage, so the target address is taken afterwards.
    bytes_.resize(at + size);
    std::memcpy(bytes_.data() + at, data, size);
  }

  std::vector<uint8_t> bytes_;
};

// Reads fields from a body; the first shortfall sticks and names the field.
class Reader {
 public:
  // The reader keeps a view and no copy, so the body must outlive it.
  explicit Reader(std::span<const uint8_t> body) : rest_(body) {}
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  size_t offset() const { return offset_; }

  uint8_t Byte(const char* field) {
    if (!Need(1, field)) return 0;
    uint8_t v = rest_[0];
    Skip(1);
    return v;
  }
  uint32_t U32(const char* field) {
    if (!Need(4, field)) return 0;
    uint32_t v = ReadLE32(rest_.data());
    Skip(4);
    return v;
  }
  std::string Text(const char* field, size_t limit) {
    if (!Need(2, field)) return {};
    const size_t length = ReadLE16(rest_.data());
    Skip(2);
    // The limit is tested before the bytes are looked for, so an oversized field is reported as
    // such and not as a frame that ends early.
    if (length > limit) {
      Fail(std::string(field) + " of " + std::to_string(length) + " bytes, at most " +
           std::to_string(limit) + " allowed");
      return {};
    }
    if (!Need(length, field)) return {};
    std::string text(reinterpret_cast<const char*>(rest_.data()), length);
    Skip(length);
    return text;
  }
  std::vector<uint8_t> Block(const char* field, uint32_t limit) {
    const uint32_t length = U32(field);
    // A failed length read gives 0, which would otherwise pass for an empty block.
    if (!ok()) return {};
    if (length > limit) {
      Fail(std::string(field) + " of " + std::to_string(length) + " bytes, at most " +
           std::to_string(limit) + " allowed");
      return {};
    }
    if (!Need(length, field)) return {};
    std::vector<uint8_t> data(rest_.begin(), rest_.begin() + length);
    Skip(length);
    return data;
  }
  void End() {
    // Leftover bytes mean that the two sides disagree on the layout, so the body is refused rather
    // than half understood.
    if (ok() && !rest_.empty())
      Fail(std::to_string(rest_.size()) + " unexpected bytes at the end of the frame");
  }
  void Fail(std::string what) {
    // Later errors are dropped, since they would merely follow from the first. The offset counts
    // from the start of the body: an overlong printer name in an open request is reported at byte
    // 4, after version, code and the two length bytes.
    if (ok()) error_ = std::move(what) + " (frame byte " + std::to_string(offset_) + ")";
  }

 private:
  // Once an error is set this returns false, so later reads give 0 or empty values and do not
  // move.
  bool Need(size_t n, const char* field) {
    if (!ok()) return false;
    if (rest_.size() < n) {
      Fail(std::string("frame ends inside the ") + field);
      return false;
    }
    return true;
  }
  void Skip(size_t n) {
    rest_ = rest_.subspan(n);
    offset_ += n;
  }

  std::span<const uint8_t> rest_;
  size_t offset_ = 0;
  std::string error_;
};

// Holds while the codes run without gaps from kOpen to kCommit. A code added beyond kCommit is
// refused until the upper bound moves.
bool KnownRequest(uint8_t code) {
  return code >= uint8_t(RequestCode::kOpen) && code <= uint8_t(RequestCode::kCommit);
}

}  // namespace

// The order of the fields here is the order in which DecodeRequest reads them. Value means a code,
// a generation or a write flag, depending on the request.
std::vector<uint8_t> EncodeRequest(const Request& request) {
  Writer w(uint8_t(request.code));
  switch (request.code) {
    case RequestCode::kOpen:
    case RequestCode::kFetch:
      w.Text(request.text);
      break;
    case RequestCode::kCommand:
    case RequestCode::kMode:
    case RequestCode::kBeginSet:
    case RequestCode::kCommit:
      w.U32(request.value);
      break;
    case RequestCode::kQuery:
      w.U32(request.value);
      w.U32(request.reply_size);
      break;
    case RequestCode::kWrite:
      w.U32(request.value);
      w.Text(request.text);
      w.Block(request.data);
      break;
    case RequestCode::kClose:
    case RequestCode::kList:
      break;
  }
  return w.Take();
}

// Looks at the first byte alone, so it also answers for bodies whose remainder this version could
// not decode.
bool HasOurVersion(std::span<const uint8_t> body) {
  return !body.empty() && body[0] == kProtocolVersion;
}

Result<Request> DecodeRequest(std::span<const uint8_t> body) {
  Reader r(body);
  const uint8_t version = r.Byte("version");
  // The version comes before everything else because another version may lay out the remaining
  // bytes differently.
  if (r.ok() && version != kProtocolVersion)
    return Result<Request>::Fail("protocol version " + std::to_string(version) + ", expected " +
                                 std::to_string(kProtocolVersion));
  const uint8_t code = r.Byte("request code");
  if (r.ok() && !KnownRequest(code))
    return Result<Request>::Fail("unknown request code " + std::to_string(code));
  Request request;
  // After a failed read the code is 0. Whatever the switch then does, the reader gives nothing
  // more and the check after End returns its error.
  request.code = RequestCode(code);
  switch (request.code) {
    case RequestCode::kOpen:
      request.text = r.Text("printer name", kMaxTextBytes);
      break;
    case RequestCode::kFetch:
      request.text = r.Text("file name", kMaxTextBytes);
      break;
    case RequestCode::kCommand:
    case RequestCode::kMode:
      request.value = r.U32("code");
      break;
    case RequestCode::kBeginSet:
    case RequestCode::kCommit:
      request.value = r.U32("generation");
      break;
    case RequestCode::kQuery:
      request.value = r.U32("query code");
      request.reply_size = r.U32("reply size");
      // This number is the size of the answer wanted, not of a field in this body. The limit is
      // the one DecodeReply sets for a query's data.
      if (r.ok() && request.reply_size > kMaxQueryReply)
        r.Fail("query reply of " + std::to_string(request.reply_size) + " bytes");
      break;
    case RequestCode::kWrite:
      request.value = r.U32("write flag");
      request.text = r.Text("file name", kMaxTextBytes);
      request.data = r.Block("file contents", kMaxFileBytes);
      break;
    case RequestCode::kClose:
    case RequestCode::kList:
      break;
  }
  r.End();
  if (!r.ok()) return Result<Request>::Fail(r.error());
  return request;
}

std::vector<uint8_t> EncodeReply(const Reply& reply) {
  // A reply repeats the request's code with the flag bit added, by which DecodeReply tells that it
  // belongs to the request.
  Writer w(uint8_t(kReplyFlag | uint8_t(reply.code)));
  w.Byte(uint8_t(reply.status));
  // A failure carries a text in place of the result fields, whatever the request was.
  if (reply.status != ReplyStatus::kOk) {
    w.Text(reply.message);
    return w.Take();
  }
  switch (reply.code) {
    case RequestCode::kQuery:
    case RequestCode::kFetch:
      w.Block(reply.data);
      break;
    case RequestCode::kCommit:
      w.U32(reply.generation);
      break;
    case RequestCode::kList:
      w.U32(reply.generation);
      // The count and the loop use the same cap; if they differed, the reader would expect more or
      // fewer entries than follow.
      w.U32(uint32_t(std::min<size_t>(reply.files.size(), kMaxListedFiles)));
      for (size_t i = 0; i < reply.files.size() && i < kMaxListedFiles; ++i) {
        w.Text(reply.files[i].name);
        w.U32(reply.files[i].size);
      }
      break;
    default:
      break;
  }
  return w.Take();
}

Result<Reply> DecodeReply(std::span<const uint8_t> body, RequestCode expected) {
  Reader r(body);
  const uint8_t version = r.Byte("version");
  if (r.ok() && version != kProtocolVersion)
    return Result<Reply>::Fail("the printer speaks protocol version " + std::to_string(version) +
                               ", this library " + std::to_string(kProtocolVersion));
  const uint8_t code = r.Byte("reply code");
  if (r.ok() && code != (kReplyFlag | uint8_t(expected)))
    return Result<Reply>::Fail("reply code " + std::to_string(code) + " to request " +
                               std::to_string(uint8_t(expected)));
  Reply reply;
  reply.code = expected;
  const uint8_t status = r.Byte("status");
  // kNoSet serves as the highest status, so a status numbered above it is refused here until this
  // bound moves.
  if (r.ok() && status > uint8_t(ReplyStatus::kNoSet))
    return Result<Reply>::Fail("unknown reply status " + std::to_string(status));
  reply.status = ReplyStatus(status);
  if (r.ok() && reply.status != ReplyStatus::kOk) {
    reply.message = r.Text("error text", kMaxTextBytes);
  } else if (r.ok()) {
    switch (expected) {
      case RequestCode::kQuery:
        reply.data = r.Block("query reply", kMaxQueryReply);
        break;
      case RequestCode::kFetch:
        reply.data = r.Block("file contents", kMaxFileBytes);
        break;
      case RequestCode::kCommit:
        reply.generation = r.U32("generation");
        break;
      case RequestCode::kList: {
        reply.generation = r.U32("generation");
        const uint32_t count = r.U32("file count");
        // Refused before the loop, so a made-up count cannot grow the list.
        if (r.ok() && count > kMaxListedFiles) {
          r.Fail("a list of " + std::to_string(count) + " files");
          break;
        }
        // The count is just a claim. If it says 100 and the body ends after 3 entries, the fourth
        // read fails, the loop stops and the error below discards the list.
        for (uint32_t i = 0; i < count && r.ok(); ++i) {
          ListedFile file;
          file.name = r.Text("listed name", kMaxTextBytes);
          file.size = r.U32("listed size");
          reply.files.push_back(std::move(file));
        }
        break;
      }
      default:
        break;
    }
  }
  r.End();
  if (!r.ok()) return Result<Reply>::Fail(r.error());
  return reply;
}

// The length in front covers the body without the header itself: a body of 5 bytes is preceded by
// the number 5.
std::vector<uint8_t> Framed(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> frame(kFrameHeaderBytes + body.size());
  WriteLE32(frame.data(), uint32_t(body.size()));
  std::copy(body.begin(), body.end(), frame.begin() + kFrameHeaderBytes);
  return frame;
}

Result<uint32_t> FrameBodyLength(std::span<const uint8_t, kFrameHeaderBytes> header) {
  const uint32_t length = ReadLE32(header.data());
  // A body has at least its version and code, so a length of 0 cannot come from the encoders here.
  if (length == 0) return Result<uint32_t>::Fail("an empty frame");
  if (length > kMaxFrameBody)
    return Result<uint32_t>::Fail("a frame of " + std::to_string(length) + " bytes, at most " +
                                  std::to_string(kMaxFrameBody) + " allowed");
  return length;
}

namespace {

// The length of the UTF-8 sequence at the start of `text` and its code point; 0 when the bytes
// there are not UTF-8 (overlong forms, surrogates and values above U+10FFFF included).
size_t Utf8Sequence(std::string_view text, uint32_t* code_point) {
  // The text must not be empty, as the lead byte is read at once; both callers loop only while
  // bytes remain.
  const auto byte = [&](size_t i) { return uint8_t(text[i]); };
  const uint8_t lead = byte(0);
  if (lead < 0x80) {
    *code_point = lead;
    return 1;
  }
  size_t length = 0;
  uint32_t value = 0, minimum = 0;
  // The lead byte's top bits give the length and its low bits the start of the value. The minimum
  // is the smallest code point that needs this length.
  if ((lead & 0xe0) == 0xc0) {
    length = 2, value = lead & 0x1f, minimum = 0x80;
  } else if ((lead & 0xf0) == 0xe0) {
    length = 3, value = lead & 0x0f, minimum = 0x800;
  } else if ((lead & 0xf8) == 0xf0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (text.size() < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xc0) != 0x80) return 0;
    // Each further byte adds six bits. For E2 82 AC the lead gives 2, then 2 * 64 + 2 = 130, then
    // 130 * 64 + 44 = 8364, which is U+20AC, the euro sign.
    value = (value << 6) | (byte(i) & 0x3f);
  }
  // The bytes C0 AF would give 0x2F, a slash, but that is below the two-byte minimum of 0x80, so a
  // separator cannot slip through in a longer spelling.
  if (value < minimum || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
  *code_point = value;
  return length;
}

// Covers DEL and the range 0x80 to 0x9F as well, which in UTF-8 arrive as two-byte sequences and
// so need the decoded value.
bool IsControl(uint32_t code_point) {
  return code_point < 0x20 || (code_point >= 0x7f && code_point <= 0x9f);
}

}  // namespace

// Returns the reason a name is refused, worded to follow other text, or an empty string when it is
// acceptable.
std::string NameProblem(std::string_view name) {
  if (name.empty()) return "an empty name";
  if (name.size() > kMaxNameBytes)
    return "a name of " + std::to_string(name.size()) + " bytes, at most " +
           std::to_string(kMaxNameBytes) + " allowed";
  // This also rules out "." and "..", which name folders.
  if (name.front() == '.') return "a name starting with a dot";
  for (size_t at = 0; at < name.size();) {
    uint32_t c = 0;
    const size_t length = Utf8Sequence(name.substr(at), &c);
    if (length == 0) return "a name that is not UTF-8";
    if (c == '/' || c == '\\') return "a name with a folder separator";
    if (IsControl(c)) return "a name with a control character";
    at += length;
  }
  return {};
}

std::string CleanText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    uint32_t c = 0;
    const size_t length = Utf8Sequence(text.substr(at), &c);
    if (length == 0) {
      // These three bytes are U+FFFD, the replacement character. Moving on by a single byte lets
      // the next valid sequence be found even right after a broken one.
      out += "\xEF\xBF\xBD";
      ++at;
      continue;
    }
    if (IsControl(c))
      out += '?';
    else
      out.append(text.substr(at, length));
    at += length;
  }
  return out;
}

bool IsTemplateKindName(std::string_view name) {
  // The length test comes first because the substr below needs at least three characters; "a.w4a"
  // is the shortest kind of name that passes.
  if (name.size() < 5) return false;
  const std::string_view tail = name.substr(name.size() - 3);
  const char kind = AsciiLower(tail[2]);
  return AsciiLower(tail[0]) == 'w' && tail[1] == '4' && kind >= 'a' && kind <= 'd';
}

// The free space is a 16-bit count at byte 6 times a unit at byte 8, in blocks of 512 bytes. A
// reply that is too short counts as no space. The product is made in 64 bits because its largest
// value, 65535 * 255 * 512 = 8556249600, does not fit in 32.
uint64_t FreeSpaceFromReply(std::span<const uint8_t> reply) {
  if (reply.size() < kFreeSpaceReplyBytes) return 0;
  return uint64_t(ReadLE16(reply.data() + 6)) * reply[8] * 512;
}

std::vector<uint8_t> FreeSpaceReply(uint64_t free_bytes) {
  std::vector<uint8_t> reply(kFreeSpaceReplyBytes, 0);
  const uint64_t blocks = free_bytes / 512;
  // The smallest unit with which the count fits in 16 bits, rounded up. For 104857600 bytes there
  // are 204800 blocks, giving unit 4 and value 51200, which reads back exactly.
  uint64_t unit = std::max<uint64_t>(1, (blocks + 65534) / 65535);
  unit = std::min<uint64_t>(unit, 255);
  // Dividing rounds down, so the reply never states more than is free: 204801 blocks also give
  // 51200 units of 4. Beyond the largest unit the value stays at 65535.
  const uint64_t value = std::min<uint64_t>(blocks / unit, 65535);
  WriteLE16(reply.data() + 6, uint16_t(value));
  reply[8] = uint8_t(unit);
  return reply;
}

const char* StatusText(ReplyStatus status) {
  // Without a default case the compiler can warn about a status that has no text; the return at
  // the end serves numbers outside the enum.
  switch (status) {
    case ReplyStatus::kOk:
      return "done";
    case ReplyStatus::kRefused:
      return "refused";
    case ReplyStatus::kBadRequest:
      return "bad request";
    case ReplyStatus::kUnsupportedVersion:
      return "unsupported protocol version";
    case ReplyStatus::kNoSpace:
      return "not enough space";
    case ReplyStatus::kNotFound:
      return "no such file";
    case ReplyStatus::kStorageFailed:
      return "storage failed";
    case ReplyStatus::kNotOpen:
      return "printer not open";
    case ReplyStatus::kInjectedFailure:
      return "injected failure";
    case ReplyStatus::kChanged:
      return "the printer's templates changed";
    case ReplyStatus::kNoSet:
      return "no send begun";
  }
  return "unknown";
}

}  // namespace lumo::printer
