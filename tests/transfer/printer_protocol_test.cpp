// The printer protocol's frames, and the emulator's answers to what a well-behaved library never
// sends: names outside its storage, sizes above its capacity, broken frames, a client that goes
// away in the middle of a file.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/byte_order.h"
#include "platform/descriptor.h"
#include "tests/transfer/printer_sim_fixture.h"
#include "transfer/protocol/frame_channel.h"
#include "transfer/protocol/printer_protocol.h"
#include "transfer/sim/printer_emulator.h"

namespace lumo::test {
namespace {

using namespace lumo::printer;

// Builds a request from positional parts, so a test names just the fields its request uses; fields
// left out stay zero or empty.
Request MakeRequest(RequestCode code, uint32_t value = 0, std::string text = {},
                    std::vector<uint8_t> data = {}) {
  Request r;
  r.code = code;
  r.value = value;
  r.text = std::move(text);
  r.data = std::move(data);
  // A query also says how many bytes of answer it wants. 16 is one more than the 15-byte answer
  // that FreeSpaceFromReply reads as no space in the test further down.
  if (code == RequestCode::kQuery) r.reply_size = 16;
  return r;
}

// Encodes, decodes and compares whole structs. A field that encoder and decoder treat differently
// shows up as an inequality, provided a sample here sets it to something other than its default.
TEST(PrinterProtocol, RequestsAndRepliesSurviveTheWire) {
  const Request requests[] = {
      MakeRequest(RequestCode::kOpen, 0, "Studio KX"),
      MakeRequest(RequestCode::kClose),
      MakeRequest(RequestCode::kCommand, kCommandClearStorage),
      MakeRequest(RequestCode::kQuery, kQueryFreeSpace),
      MakeRequest(RequestCode::kMode, 4),
      MakeRequest(RequestCode::kList),
      MakeRequest(RequestCode::kFetch, 0, "01.w4a"),
      MakeRequest(RequestCode::kWrite, 1, "02.w4b", {0, 1, 2, 255}),
  };
  for (const Request& request : requests) {
    SCOPED_TRACE(int(request.code));
    auto decoded = DecodeRequest(EncodeRequest(request));
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, request);
  }
  Reply list;
  list.code = RequestCode::kList;
  list.files = {{"01.w4a", 10}, {"02.w4b", 4000000}};
  Reply fetch;
  fetch.code = RequestCode::kFetch;
  fetch.data = {7, 8, 9};
  Reply refused;
  refused.code = RequestCode::kWrite;
  refused.status = ReplyStatus::kNoSpace;
  refused.message = "full";
  for (const Reply& reply : {list, fetch, refused}) {
    SCOPED_TRACE(int(reply.code));
    // The decoder is told which request the reply belongs to, because a reply whose code differs
    // is an error.
    auto decoded = DecodeReply(EncodeReply(reply), reply.code);
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, reply);
  }
}

TEST(PrinterProtocol, BrokenBodiesAreRefusedCleanly) {
  std::vector<uint8_t> write = EncodeRequest(MakeRequest(RequestCode::kWrite, 1, "01.w4a", {1, 2}));
  std::vector<uint8_t> huge_file = write;
  // Overwrites the file's length field in place. The offset skips version and code (2), the value
  // (4), the text length (2) and the six characters of 01.w4a, so the length starts at byte 14.
  // Two bytes of contents still follow, so the expected "at most" means that the limit is checked
  // before the contents are looked for.
  WriteLE32(huge_file.data() + 2 + 4 + 2 + 6, kMaxFileBytes + 1);
  // A text length of 0xffff with no text behind it. The expected answer is again the limit, not a
  // frame that ends early.
  std::vector<uint8_t> long_text = {kProtocolVersion, uint8_t(RequestCode::kFetch), 0xff, 0xff};
  std::vector<uint8_t> trailing = EncodeRequest(MakeRequest(RequestCode::kList));
  trailing.push_back(0);
  // Each case pairs a body with a piece of the error text, so a body refused for another reason
  // fails too. The "other version" text spells out a number and has to follow a change of
  // kProtocolVersion.
  struct Case {
    const char* label;
    std::vector<uint8_t> body;
    const char* says;
  } cases[] = {
      {"empty", {}, "frame ends"},
      {"other version", {kProtocolVersion + 1, 6}, "version 3"},
      {"unknown request", {kProtocolVersion, 99}, "unknown request"},
      {"truncated file", std::vector<uint8_t>(write.begin(), write.end() - 1), "file contents"},
      {"file above the limit", huge_file, "at most"},
      {"text above the limit", long_text, "at most"},
      {"trailing bytes", trailing, "unexpected bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto decoded = DecodeRequest(c.body);
    ASSERT_FALSE(decoded.ok());
    EXPECT_NE(decoded.error().find(c.says), std::string::npos) << decoded.error();
  }
  // A reply starts with version, flagged code and status, three bytes in all. Growing the vector
  // to 7 makes room for the four-byte number written at offset 3.
  std::vector<uint8_t> many = {kProtocolVersion, kReplyFlag | uint8_t(RequestCode::kList), 0};
  many.resize(7);
  WriteLE32(many.data() + 3, kMaxListedFiles + 1);
  EXPECT_FALSE(DecodeReply(many, RequestCode::kList).ok());
  EXPECT_FALSE(DecodeReply(EncodeReply(Reply{}), RequestCode::kList).ok()) << "wrong reply code";
  // The length in front of a body is judged from its four bytes alone. Zero is refused as well as
  // one above the maximum, since a body holds at least a version and a code.
  for (uint32_t length : {0u, kMaxFrameBody + 1}) {
    uint8_t header[4];
    WriteLE32(header, length);
    EXPECT_FALSE(FrameBodyLength(header).ok()) << length;
  }
}

TEST(PrinterProtocol, NamesOutsideTheStorageAreRefused) {
  // The last name is built with an explicit length of 8, because the plain constructor would stop
  // at the zero byte and test "nul" instead.
  const std::string bad[] = {
      "",         "..",      ".",         "../x.w4a",           "a/b.w4a",
      "a\\b.w4a", ".hidden", "tab\t.w4a", std::string(65, 'a'), std::string("nul\0.w4a", 8)};
  // NameProblem returns the complaint as text, and an empty text means the name may be used. Dots
  // inside a name are fine, as in "x..y"; a leading dot is not.
  for (const std::string& name : bad) EXPECT_FALSE(NameProblem(name).empty()) << name;
  for (const char* good : {"01.w4a", "a b.w4c", "x..y"}) EXPECT_EQ(NameProblem(good), "") << good;
}

// The answer may understate the free space by less than 512 * 255 = 130560 bytes but may never
// overstate it, or a client would send a file that does not fit. For 65535 * 512 + 700 = 33554620
// bytes, the value read back must lie between 33424061 and 33554620.
TEST(PrinterProtocol, FreeSpaceReplyRoundsDownToWhatItsFieldsSay) {
  for (uint64_t bytes : {uint64_t(0), uint64_t(511), uint64_t(512), uint64_t(8) << 20,
                         uint64_t(65535) * 512 + 700, uint64_t(1) << 32}) {
    SCOPED_TRACE(bytes);
    const uint64_t said = FreeSpaceFromReply(FreeSpaceReply(bytes));
    EXPECT_LE(said, bytes);
    // Written as a sum because the values are unsigned: bytes - 512 * 255 would wrap around for
    // the small sizes in the list.
    EXPECT_GT(said + 512 * 255, bytes);
  }
  EXPECT_EQ(FreeSpaceFromReply(std::vector<uint8_t>(15, 0xff)), 0u) << "short reply";
}

// A rule is a step name with an optional count, which is 1 when left out. Zero is accepted for
// drop but refused for write, and a colon with nothing after it is an error.
TEST(PrinterEmulatorRules, FailRulesParse) {
  EXPECT_EQ(ParseFailRule("write")->n, 1);
  EXPECT_EQ(ParseFailRule("fetch:3")->n, 3);
  EXPECT_EQ(ParseFailRule("drop:0")->step, FailStep::kDrop);
  for (const char* bad : {"", "jump", "write:", "write:0", "write:x", "drop:-1"})
    EXPECT_FALSE(ParseFailRule(bad)) << bad;
}

// Talks to the emulator process directly, as a misbehaving client would.
class EmulatorTest : public PrinterSimTest {
 protected:
  // Connects and opens the printer, which the emulator demands before it serves other requests.
  // Checks use EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
  // function that returns one; a failed connection is recorded and gives back an empty channel.
  FrameChannel Open() {
    auto channel = FrameChannel::Connect(socket_path(), 2000);
    EXPECT_TRUE(channel.ok()) << channel.error();
    if (!channel) return {};
    EXPECT_EQ(Ask(*channel, MakeRequest(RequestCode::kOpen, 0, kSimPrinter)).status,
              ReplyStatus::kOk);
    return std::move(*channel);
  }
  // One full exchange: send, receive, decode against the code of the request. A failure at any
  // step is recorded here, so callers can go straight to the fields of the returned reply.
  static Reply Ask(FrameChannel& channel, const Request& request) {
    EXPECT_TRUE(channel.Send(EncodeRequest(request), DeadlineIn(2000)).ok());
    auto body = channel.Receive(DeadlineIn(2000));
    EXPECT_TRUE(body.ok()) << body.error();
    if (!body) return {};
    auto reply = DecodeReply(*body, request.code);
    EXPECT_TRUE(reply.ok()) << reply.error();
    return reply ? *reply : Reply{};
  }
};

TEST_F(EmulatorTest, RefusesNamesOutsideItsStorageAndWritesBeyondItsCapacity) {
  StartPrinter({"--capacity", "1000"});
  FrameChannel channel = Open();
  // The order matters, since each accepted write changes the room left. 1001 bytes never fit into
  // 1000; fits.w4a then fills the storage, so a single byte more is refused; writing fits.w4a
  // again with 900 passes because its old 1000 bytes are not counted.
  struct Case {
    std::string name;
    size_t size;
    ReplyStatus status;
  } cases[] = {
      {"../escape.w4a", 10, ReplyStatus::kRefused},
      {"sub/x.w4a", 10, ReplyStatus::kRefused},
      {"", 10, ReplyStatus::kRefused},
      {std::string(80, 'n'), 10, ReplyStatus::kRefused},
      {"ctl\x01.w4a", 10, ReplyStatus::kRefused},
      {"big.w4a", 1001, ReplyStatus::kNoSpace},
      {"fits.w4a", 1000, ReplyStatus::kOk},
      {"more.w4a", 1, ReplyStatus::kNoSpace},
      {"fits.w4a", 900, ReplyStatus::kOk},  // replacing frees the old file's room
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reply reply = Ask(
        channel, MakeRequest(RequestCode::kWrite, 1, c.name, std::vector<uint8_t>(c.size, 0x5a)));
    EXPECT_EQ(reply.status, c.status) << reply.message;
  }
  // This path leads to a file that exists, the emulator's own socket beside the storage folder, so
  // the refusal is about the name and not about a missing file.
  EXPECT_EQ(Ask(channel, MakeRequest(RequestCode::kFetch, 0, "../printer.sock")).status,
            ReplyStatus::kRefused);
  // Both requests are well formed but carry a value the emulator does not serve, which is kRefused
  // and not kBadRequest.
  EXPECT_EQ(Ask(channel, MakeRequest(RequestCode::kMode, 3)).status, ReplyStatus::kRefused);
  EXPECT_EQ(Ask(channel, MakeRequest(RequestCode::kCommand, 0x1234)).status, ReplyStatus::kRefused);
  auto stored = Storage();
  // Checked first, because operator[] on the map below would add an empty entry for a missing
  // name.
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored["fits.w4a"].size(), 900u);
  // Where "../escape.w4a" would have landed: the scratch folder is the parent of the storage
  // folder.
  EXPECT_FALSE(std::filesystem::exists(scratch_.File("escape.w4a")));
}

TEST_F(EmulatorTest, AnswersBrokenFramesAndOtherVersionsWithErrors) {
  StartPrinter();
  // Connects without Open(), which would already send the open request.
  auto channel = FrameChannel::Connect(socket_path(), 2000);
  ASSERT_TRUE(channel.ok());
  // Before open, nothing but open is served.
  EXPECT_EQ(Ask(*channel, MakeRequest(RequestCode::kList)).status, ReplyStatus::kNotOpen);
  // The body is written by hand because EncodeRequest has no parameter for another version. Send
  // still puts the length in front.
  ASSERT_TRUE(
      channel->Send({kProtocolVersion + 1, uint8_t(RequestCode::kOpen)}, DeadlineIn(2000)).ok());
  auto body = channel->Receive(DeadlineIn(2000));
  ASSERT_TRUE(body.ok());
  ASSERT_GE(body->size(), 3u);
  // Byte 2 is the status, after version and code. It is read directly, so the check does not
  // depend on DecodeReply accepting the rest of the body.
  EXPECT_EQ((*body)[2], uint8_t(ReplyStatus::kUnsupportedVersion));
  ASSERT_TRUE(
      channel->Send({kProtocolVersion, uint8_t(RequestCode::kFetch), 9}, DeadlineIn(2000)).ok());
  // The request had one byte where a two-byte text length belongs. The printer has still not been
  // opened, so kBadRequest instead of kNotOpen shows that a body is decoded before the open state
  // is looked at. It also shows that the connection outlives the earlier error.
  body = channel->Receive(DeadlineIn(2000));
  ASSERT_TRUE(body.ok());
  EXPECT_EQ((*body)[2], uint8_t(ReplyStatus::kBadRequest));
}

TEST_F(EmulatorTest, AClientThatVanishesMidFileLeavesNothingHalfStored) {
  Store("01.w4a", Samples().a);
  StartPrinter();
  const auto before = Storage();
  // Half a write frame by hand, then gone.
  Descriptor fd(::socket(AF_UNIX, SOCK_STREAM, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The address was zeroed and the copy stops one byte short of the field, so the path stays
  // terminated.
  std::strncpy(address.sun_path, socket_path().c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  std::vector<uint8_t> open_frame = Framed(EncodeRequest(MakeRequest(RequestCode::kOpen, 0, "x")));
  std::vector<uint8_t> write_frame = Framed(
      EncodeRequest(MakeRequest(RequestCode::kWrite, 1, "02.w4a", std::vector<uint8_t>(50000, 1))));
  ASSERT_EQ(::send(fd.get(), open_frame.data(), open_frame.size(), 0), ssize_t(open_frame.size()));
  // The frame's length announces more than 50000 bytes, but about half of them arrive before the
  // close. The emulator has to wait for the rest and then drop what it has.
  ASSERT_EQ(::send(fd.get(), write_frame.data(), write_frame.size() / 2, 0),
            ssize_t(write_frame.size() / 2));
  fd.Close();
  // The next client is served, and the storage is as it was.
  FrameChannel next = Open();
  Reply listing = Ask(next, MakeRequest(RequestCode::kList));
  ASSERT_EQ(listing.files.size(), 1u);
  EXPECT_EQ(listing.files[0].name, "01.w4a");
  EXPECT_EQ(Storage(), before);
}

}  // namespace
}  // namespace lumo::test

namespace lumo::test {
namespace {

using namespace lumo::printer;

// The limit is applied when a request is decoded: the same encoder call is used on both sides of
// the boundary, and 256 passes while 257 does not.
TEST(PrinterProtocol, AQueryForMoreThan256BytesIsABadRequest) {
  for (uint32_t wanted : {256u, 257u}) {
    Request query = MakeRequest(RequestCode::kQuery, kQueryFreeSpace);
    query.reply_size = wanted;
    EXPECT_EQ(DecodeRequest(EncodeRequest(query)).ok(), wanted <= kMaxQueryReply) << wanted;
  }
}

// The set protocol in order: list to learn the generation, begin with that generation, write the
// files, commit. The files are put straight into the folder first, 910 bytes of 1000, so the new
// set fits only if the templates it replaces are not counted.
TEST_F(EmulatorTest, AStagedSetReplacesTheTemplatesInOneStepAndCountsWhatWillStay) {
  ASSERT_TRUE(WriteFileBytes(storage_path() + "/01.w4a", std::vector<uint8_t>(600, 1)));
  // The upper-case ending still makes this a template, so the commit removes it; notes.txt is none
  // and has to survive.
  ASSERT_TRUE(WriteFileBytes(storage_path() + "/09.W4D", std::vector<uint8_t>(10, 2)));
  ASSERT_TRUE(WriteFileBytes(storage_path() + "/notes.txt", std::vector<uint8_t>(300, 3)));
  StartPrinter({"--capacity", "1000"});
  FrameChannel channel = Open();
  // The generation stands for the state of the storage the client has seen. Begin refuses any
  // other number with kChanged, so a set is not built on a listing that is out of date.
  const uint32_t generation = Ask(channel, MakeRequest(RequestCode::kList)).generation;
  EXPECT_EQ(Ask(channel, MakeRequest(RequestCode::kCommit, generation)).status,
            ReplyStatus::kNoSet);
  EXPECT_EQ(Ask(channel, MakeRequest(RequestCode::kCommand, kCommandClearStorage)).status,
            ReplyStatus::kRefused);
  EXPECT_EQ(Ask(channel, MakeRequest(RequestCode::kBeginSet, generation + 1)).status,
            ReplyStatus::kChanged);
  const auto before = Storage();
  EXPECT_EQ(Ask(channel, MakeRequest(RequestCode::kBeginSet, generation)).status, ReplyStatus::kOk);
  // The room is counted as what stays plus what is staged: 300 + 650 = 950 fits, another 100 makes
  // 1050 and is refused, and 40 instead gives 990. The refused writes do not spoil the set, as the
  // commit below still succeeds.
  struct Case {
    std::string name;
    size_t size;
    ReplyStatus status;
  } writes[] = {
      {"01.w4a", 650, ReplyStatus::kOk},       // the old 01.w4a and 09.W4D go: 300 + 650
      {"02.w4a", 100, ReplyStatus::kNoSpace},  // 1050
      {"03.w4b", 40, ReplyStatus::kOk},
      {"../x.w4a", 1, ReplyStatus::kRefused},
  };
  for (const Case& c : writes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        Ask(channel, MakeRequest(RequestCode::kWrite, 1, c.name, std::vector<uint8_t>(c.size, 9)))
            .status,
        c.status);
  }
  EXPECT_EQ(Storage(), before) << "nothing changes before the commit";
  Reply committed = Ask(channel, MakeRequest(RequestCode::kCommit, generation));
  EXPECT_EQ(committed.status, ReplyStatus::kOk) << committed.message;
  EXPECT_NE(committed.generation, generation);
  auto stored = Storage();
  EXPECT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored["01.w4a"], std::vector<uint8_t>(650, 9));
  EXPECT_EQ(stored["03.w4b"], std::vector<uint8_t>(40, 9));
  EXPECT_EQ(stored["notes.txt"], std::vector<uint8_t>(300, 3));
  // The number returned by the commit is the one a later list reports, so a client can go on
  // without listing again.
  EXPECT_EQ(Ask(channel, MakeRequest(RequestCode::kList)).generation, committed.generation);
  // Looks at the folder itself because Storage() passes over dot names, and staging leftovers
  // would be hidden there.
  for (const auto& entry : std::filesystem::directory_iterator(storage_path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name[0] != '.' || name == ".generation") << name << " left behind";
  }
}

// What a kill leaves: a journal renamed into place is finished at the next start; a journal not
// yet in place, a staged set and a temporary are dropped.
TEST_F(EmulatorTest, AnInterruptedCommitEndsInTheOldOrTheNewSetWhenTheEmulatorStarts) {
  struct Case {
    const char* label;
    const char* journal;  // the file name the journal has on disk
    bool first_moved;     // the kill came after the first move
    bool new_set;
  } cases[] = {
      {"journal written, not in place", ".journal-new", false, false},
      {"journal in place", ".journal", false, true},
      {"part of the moves done", ".journal", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // The emulator must not run while its folder is rebuilt. On the first pass there is none, and
    // the call returns at once.
    StopPrinter();
    // Clears dot entries too, or the .generation file of the case before would be counted among
    // the leftovers below.
    for (const auto& entry : std::filesystem::directory_iterator(storage_path()))
      std::filesystem::remove_all(entry.path());
    const std::string s = storage_path();
    ASSERT_TRUE(WriteFileBytes(s + "/01.w4a", std::vector<uint8_t>{1}));
    ASSERT_TRUE(WriteFileBytes(s + "/02.w4a", std::vector<uint8_t>{2}));
    ASSERT_TRUE(WriteFileBytes(s + "/notes", std::vector<uint8_t>{3}));
    std::filesystem::create_directories(s + "/.staged-1-1");
    ASSERT_TRUE(WriteFileBytes(s + "/.staged-1-1/01.w4a", std::vector<uint8_t>{4}));
    ASSERT_TRUE(WriteFileBytes(s + "/.staged-1-1/03.w4b", std::vector<uint8_t>{5}));
    ASSERT_TRUE(WriteFileBytes(s + "/.incoming-1-0", std::vector<uint8_t>{6}));
    // The journal turns the old set into the new one: 02.w4a goes, and 01.w4a and 03.w4b move in
    // from the staged folder. The file called notes is not mentioned and so stays in both
    // outcomes.
    const std::string journal =
        "lumo-printer-journal 1\ngeneration 7\nstaged .staged-1-1\nremove 02.w4a\nmove "
        "01.w4a\nmove 03.w4b\nend\n";
    ASSERT_TRUE(
        WriteFileBytes(s + "/" + c.journal, std::vector<uint8_t>(journal.begin(), journal.end())));
    // Does the first move by hand. Its source is then gone while the journal still lists it, so
    // finishing the journal must cope with a move already made.
    if (c.first_moved) std::filesystem::rename(s + "/.staged-1-1/01.w4a", s + "/01.w4a");
    // Returns once the socket accepts connections, and the folder is compared right after.
    // Recovery therefore has to be complete before the emulator listens.
    StartPrinter();
    using Files = std::map<std::string, std::vector<uint8_t>>;
    const Files old_set = {{"01.w4a", {1}}, {"02.w4a", {2}}, {"notes", {3}}};
    const Files new_set = {{"01.w4a", {4}}, {"03.w4b", {5}}, {"notes", {3}}};
    EXPECT_EQ(Storage(), c.new_set ? new_set : old_set);
    std::vector<std::string> own;
    for (const auto& entry : std::filesystem::directory_iterator(s)) {
      if (entry.path().filename().string()[0] == '.') own.push_back(entry.path().filename());
    }
    // With the new set, .generation alone may remain. With the old set there is no dot entry at
    // all: the unfinished journal, the staged folder and the .incoming file are gone.
    EXPECT_EQ(own,
              c.new_set ? std::vector<std::string>{".generation"} : std::vector<std::string>{});
    FrameChannel channel = Open();
    if (c.new_set) {
      // The number comes from the journal's "generation 7" line, so a finished commit keeps the
      // generation it was given before the kill.
      EXPECT_EQ(Ask(channel, MakeRequest(RequestCode::kList)).generation, 7u);
    }
  }
}

// The body has version and code but no text length. The error reply still carries the fetch code,
// which is why DecodeReply accepts it for kFetch.
TEST_F(EmulatorTest, ATwoByteRequestIsABadRequestOfItsCode) {
  StartPrinter();
  FrameChannel channel = Open();
  ASSERT_TRUE(
      channel.Send({kProtocolVersion, uint8_t(RequestCode::kFetch)}, DeadlineIn(2000)).ok());
  auto body = channel.Receive(DeadlineIn(2000));
  ASSERT_TRUE(body.ok());
  auto reply = DecodeReply(*body, RequestCode::kFetch);
  ASSERT_TRUE(reply.ok()) << reply.error();
  EXPECT_EQ(reply->status, ReplyStatus::kBadRequest);
}

// An idle client and one that stops in the middle of a request are let go, so the next is served.
TEST_F(EmulatorTest, LetsIdleAndStalledClientsGo) {
  StartPrinter({"--idle-timeout", "200", "--call-timeout", "200"});
  FrameChannel idle = Open();
  // Waits far longer than the 200 given to the emulator. A failed receive could also be this
  // deadline running out, so peer_closed() tells the two apart.
  auto gone = idle.Receive(DeadlineIn(3000));
  EXPECT_FALSE(gone.ok());
  EXPECT_TRUE(idle.peer_closed()) << gone.error();

  auto stalled = FrameChannel::Connect(socket_path(), 2000);
  ASSERT_TRUE(stalled.ok());
  const std::vector<uint8_t> frame = Framed(EncodeRequest(MakeRequest(RequestCode::kList)));
  // Three of the four length bytes, so the emulator cannot even know how long the request will be.
  std::vector<uint8_t> half(frame.begin(), frame.begin() + 3);
  Descriptor raw(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path().c_str(), sizeof address.sun_path - 1);
  stalled->Close();
  ASSERT_EQ(::connect(raw.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::send(raw.get(), half.data(), half.size(), 0), 3);
  char byte = 0;
  // Blocks until the other side acts. A result of 0 is the end of the stream, so the emulator
  // closes without sending an answer first.
  EXPECT_EQ(::recv(raw.get(), &byte, 1, 0), 0) << "the emulator closes a stalled request";
  FrameChannel next = Open();
  EXPECT_EQ(Ask(next, MakeRequest(RequestCode::kList)).status, ReplyStatus::kOk);
}

}  // namespace
}  // namespace lumo::test
