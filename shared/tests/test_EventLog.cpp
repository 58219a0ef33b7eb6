/*
 * Tests CEventLog end to end against real files. Open appends to the file named by SetPath, and
 * each WriteLine becomes one line stamped "[digits_digits] INFO:" and ending in CRLF, on disk
 * before Close. Writes while closed or without a path are dropped, a path change only applies at
 * the next Open, and concurrent writers never mix bytes inside a line. The fixture gives every
 * test its own empty temporary folder, and the helpers read a file back and split it into lines
 * for checking.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "shared/EventLog.h"

namespace fs = std::filesystem;

namespace {

class EventLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder name joins the process id and the test name, so concurrent test processes and
        // the tests of one run never share a folder; remove_all first clears anything left by an
        // earlier run that crashed.
        dir_ = fs::temp_directory_path() /
               ("h8_eventlog_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string ReadFile(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Splits at "\r\n"; every line must end with it.
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::size_t pos = 0;
        // An empty text gives no lines, and the loop only advances past a full CRLF.
        while (pos < text.size()) {
            const std::size_t end = text.find("\r\n", pos);
            // Text after the last CRLF is reported as a test failure and is not returned, so a
            // partly written last line cannot pass as a whole one.
            if (end == std::string::npos) {
                ADD_FAILURE() << "unterminated line: " << text.substr(pos);
                break;
            }
            lines.push_back(text.substr(pos, end - pos));
            // Skips both separator bytes; two CRLF pairs in a row yield an empty string between
            // them.
            pos = end + 2;
        }
        return lines;
    }

    fs::path dir_;
};

// The text of a line "[%Y%m%d_%H%M%S] INFO:<text>"; false when the line has
// another form.
bool LineText(const std::string& line, std::string& text) {
    // Each '0' in the pattern stands for any digit, and every other character must match exactly,
    // so "[12345678_123456] INFO:RUN!" yields "RUN!" while a missing bracket or a letter among the
    // digits yields false.
    const std::string prefix = "[00000000_000000] INFO:";
    if (line.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        const bool digit = prefix[i] == '0';
        // The cast to unsigned char is needed because std::isdigit on a negative char value is
        // undefined behaviour.
        if (digit ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != prefix[i]) return false;
    }
    text = line.substr(prefix.size());
    return true;
}

TEST_F(EventLogTest, LinesAreStampedAndAppended) {
    const fs::path path = dir_ / "Tamsen.vpj";
    {
        // The earlier content proves that Open appends instead of truncating; the temporary
        // ofstream is closed at the end of this statement, before the log opens the file.
        std::ofstream(path, std::ios::binary) << "earlier\r\n";
    }
    CEventLog log;
    log.SetPath(path.string());
    log.Open();
    log.WriteLine("RUN!");
    log.WriteLine("Sonar Data Net Abnormal");
    // Flushed per line: the bytes are in the file before Close.
    const auto lines = Lines(ReadFile(path));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "earlier");
    std::string text;
    ASSERT_TRUE(LineText(lines[1], text)) << lines[1];
    EXPECT_EQ(text, "RUN!");
    ASSERT_TRUE(LineText(lines[2], text)) << lines[2];
    EXPECT_EQ(text, "Sonar Data Net Abnormal");
    log.Close();
}

TEST_F(EventLogTest, ClosedOrPathlessLogDropsLinesAndCreatesNoFile) {
    const fs::path oldCwd = fs::current_path();
    // With the empty test folder as working directory, any file made from an empty or relative
    // path would show up in the is_empty check below.
    fs::current_path(dir_);
    {
        CEventLog log;  // no path set
        log.Open();
        log.WriteLine("lost");
        log.Close();
    }
    // The working directory is restored before any expectation, so a failure does not leave later
    // tests in the test folder.
    fs::current_path(oldCwd);
    EXPECT_TRUE(fs::is_empty(dir_)) << "a log without a path must not create any file";

    const fs::path path = dir_ / "QMV.vpj";
    CEventLog log;
    log.SetPath(path.string());
    log.WriteLine("before open");  // not open yet: dropped
    log.Open();
    log.WriteLine("one");
    log.Close();
    log.WriteLine("after close");  // dropped
    log.Close();                   // closing twice is harmless
    log.Open();                    // reopening appends
    log.WriteLine("two");
    log.Close();
    const auto lines = Lines(ReadFile(path));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("INFO:one"), std::string::npos);
    EXPECT_NE(lines[1].find("INFO:two"), std::string::npos);
}

TEST_F(EventLogTest, UnopenablePathStaysClosed) {
    CEventLog log;
    // The parent folder does not exist, so Open must fail without creating it, and the later
    // WriteLine and Close must be harmless on a log that never opened.
    log.SetPath((dir_ / "missing_folder" / "x.vpj").string());
    log.Open();
    log.WriteLine("lost");
    log.Close();
    EXPECT_FALSE(fs::exists(dir_ / "missing_folder"));
}

TEST_F(EventLogTest, NewPathTakesEffectAtTheNextOpen) {
    const fs::path a = dir_ / "a.vpj", b = dir_ / "b.vpj";
    CEventLog log;
    log.SetPath(a.string());
    log.Open();
    log.SetPath(b.string());  // the open file stays open
    log.WriteLine("first");
    log.Close();
    log.Open();
    log.WriteLine("second");
    log.Close();
    EXPECT_NE(ReadFile(a).find("INFO:first"), std::string::npos);
    EXPECT_EQ(ReadFile(a).find("second"), std::string::npos);
    EXPECT_NE(ReadFile(b).find("INFO:second"), std::string::npos);
}

TEST_F(EventLogTest, EightThreadsWritingAtOnceGiveIntactLines) {
    const fs::path path = dir_ / "mt.vpj";
    CEventLog log;
    log.SetPath(path.string());
    log.Open();
    constexpr int kThreads = 8, kLines = 300;
    // Each line carries 200 bytes of 'x', so two writes that overlap inside one line would corrupt
    // the payload check.
    const std::string payload(200, 'x');  // long lines make interleaving visible
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, &payload, t] {
            for (int i = 0; i < kLines; ++i)
                log.WriteLine("t" + std::to_string(t) + " n" + std::to_string(i) + " " + payload);
        });
    }
    for (auto& th : threads) th.join();
    log.Close();

    const auto lines = Lines(ReadFile(path));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLines));
    // next[t] holds the index the next line from thread t must carry.
    std::vector<int> next(kThreads, 0);
    for (const auto& line : lines) {
        std::string text;
        ASSERT_TRUE(LineText(line, text)) << line;
        // "t<thread> n<index> <200 x>"
        int t = -1, n = -1;
        char sep = 0;
        std::istringstream in(text);
        // Reads "t", the thread number, " n", the line index and one space; anything else in that
        // place means the line was cut or mixed with another.
        ASSERT_TRUE(in.get() == 't' && (in >> t) && in.get() == ' ' && in.get() == 'n' && (in >> n) &&
                    in.get(sep) && sep == ' ')
            << text;
        ASSERT_TRUE(t >= 0 && t < kThreads) << text;
        // The last 201 bytes must be a space and the whole payload, which a line split by another
        // thread's bytes would fail.
        EXPECT_EQ(text.substr(text.size() - 201), " " + payload) << text;
        EXPECT_EQ(n, next[t]++) << "lines of one thread stay in order";
    }
}

}  // namespace
