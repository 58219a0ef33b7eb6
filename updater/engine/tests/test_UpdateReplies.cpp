// Sentences cut from the device's reply text and the reply pollers.
#include "updater/engine/UpdateReplies.h"

#include <gtest/gtest.h>

using namespace updater;

namespace {

// Junk before `$` is dropped. Text without `$` is cleared. An open sentence waits for more text
// unless it runs past 50 characters, when it is dropped. One sentence is taken per call.
TEST(UpdateReplies, SentencesComeFromTheFrontOfTheText) {
    const struct {
        const char* text;
        bool taken;
        const char* sentence;
        const char* rest;
    } cases[] = {
        {"junk$ack,a*tail", true, "$ack,a*", "tail"},
        {"no dollar here", false, "", ""},
        {"xx$ack,get,vers", false, "", "xx$ack,get,vers"},  // incomplete: waits for more
        {"$0123456789012345678901234567890123456789012345678901", false, "", ""},  // open for over 50
        {"$ack,one*$ack,two*", true, "$ack,one*", "$ack,two*"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        std::string out;
        // `out` must stay empty when nothing is taken, and `text` shows what is left for the next
        // call.
        EXPECT_EQ(TakeReplySentence(text, out), c.taken) << c.text;
        EXPECT_EQ(out, c.sentence) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

// A poller drops sentences before its reply and the reply itself. A reply missing its value field
// still counts as taken, but yields no value. Flash size must end in `M`, which is stripped. The
// transfer replies come back as the whole sentence without `$` and `*`.
TEST(UpdateReplies, PollersFindTheirReplyAndDropOthers) {
    const struct {
        ReplyKind kind;
        const char* text;
        std::optional<std::string> value;
        const char* rest;
    } cases[] = {
        {ReplyKind::Version, "$ack,hello*$ack,get,version,V1.2.3*", "V1.2.3", ""},
        {ReplyKind::Version, "$ack,get,version,*", "", ""},  // field 3 is the end mark alone
        {ReplyKind::Version, "$ack,get,version*", std::nullopt, ""},
        {ReplyKind::Version, "$ack,ok*", std::nullopt, "$ack,ok*"},  // 10 characters or fewer wait
        {ReplyKind::DeviceType, "$ack,get,devicetype,KX310A*$ack,x*", "KX310A", "$ack,x*"},
        {ReplyKind::FlashSize, "$ack,get,flashsize,16M*", "16", ""},
        {ReplyKind::FlashSize, "$ack,get,flashsize,16*", std::nullopt, ""},
        {ReplyKind::TransferReady, "$ack,info,wait,transfer*", "ack,info,wait,transfer", ""},
        {ReplyKind::TransferStatus, "$ack,info,transfer,complete*", "ack,info,transfer,complete", ""},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        // Short sentences such as `"$ack,ok*"` (8 characters) are left in the text rather than
        // dropped.
        EXPECT_EQ(PollReply(text, c.kind), c.value) << c.text;
        EXPECT_EQ(text, c.rest) << c.text;
    }
}

TEST(UpdateReplies, AReplySplitOverTwoReadsIsFoundOnceComplete) {
    std::string text = "$ack,get,vers";
    // The unfinished reply stays in the text untouched, so bytes from a later read can complete
    // it.
    EXPECT_FALSE(PollReply(text, ReplyKind::Version));
    EXPECT_EQ(text, "$ack,get,vers");
    text += "ion,V1.0.0*";
    EXPECT_EQ(PollReply(text, ReplyKind::Version), "V1.0.0");
}

// A `seiderr` reply is taken as a refusal carrying only the code. An empty echoed length means no
// usable reply.
TEST(UpdateReplies, RemoteSetAndRemoteEndTestBothReplies) {
    std::string text = "$ack,set,remote,5000,4242*";
    auto set = PollRemoteSetReply(text);
    ASSERT_TRUE(set);
    EXPECT_FALSE(set->refused);
    EXPECT_EQ(set->length, "5000");
    EXPECT_EQ(set->code, "4242");
    text = "$ack,set,seiderr,17*";
    set = PollRemoteSetReply(text);
    ASSERT_TRUE(set);
    EXPECT_TRUE(set->refused);
    EXPECT_EQ(set->code, "17");
    text = "$ack,set,remote,,4242*";  // no echoed length
    EXPECT_FALSE(PollRemoteSetReply(text));

    text = "$ack,info,reboot*$ack,info,remote,busy*";
    // The remote-end poller takes one sentence per call. A reboot notice comes first, then the
    // `busy` result on the next call.
    auto end = PollRemoteEndReply(text);
    ASSERT_TRUE(end);
    EXPECT_TRUE(end->reboot);
    end = PollRemoteEndReply(text);
    ASSERT_TRUE(end);
    EXPECT_FALSE(end->reboot);
    EXPECT_EQ(end->result, "busy");
}

}  // namespace
