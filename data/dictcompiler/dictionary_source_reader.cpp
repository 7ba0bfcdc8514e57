/*
 * Turns the line-based text description into a DictionarySource in a single pass. Each line that
 * is not skipped is split at tabs, and its first field decides what the rest means. A reading
 * attaches to the entry added last and a translation to the reading added last, so the order of
 * lines carries the structure. Malformed input stops the read with a SourceError carrying the
 * current line number. Base-form references are only converted here, not looked up, so they may
 * point at entries further down.
 */
#include "data/dictcompiler/dictionary_source_reader.h"

#include <charconv>
#include <sstream>
#include <vector>

#include "engine/analysis/pos_names.h"
#include "engine/dictionary/semantic_features.h"

namespace mv::dictcompiler {
namespace {

// Keeps empty parts, so positions survive: "a||c" gives "a", "", "c". The result has at least one
// part, even for empty text, which is why callers may use the first one unchecked. For the last
// part, end is npos and substr cuts the oversized length down to what remains.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string::size_type start = 0;
    for (;;) {
        auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Good for one Read(), which moves the collected source out and leaves the object spent.
class Reader {
public:
    explicit Reader(std::istream& in) : in_(in) {}

    DictionarySource Read() {
        std::string line;
        while (std::getline(in_, line)) {
            ++lineNumber_;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Only a # in the first column makes a comment line; a code such as #22 in a later
            // field is unaffected.
            if (line.empty() || line[0] == '#') continue;
            Item(Split(line, '\t'));
        }
        // source_ is a member, so without the explicit move the whole description would be copied.
        return std::move(source_);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const { throw SourceError(lineNumber_, what); }

    // The whole text must be one decimal number. from_chars stops at the first character it cannot
    // use, so the end check is what refuses "12x". Empty text, a leading space, a plus sign and a
    // value too large for long fail as well.
    long Number(const std::string& text) const {
        long value = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (error != std::errc() || end != text.data() + text.size()) Fail("not a number: \"" + text + "\"");
        return value;
    }

    // count includes the item word itself, while the message leaves it out: Need(fields, 4) on a
    // short idiom line reports 3 field(s).
    void Need(const std::vector<std::string>& fields, std::size_t count) const {
        if (fields.size() < count) Fail("\"" + fields[0] + "\" needs " + std::to_string(count - 1) + " field(s)");
    }

    void Item(const std::vector<std::string>& fields) {
        const std::string& kind = fields[0];
        if (kind == "number") {
            Need(fields, 2);
            source_.number = static_cast<std::uint16_t>(Number(fields[1]));
        } else if (kind == "domains") {
            Need(fields, 2);
            // Repeated lines add to the same set. Two spaces in a row produce an empty part, which
            // Number refuses.
            for (const std::string& d : Split(fields[1], ' ')) source_.domains.Add(static_cast<int>(Number(d)));
        } else if (kind == "entry") {
            Need(fields, 2);
            source_.entries.push_back({fields[1], {}});
        } else if (kind == "pos") {
            Need(fields, 2);
            // back() on an empty vector is undefined, so this check has to come before the reading
            // is attached. The translation branch tests both levels for the same reason.
            if (source_.entries.empty()) Fail("a reading before any entry");
            source_.entries.back().finePOSes.push_back(Reading(fields));
        } else if (kind == "tr") {
            Need(fields, 2);
            if (source_.entries.empty() || source_.entries.back().finePOSes.empty()) Fail("a translation before any reading");
            source_.entries.back().finePOSes.back().paraphrases.push_back(Translation(fields));
        } else if (kind == "gramform") {
            Need(fields, 2);
            source_.grammaticalFormWords.push_back(fields[1]);
        } else if (kind == "idiom") {
            Need(fields, 4);
            long idiomKind = Number(fields[1]);
            // Must precede the use of idiomKind as an array index below.
            if (idiomKind < 0 || idiomKind >= kIdiomKindCount) Fail("idiom kind out of range");
            // A single idiom line is enough to switch the table on; without one the flag keeps its
            // default of false.
            source_.hasIdiomTable = true;
            // The line gives the value before the text, but the record takes the text first, hence
            // fields[3] ahead of fields[2].
            source_.idioms[idiomKind].push_back({fields[3], static_cast<std::int32_t>(Number(fields[2]))});
        } else {
            Fail("unknown item \"" + kind + "\"");
        }
    }

    FinePOSSource Reading(const std::vector<std::string>& fields) {
        FinePOSSource fp;
        const std::string& pos = fields[1];
        // "#22" sets code 22 directly, without a name lookup; any other text must be a name
        // POSCodeOfName knows, a negative result meaning it does not.
        if (!pos.empty() && pos[0] == '#') {
            fp.posCode = static_cast<int>(Number(pos.substr(1)));
        } else {
            fp.posCode = POSCodeOfName(pos);
            if (fp.posCode < 0) Fail("unknown part of speech \"" + pos + "\"");
        }
        for (std::size_t i = 2; i < fields.size(); ++i) {
            // Flags are set by their name alone and ignore the value. An option that expects a
            // number fails when written bare, because its value is then empty.
            auto [name, value] = Option(fields[i]);
            if (name == "weight") fp.weight = static_cast<std::int16_t>(Number(value));
            else if (name == "priority") fp.priority = static_cast<int>(Number(value));
            else if (name == "codes") {
                auto codes = Split(value, '|');
                if (codes.size() > 3) Fail("at most three grammar codes");
                // Codes keep their slots: "a||c" fills the first and third and leaves the second
                // empty. The size check above keeps c inside the three-element array.
                for (std::size_t c = 0; c < codes.size(); ++c) fp.grammarCodes[c] = codes[c];
            } else if (name == "tags") {
                for (const std::string& tag : Split(value, ',')) {
                    auto parts = Split(tag, ':');
                    if (parts.size() != 2) Fail("a tag is <domain>:<value>");
                    fp.domainTags.push_back({static_cast<std::int32_t>(Number(parts[0])),
                                             static_cast<std::int16_t>(Number(parts[1]))});
                }
            } else if (name == "base") {
                auto parts = Split(value, '.');
                // Both numbers count from 1 in the text and from 0 in FinePOSRef, so "3.1" becomes
                // entry 2, reading 0. Refusing values below 1 keeps the subtraction from wrapping
                // around in std::size_t.
                if (parts.size() != 2 || Number(parts[0]) < 1 || Number(parts[1]) < 1) Fail("base is <entry>.<reading>");
                fp.baseForm = FinePOSRef{static_cast<std::size_t>(Number(parts[0]) - 1),
                                         static_cast<std::size_t>(Number(parts[1]) - 1)};
            } else if (name == "flagA") fp.flagA = true;
            else if (name == "flagB") fp.flagB = true;
            else if (name == "hidden") fp.hidden = true;
            else if (name == "domainOnly") fp.domainOnly = true;
            else if (name == "cannotBegin") fp.cannotBeginSentence = true;
            else if (name == "cannotEnd") fp.cannotEndSentence = true;
            else if (name == "cannotBeginAndEnd") fp.cannotBeginAndEndSentence = true;
            else Fail("unknown reading option \"" + name + "\"");
        }
        return fp;
    }

    ParaphraseSource Translation(const std::vector<std::string>& fields) {
        ParaphraseSource pp;
        pp.translation = fields[1];
        for (std::size_t i = 2; i < fields.size(); ++i) {
            auto [name, value] = Option(fields[i]);
            if (name == "key") pp.key = static_cast<std::int32_t>(Number(value));
            else if (name == "weight") pp.weight = static_cast<std::int16_t>(Number(value));
            else if (name == "class") pp.conjugationClass = static_cast<int>(Number(value));
            else if (name == "usage") pp.usageCondition = static_cast<int>(Number(value));
            else if (name == "caseframe") pp.caseFrameRules = value;
            else if (name == "domains") {
                // Assigned only when the option is present, so a translation without it keeps an
                // empty optional instead of an empty set.
                DomainSet set;
                for (const std::string& d : Split(value, ',')) set.Add(static_cast<int>(Number(d)));
                pp.domains = set;
            } else if (name == "sem") {
                // The semantic feature text ("N human", "SUBJ human OBJ1 food").
                SemanticSlot parsed[4];
                ParseSemanticSlots(parsed, value.c_str());
                pp.semanticSlots = std::array<SemanticSlot, 3>{parsed[0], parsed[1], parsed[2]};
            } else if (name == "domainOnly") pp.domainOnly = true;
            else Fail("unknown translation option \"" + name + "\"");
        }
        return pp;
    }

    // Splits at the first equals sign only, so a value may contain more of them: "caseframe=a=b"
    // gives the value "a=b".
    static std::pair<std::string, std::string> Option(const std::string& field) {
        auto equals = field.find('=');
        if (equals == std::string::npos) return {field, ""};
        return {field.substr(0, equals), field.substr(equals + 1)};
    }

    std::istream& in_;
    // Raised before a line is examined, and for skipped lines too, so error messages match the
    // line numbers an editor shows.
    int lineNumber_ = 0;
    DictionarySource source_;
};

}  // namespace

DictionarySource ReadDictionarySource(std::istream& in) { return Reader(in).Read(); }

}  // namespace mv::dictcompiler
