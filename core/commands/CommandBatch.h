// A batch of command texts built command by command into one fixed buffer
// and sent in one send. A command that does not fit into its 256-byte build
// buffer, or would take the batch past its limit, is left out; the commands
// after it are still tried.
#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <utility>

#include "core/commands/SonarCommands.h"

// Batch limits: the sonar command connection and the peripheral unit.
inline constexpr std::size_t kSonarBatchLimit = 4096;
inline constexpr std::size_t kAuxBatchLimit = 1024;

class CommandBatch {
public:
    explicit CommandBatch(std::size_t limit) : m_limit(limit < kSonarBatchLimit ? limit : kSonarBatchLimit) {}

    // Runs builder(args..., buffer, 256, length) and appends its text.
    template <typename Builder, typename... Args>
    void Add(Builder builder, Args&&... args) {
        char cmd[kCmdBufferSize];
        int len = 0;
        if (builder(std::forward<Args>(args)..., cmd, kCmdBufferSize, len) != 0) return;
        Append(cmd, static_cast<std::size_t>(len));
    }

    // Appends a text that was built already, under the same limit.
    void Append(const char* text, std::size_t len) {
        if (m_size + len > m_limit) return;
        std::memcpy(m_data.data() + m_size, text, len);
        m_size += len;
    }

    const char* Data() const { return m_data.data(); }
    std::size_t Size() const { return m_size; }

private:
    std::size_t m_limit;
    std::size_t m_size = 0;
    std::array<char, kSonarBatchLimit> m_data{};
};
