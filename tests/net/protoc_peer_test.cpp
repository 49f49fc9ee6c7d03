// protoc as the peer of our codec: it decodes the bytes we write against the schema, and what it
// encodes from text we decode. Skipped when protoc is missing, except on CI (CI=true), where a
// missing protoc is a failure.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <google/protobuf/text_format.h>
#include <google/protobuf/util/message_differencer.h>

#include "engine/temp_dir.h"
#include "net/net_test_support.h"
#include "net/packet_utility.h"

namespace fw {
namespace {

using google::protobuf::util::MessageDifferencer;
using testing::Bytes;
using testing::Hex;

class ProtocPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(FW_PROTOC)) {
      const char* ci = std::getenv("CI");
      if (ci && std::string(ci) == "true") FAIL() << "protoc is missing at " << FW_PROTOC;
      GTEST_SKIP() << "protoc is missing at " << FW_PROTOC;
    }
    ASSERT_TRUE(dir.ok());
  }

  std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Runs protoc --decode or --encode of puff.Packet on the input bytes; false when protoc fails.
  bool Protoc(const std::string& mode, const std::string& input, std::string& output) {
    const std::string in = dir.File("in"), out = dir.File("out");
    {
      std::ofstream f(in, std::ios::binary);
      f << input;
    }
    const std::filesystem::path proto = FW_PUFF_PROTO;
    const std::string cmd = std::string("'") + FW_PROTOC + "' --" + mode + "=puff.Packet -I '" +
                            proto.parent_path().string() + "' '" + proto.filename().string() + "' < '" + in +
                            "' > '" + out + "'";
    if (std::system(cmd.c_str()) != 0) return false;
    output = ReadAll(out);
    return true;
  }

  engine::testing::TempDir dir;
};

TEST_F(ProtocPeerTest, ProtocReadsWhatWeWriteForEveryEnvelopeType) {
  for (const puff::Packet& p : testing::FullEnvelopes()) {
    SCOPED_TRACE(PacketUtility::TypeName(p.type()));
    auto bytes = PacketUtility::SerializePacket(p);
    ASSERT_TRUE(bytes.ok());
    std::string text;
    ASSERT_TRUE(Protoc("decode", *bytes, text));
    puff::Packet theirs;
    ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(text, &theirs)) << text;
    EXPECT_TRUE(MessageDifferencer::Equals(p, theirs)) << text;
  }
}

TEST_F(ProtocPeerTest, WeReadWhatProtocWritesAndWriteTheSameBytes) {
  for (const puff::Packet& p : testing::FullEnvelopes()) {
    SCOPED_TRACE(PacketUtility::TypeName(p.type()));
    std::string text, theirs;
    ASSERT_TRUE(google::protobuf::TextFormat::PrintToString(p, &text));
    ASSERT_TRUE(Protoc("encode", text, theirs));
    auto back = PacketUtility::DeserializePacket(theirs);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_TRUE(MessageDifferencer::Equals(p, *back));
    // No field holds its default, so both writers emit the same fields in the same order.
    auto ours = PacketUtility::SerializePacket(*back);
    ASSERT_TRUE(ours.ok());
    EXPECT_EQ(Hex(*ours), Hex(theirs));
  }
}

TEST_F(ProtocPeerTest, WorkedExamplesAgreeWithProtoc) {
  struct Case {
    const char* text;
    const char* protocBytes;
    const char* ourBytes;  // after reading protoc's bytes and writing them again
  };
  const std::vector<Case> cases = {
      {"type: Init init {}", "08 E6 07 B2 3E 00", "08 E6 07 B2 3E 00"},
      {"type: Login login { platformID: \"\" }", "08 64 A2 06 02 0A 00", "08 64 A2 06 02 0A 00"},
      // protoc writes a default that was set; our writer leaves it out.
      {"type: LoginResult loginResult { status: SUCCESS player { gold: 0 leaf: 2 } }",
       "08 65 AA 06 08 08 01 12 04 18 00 20 02", "08 65 AA 06 04 12 02 20 02"},
      {"type: LoginResult loginResult { sessionToken: \"abc\" }", "08 65 AA 06 06 A2 06 03 61 62 63",
       "08 65 AA 06 06 A2 06 03 61 62 63"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string theirs;
    ASSERT_TRUE(Protoc("encode", c.text, theirs));
    EXPECT_EQ(Hex(theirs), c.protocBytes);
    auto back = PacketUtility::DeserializePacket(theirs);
    ASSERT_TRUE(back.ok()) << back.error();
    auto ours = PacketUtility::SerializePacket(*back);
    ASSERT_TRUE(ours.ok());
    EXPECT_EQ(Hex(*ours), c.ourBytes);
  }
}

TEST_F(ProtocPeerTest, ProtocShowsAnUnlistedValueAsAnUnknownFieldAndWeRefuseIt) {
  const std::string bytes = Bytes("08 CA 01");
  std::string text;
  ASSERT_TRUE(Protoc("decode", bytes, text));
  EXPECT_NE(text.find("1: 202"), std::string::npos) << text;
  EXPECT_FALSE(PacketUtility::DeserializePacket(bytes).ok());
}

}  // namespace
}  // namespace fw
