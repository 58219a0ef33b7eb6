/*
 * Cuts the device's reply sentences out of the receiver's text and reads one awaited value from
 * them. Each public poller goes through Poll, which calls TakeReplySentence again and again and
 * hands each sentence to one parser (ValueOf, RemoteSetOf or RemoteEndOf) until that parser
 * returns a value. A parser finds its key inside the sentence, splits from there at commas and
 * reads a numbered field, with '*' ending the value. The caller's text is edited in place, so a
 * sentence that did not match is gone for later polls too.
 */
#include "updater/engine/UpdateReplies.h"

#include <vector>

namespace updater {

namespace {

// Fields of the sentence from `key` on, split at commas.
std::vector<std::string_view> FieldsFrom(std::string_view sentence, std::size_t key) {
    std::vector<std::string_view> fields;
    // The key's own '$' starts field 0, so "$ack,get,version,V1*" gives the fields "$ack", "get",
    // "version" and "V1*"; the last field keeps its '*'.
    std::string_view rest = sentence.substr(key);
    for (;;) {
        const std::size_t comma = rest.find(',');
        fields.push_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return fields;
}

// The field up to its end mark "*", when it is there and the field is not empty.
std::optional<std::string> UpToStar(const std::vector<std::string_view>& fields, std::size_t index) {
    // The '*' must lie in this field itself: "16M*" gives "16M", while a field followed by more
    // commas has no '*' and gives nothing.
    if (fields.size() <= index || fields[index].empty()) return std::nullopt;
    const std::size_t star = fields[index].find('*');
    if (star == std::string_view::npos) return std::nullopt;
    return std::string(fields[index].substr(0, star));
}

std::optional<std::string> ValueOf(std::string_view sentence, ReplyKind kind) {
    switch (kind) {
        case ReplyKind::Version:
        case ReplyKind::DeviceType: {
            const char* key = kind == ReplyKind::Version ? "$ack,get,version," : "$ack,get,devicetype,";
            const std::size_t at = sentence.find(key);
            if (at == std::string_view::npos) return std::nullopt;
            return UpToStar(FieldsFrom(sentence, at), 3);
        }
        case ReplyKind::FlashSize: {
            const std::size_t at = sentence.find("$ack,get,flashsize,");
            if (at == std::string_view::npos) return std::nullopt;
            const auto fields = FieldsFrom(sentence, at);
            if (!UpToStar(fields, 3)) return std::nullopt;
            // The value is cut at the first 'M', so "16M*" returns "16"; a size without an 'M' is
            // not accepted.
            const std::size_t m = fields[3].find('M');
            if (m == std::string_view::npos) return std::nullopt;
            return std::string(fields[3].substr(0, m));
        }
        case ReplyKind::TransferReady:
            if (sentence.find("$ack,info,wait,transfer*") == std::string_view::npos) return std::nullopt;
            // The value is fixed text; only the presence of the sentence matters.
            return std::string("ack,info,wait,transfer");
        case ReplyKind::TransferStatus: {
            const std::size_t at = sentence.find("$ack,info,transfer,");
            if (at == std::string_view::npos) return std::nullopt;
            const std::size_t star = sentence.find('*', at);
            // This returns the sentence without its '$' and '*', e.g. "ack,info,transfer,50%". A
            // sentence from TakeReplySentence always ends in '*'.
            return std::string(sentence.substr(at + 1, star - at - 1));
        }
    }
    return std::nullopt;
}

std::optional<RemoteSetReply> RemoteSetOf(std::string_view sentence) {
    if (const std::size_t at = sentence.find("$ack,set,remote,"); at != std::string_view::npos) {
        const auto fields = FieldsFrom(sentence, at);
        // For "$ack,set,remote,2500,777*", field 3 is the echoed length "2500" and field 4 yields
        // the code "777".
        if (fields.size() > 4 && !fields[3].empty())
            if (auto code = UpToStar(fields, 4)) return RemoteSetReply{false, std::string(fields[3]), *code};
    }
    if (const std::size_t at = sentence.find("$ack,set,seiderr,"); at != std::string_view::npos) {
        // Here the code is field 3, as in "$ack,set,seiderr,777*".
        if (auto code = UpToStar(FieldsFrom(sentence, at), 3)) return RemoteSetReply{true, {}, *code};
    }
    return std::nullopt;
}

std::optional<RemoteEndReply> RemoteEndOf(std::string_view sentence) {
    if (const std::size_t at = sentence.find("$ack,info,remote,"); at != std::string_view::npos) {
        if (auto result = UpToStar(FieldsFrom(sentence, at), 3)) return RemoteEndReply{false, *result};
    }
    // The reboot notice carries no result text.
    if (sentence.find("$ack,info,reboot*") != std::string_view::npos) return RemoteEndReply{true, {}};
    return std::nullopt;
}

// The common loop of the pollers: sentences from the front until one parses.
template <typename Parse>
auto Poll(std::string& text, Parse parse) -> decltype(parse(std::string_view{})) {
    std::string sentence;
    // Text of ten characters or fewer is left alone. "$ack,hello*" has 11, so it is taken and
    // dropped.
    while (text.size() > kMinReplyText) {
        // An incomplete sentence ends the loop and stays in the text.
        if (!TakeReplySentence(text, sentence)) return std::nullopt;
        if (auto value = parse(sentence)) return value;
    }
    return std::nullopt;
}

}  // namespace

bool TakeReplySentence(std::string& text, std::string& out) {
    const std::size_t dollar = text.find('$');
    // Text without a '$' can never start a sentence, so all of it is dropped.
    if (dollar == std::string::npos) {
        text.clear();
        return false;
    }
    const std::size_t star = text.find('*', dollar);
    if (star == std::string::npos) {
        // An open sentence of up to 50 characters from its '$' is kept until the rest arrives.
        if (text.size() - dollar > kMaxOpenSentence) text.clear();
        return false;
    }
    // Anything before the '$' is erased with the sentence: from "xx$a*$b*" the call returns "$a*"
    // and leaves "$b*".
    out.assign(text, dollar, star - dollar + 1);
    text.erase(0, star + 1);
    return true;
}

std::optional<std::string> PollReply(std::string& text, ReplyKind kind) {
    return Poll(text, [kind](std::string_view s) { return ValueOf(s, kind); });
}

std::optional<RemoteSetReply> PollRemoteSetReply(std::string& text) { return Poll(text, RemoteSetOf); }

std::optional<RemoteEndReply> PollRemoteEndReply(std::string& text) { return Poll(text, RemoteEndOf); }

}  // namespace updater
