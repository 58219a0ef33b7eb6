// The program's bilingual string table: one entry {id, Chinese, English} per
// text id. Chinese is the built-in language; English is used when the
// language switch made it the current resource language at start-up.
//
// Texts are UTF-8. The table is constant data, sorted by id.
#pragma once

#include <cstdint>
#include <string_view>

struct StringTableEntry {
    uint32_t id;
    const char* chinese;
    const char* english;
};

// Selects the language LoadStringText(id) answers in (false: Chinese, the
// default). Set once by the language switch at start-up; safe from any thread.
void SetStringTableEnglish(bool english);
bool StringTableIsEnglish();

// The text of id in the current language; empty when the table has no such id.
std::string_view LoadStringText(uint32_t id);

// The text of id in the given language; empty when the table has no such id.
std::string_view LoadStringText(uint32_t id, bool english);
