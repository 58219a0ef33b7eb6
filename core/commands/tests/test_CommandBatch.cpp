// The batch buffer: a command that does not fit is left out and the ones after
// it are still tried; a builder that fails adds nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/commands/CommandBatch.h"

namespace {

// A builder that writes the given text, or fails like a builder whose text
// does not fit its buffer.
int TextBuilder(const char* text, bool fail, char* dst, int cap, int& len) {
    const int n = static_cast<int>(std::strlen(text));
    if (fail || n > cap) return -1;
    std::memcpy(dst, text, static_cast<std::size_t>(n));
    len = n;
    return 0;
}

std::string Contents(const CommandBatch& batch) { return std::string(batch.Data(), batch.Size()); }

}  // namespace

TEST(CommandBatch, SkipsWhatDoesNotFitAndKeepsTryingTheRest) {
    struct Case {
        const char* name;
        std::size_t limit;
        const char* texts[3];
        bool fail[3];
        const char* expected;
    };
    const Case cases[] = {
        {"all fit", 32, {"$a\r\n", "$bb\r\n", "$c\r\n"}, {}, "$a\r\n$bb\r\n$c\r\n"},
        {"middle too long, last still fits", 12, {"$a\r\n", "$bbbbbbbb\r\n", "$c\r\n"}, {}, "$a\r\n$c\r\n"},
        {"fills the limit exactly", 9, {"$a\r\n", "$bb\r\n", "$c\r\n"}, {}, "$a\r\n$bb\r\n"},
        {"a failing builder adds nothing", 32, {"$a\r\n", "$bb\r\n", "$c\r\n"}, {false, true, false}, "$a\r\n$c\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandBatch batch(c.limit);
        for (int i = 0; i < 3; ++i) batch.Add(TextBuilder, c.texts[i], c.fail[i]);
        EXPECT_EQ(Contents(batch), c.expected);
    }
}

TEST(CommandBatch, LimitAboveTheBufferIsTheBuffer) {
    CommandBatch batch(kSonarBatchLimit * 2);
    const std::string line(200, 'x');
    for (int i = 0; i < 30; ++i) batch.Append(line.data(), line.size());
    EXPECT_EQ(batch.Size(), (kSonarBatchLimit / line.size()) * line.size());
}
