// mvviw: writes an important-words database.
//   mvviw SOURCE OUTPUT          from a readable source (UTF-8, one record per
//                                block, see data/keywords/keywords.txt)
//   mvviw --count N OUTPUT       N made-up records, one key each, spread over
//                                every bucket (for benchmarks)
// Texts are written in code page 932.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "examples/keywords/viw_database.h"
#include "platform/win32/codepage.h"

namespace {

using mv::keywords::KeyWordEntry;
using mv::keywords::KeyWordRecord;

// Throws for a text that code page 932 cannot hold, so such a text stops the run and does not
// reach the database altered.
std::string Sjis(const std::string& utf8) {
    std::string out;
    if (!mv::TryToNarrow(mv::ToWide(utf8, CP_UTF8), CP_SJIS, out)) throw std::runtime_error("not in code page 932: " + utf8);
    return out;
}

// The carriage return is dropped as well, so sources with CRLF line ends read the same. Tabs are
// kept.
std::string Trim(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    return text.substr(start);
}

// Builds one record per block. A blank line only closes the block, and the next key line opens a
// new record, so several blank lines in a row add no empty records. A # line inside a block leaves
// it open.
void ReadSource(std::istream& in, std::vector<KeyWordEntry>& entries, std::vector<KeyWordRecord>& records) {
    std::string line;
    bool open = false;
    int lineNumber = 0;
    // Base 0 lets the source write numbers in decimal, hexadecimal or octal: "0x1F" gives 31 and
    // "010" gives 8. The line number is captured by reference, so the message names the line being
    // read.
    auto number = [&](const std::string& value) {
        try {
            return std::stoi(value, nullptr, 0);
        } catch (const std::exception&) {
            throw std::runtime_error("line " + std::to_string(lineNumber) + ": not a number: " + value);
        }
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        line = Trim(line);
        if (line.empty()) {
            open = false;
            continue;
        }
        if (line[0] == '#') continue;
        // Only the first colon separates, so values may hold further ones.
        const auto colon = line.find(':');
        if (colon == std::string::npos) throw std::runtime_error("line " + std::to_string(lineNumber) + ": no key");
        const std::string key = line.substr(0, colon), value = Trim(line.substr(colon + 1));
        if (!open) {
            records.emplace_back();
            open = true;
        }
        KeyWordRecord& r = records.back();
        if (key == "no") {
            r.number = number(value);
        } else if (key == "keys") {
            // Each key becomes an entry of its own, leading to the record now open: "keys: due,
            // due date" in the third block adds two entries with record 2. An empty piece passes
            // here and makes WriteKeyWordDatabase throw.
            std::stringstream keys(value);
            std::string k;
            while (std::getline(keys, k, ',')) entries.push_back({Sjis(Trim(k)), records.size() - 1});
        } else if (key == "word") {
            r.engWord = Sjis(value);
        } else if (key == "pos") {
            r.pos = static_cast<std::int8_t>(number(value));
        } else if (key == "jpn") {
            r.jpnWord = Sjis(value);
        } else if (key == "en") {
            r.engSentence = Sjis(value);
        } else if (key == "ja") {
            r.jpnSentence = Sjis(value);
        } else if (key == "rank") {
            r.rank = static_cast<std::int8_t>(number(value));
        } else {
            throw std::runtime_error("line " + std::to_string(lineNumber) + ": unknown key " + key);
        }
    }
}

void MadeUp(std::size_t count, std::vector<KeyWordEntry>& entries, std::vector<KeyWordRecord>& records) {
    for (std::size_t i = 0; i < count; ++i) {
        // The first letter cycles through the buckets; every 50th key starts with a digit.
        std::string key(1, i % 50 == 49 ? static_cast<char>('0' + i % 10) : static_cast<char>('a' + i % 26));
        // The + 1 gives every key at least one letter after the first character, and the base-26
        // digits keep all keys distinct: i = 0 gives "ab", i = 27 gives "bc" and i = 49 gives
        // "9c".
        for (std::size_t rest = i / 26 + 1; rest > 0; rest /= 26) key.push_back(static_cast<char>('a' + rest % 26));
        KeyWordRecord r;
        r.number = static_cast<std::int32_t>(i);
        r.engWord = key;
        r.pos = static_cast<std::int8_t>(i % 12);
        r.jpnWord = Sjis("重要語") + std::to_string(i);
        r.engSentence = "This sentence shows the word " + key + ".";
        r.jpnSentence = Sjis("これは例文です。") + std::to_string(i);
        r.rank = static_cast<std::int8_t>(i % 5);
        records.push_back(r);
        // Record i was appended just above to a list that started empty, so i is also its place in
        // the list.
        entries.push_back({key, i});
    }
}

}  // namespace

// Returns 0 for a written database, 1 for a failure reported on standard error and 2 for wrong
// usage.
int main(int argc, char** argv) {
    try {
        std::vector<KeyWordEntry> entries;
        std::vector<KeyWordRecord> records;
        std::string output;
        if (argc == 4 && std::string(argv[1]) == "--count") {
            MadeUp(static_cast<std::size_t>(std::strtoul(argv[2], nullptr, 10)), entries, records);
            output = argv[3];
        } else if (argc == 3) {
            std::ifstream in(argv[1]);
            if (!in) throw std::runtime_error(std::string("cannot read ") + argv[1]);
            ReadSource(in, entries, records);
            output = argv[2];
        } else {
            std::cerr << "usage: mvviw SOURCE OUTPUT | mvviw --count N OUTPUT\n";
            return 2;
        }
        // The whole database is built in memory before the output is opened, so a bad source or
        // key leaves an existing output file as it was.
        const std::string bytes = mv::keywords::WriteKeyWordDatabase(entries, records);
        std::ofstream out(output, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Flushing here brings out write errors that could otherwise stay hidden in the stream's
        // buffer until after success is reported.
        if (!out.flush()) throw std::runtime_error("cannot write " + output);
        return 0;
    } catch (const std::exception& failure) {
        std::cerr << "mvviw: " << failure.what() << '\n';
        return 1;
    }
}
