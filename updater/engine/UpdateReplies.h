// The device's replies: sentences "$...*" cut from the front of the text the
// receiver collects, and the pollers that look for one awaited reply each.
//
// Every poller takes whole sentences from the front of the text until it finds
// its reply; every complete sentence it takes is gone, matched or not, and an
// incomplete one stays for a later call. The caller holds the text's lock.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace updater {

// The longest tail of a "$" without its "*" that may still become a sentence.
inline constexpr std::size_t kMaxOpenSentence = 50;
// A text of this many characters or fewer is left for a later call.
inline constexpr std::size_t kMinReplyText = 10;

// Takes the next sentence ("$" through "*") from the front of `text`, dropping
// whatever stands before it. No "$": the text is emptied. No "*" after the
// "$": the text stays, unless the open sentence is longer than 50 characters,
// which empties it.
bool TakeReplySentence(std::string& text, std::string& out);

// Replies whose value is one text.
enum class ReplyKind {
    Version,         // "$ack,get,version,"    field 3 up to "*"
    DeviceType,      // "$ack,get,devicetype," field 3 up to "*"
    FlashSize,       // "$ack,get,flashsize,"  field 3 up to the first "M"
    TransferReady,   // "$ack,info,wait,transfer*"
    TransferStatus,  // "$ack,info,transfer,"  the sentence between "$" and "*"
};
std::optional<std::string> PollReply(std::string& text, ReplyKind kind);

// The answer to the remote set-up: the echoed length and the device's code,
// or the refusal "$ack,set,seiderr," with the code only.
struct RemoteSetReply {
    bool refused = false;
    std::string length;  // empty when refused
    std::string code;
};
std::optional<RemoteSetReply> PollRemoteSetReply(std::string& text);

// The end of the remote update: the result text, or the reboot notice.
struct RemoteEndReply {
    bool reboot = false;
    std::string result;  // empty for the reboot notice
};
std::optional<RemoteEndReply> PollRemoteEndReply(std::string& text);

}  // namespace updater
