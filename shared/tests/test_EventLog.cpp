#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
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
        while (pos < text.size()) {
            const std::size_t end = text.find("\r\n", pos);
            if (end == std::string::npos) {
                ADD_FAILURE() << "unterminated line: " << text.substr(pos);
                break;
            }
            lines.push_back(text.substr(pos, end - pos));
            pos = end + 2;
        }
        return lines;
    }

    fs::path dir_;
};

const std::regex kLine(R"(\[\d{8}_\d{6}\] INFO:(.*))");

TEST_F(EventLogTest, LinesAreStampedAndAppended) {
    const fs::path path = dir_ / "Tamsen.vpj";
    {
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
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[1], m, kLine)) << lines[1];
    EXPECT_EQ(m[1], "RUN!");
    ASSERT_TRUE(std::regex_match(lines[2], m, kLine)) << lines[2];
    EXPECT_EQ(m[1], "Sonar Data Net Abnormal");
    log.Close();
}

TEST_F(EventLogTest, ClosedOrPathlessLogDropsLinesAndCreatesNoFile) {
    const fs::path oldCwd = fs::current_path();
    fs::current_path(dir_);
    {
        CEventLog log;  // no path set
        log.Open();
        log.WriteLine("lost");
        log.Close();
    }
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
    std::vector<int> next(kThreads, 0);
    const std::regex body(R"(t(\d) n(\d+) (x+))");
    for (const auto& line : lines) {
        std::smatch m, b;
        ASSERT_TRUE(std::regex_match(line, m, kLine)) << line;
        const std::string text = m[1];
        ASSERT_TRUE(std::regex_match(text, b, body)) << text;
        EXPECT_EQ(b[3].length(), 200);
        const int t = std::stoi(b[1]);
        EXPECT_EQ(std::stoi(b[2]), next[t]++) << "lines of one thread stay in order";
    }
}

}  // namespace
