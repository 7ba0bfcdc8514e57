#pragma once
// Detection and conversion of the Japanese codes of mail: 7-bit JIS
// (ISO-2022-JP), Shift_JIS and EUC-JP, with EUC-JP as the pivot of every
// conversion; widening of half-width katakana; counting of Shift_JIS text.
// Every operation appends to its output and answers false, appending
// nothing, for an empty source.

#include <string>
#include <string_view>
#include <vector>

namespace mv::mail {

enum MailCodeType : int {
    DetectFirst = 0,
    PlainText = 1,  // no decision: as many Shift_JIS as EUC-JP pairs (plain ASCII, say)
    SjisText = 2,
    JisText = 3,
    EucText = 4,
};

// True when no conversion or widening changes the text: no 8-bit byte and
// no escape, so it reads as plain text in every code.
bool IsPlainSevenBit(std::string_view text);

class JapaneseCodeConverter {
public:
    using Bytes = std::vector<unsigned char>;

    virtual ~JapaneseCodeConverter() = default;

    bool DetectCodeType(const Bytes& source, MailCodeType& type) const;
    bool ToShiftJIS(const Bytes& source, Bytes& out, MailCodeType type = DetectFirst) const;
    bool ToJIS(const Bytes& source, Bytes& out, MailCodeType type = DetectFirst) const;
    bool ToJISString(const Bytes& source, std::string& out, MailCodeType type = DetectFirst) const;
    bool ToJISFromString(const std::string& source, Bytes& out, MailCodeType type = DetectFirst) const;
    bool WidenKana(const Bytes& source, Bytes& out) const;
    bool WidenKanaString(const std::string& source, std::string& out) const;
    bool CountShiftJISPairs(const Bytes& source, int& count) const;
    bool CountShiftJISPairsInString(const std::string& source, int& count) const;
};

}  // namespace mv::mail
