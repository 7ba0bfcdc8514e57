// The manager's export and import facet: entries written as a
// "DictEntryExportData" text with their postpositions, and such a text read
// into a configured user dictionary, each entry completed, checked, added and
// reported on its own.

#include <memory>

#include "engine/base/string_conversions.h"
#include "engine/browsing/browsing_conversions.h"
#include "engine/browsing/com_entry_views.h"
#include "engine/browsing/dictionary_browsing_manager.h"
#include "engine/browsing/ud_entry_access.h"
#include "engine/browsing/ud_entry_conversion.h"
#include "engine/browsing/xml/dictionary_entries_exporter.h"
#include "engine/browsing/xml/dictionary_entries_importer.h"
#include "engine/server/com_entry_point.h"
#include "engine/userdict/case_frame_rules.h"
#include "engine/userdict/com/ud_entry_group.h"
#include "engine/userdict/com/ud_entry_validation.h"
#include "engine/userdict/com/ud_file_object.h"
#include "engine/userdict/japanese_inflection_rules.h"
#include "engine/userdict/ud_pos_templates.h"
#include "platform/com/bstr.h"
#include "platform/com/safearray.h"
#include "platform/xml/xml_document.h"

namespace mv {

namespace {

// Check numbers of the import's reports.
constexpr LONG kPostpositionSet = 24;     // 151
// Sent when adding fails with UDFile::kEntryExists.
constexpr LONG kEntryExists = 25;         // 152
// Takes the place of the general number below when the failed entry's source part of speech is
// "Special".
constexpr LONG kSpecialNotAllowed = 26;   // 154
// The number for a failure that nothing more exact describes.
constexpr LONG kUnknownSaveFailure = 27;  // 153

// The result of QueryInterface is not looked at: a failed query leaves the pointer null, which the
// callers take to mean that no progress is wanted.
ComPtr<ISimpleTranslationProgress> ProgressOf(IDispatch* progress) {
    ComPtr<ISimpleTranslationProgress> typed;
    if (progress) progress->QueryInterface(IidOf<ISimpleTranslationProgress>(), typed.ReleaseAndGetVoidAddressOf());
    return typed;
}

// Failures of the client's progress object cancel nothing.
void ReportDone(IDispatch* progress) {
    if (const ComPtr<ISimpleTranslationProgress> typed = ProgressOf(progress)) {
        try {
            typed->Done(1);
        } catch (...) {
        }
    }
}

// Shared by exporter and importer, which pass on the count their base class hands to
// ReportProgress. A null pointer makes it do nothing.
void NoteProgress(ISimpleTranslationProgress* progress, std::size_t count) {
    if (!progress) return;
    try {
        progress->NoteBytesProcessed(static_cast<int>(count));
    } catch (...) {
    }
}

// The interface pointers of a one-dimensional array of VT_UNKNOWN or
// VT_DISPATCH elements, or of VARIANTs holding one of them (a VARIANT of
// another type counts as null). Any other argument: E_INVALIDARG.
std::vector<ComPtr<IUnknown>> ExportedElements(const VARIANT& value) {
    // An array passed by reference is refused too, because V_ARRAY reads the array pointer
    // directly while VT_BYREF would put a pointer to it there.
    if (!(V_VT(&value) & VT_ARRAY) || (V_VT(&value) & VT_BYREF)) throw HRESULT{E_INVALIDARG};
    SAFEARRAY* array = V_ARRAY(&value);
    if (!array || SafeArrayGetDim(array) != 1) throw HRESULT{E_INVALIDARG};
    LONG lower = 0;
    LONG upper = 0;
    HRESULT result = SafeArrayGetLBound(array, 1, &lower);
    if (SUCCEEDED(result)) result = SafeArrayGetUBound(array, 1, &upper);
    if (FAILED(result)) throw result;
    VARTYPE type = VT_EMPTY;
    // An array need not carry its own element type; the type named by the VARIANT then stands in,
    // for instance VT_ARRAY | VT_DISPATCH gives VT_DISPATCH.
    if (FAILED(SafeArrayGetVartype(array, &type))) type = static_cast<VARTYPE>(V_VT(&value) & ~VT_ARRAY);
    const UINT size = SafeArrayGetElemsize(array);
    // The element size must agree with the type as well, since the loop below steps through raw
    // memory by that size and reinterprets what it finds.
    const bool pointers = (type == VT_UNKNOWN || type == VT_DISPATCH) && size == sizeof(IUnknown*);
    const bool variants = type == VT_VARIANT && size == sizeof(VARIANT);
    if (!pointers && !variants) throw HRESULT{E_INVALIDARG};

    void* data = nullptr;
    result = SafeArrayAccessData(array, &data);
    if (FAILED(result)) throw result;
    std::vector<ComPtr<IUnknown>> elements;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // Counts offsets from the first element, so the lower bound does not matter: bounds 1 to 3
    // read offsets 0, 1 and 2. An empty array has its upper bound below the lower one, as in 0 to
    // -1, and is not entered.
    for (LONG i = 0; upper >= lower && i <= upper - lower; ++i) {
        const unsigned char* at = bytes + static_cast<std::size_t>(i) * size;
        IUnknown* element = nullptr;
        if (pointers) {
            element = *reinterpret_cast<IUnknown* const*>(at);
        } else {
            const auto* held = reinterpret_cast<const VARIANT*>(at);
            // One accessor serves both types, as an IDispatch pointer is also an IUnknown pointer.
            // The types are compared whole, so a by-reference VARIANT counts as null.
            if (V_VT(held) == VT_UNKNOWN || V_VT(held) == VT_DISPATCH) element = V_UNKNOWN(held);
        }
        // Nulls are kept, so the result has one element for each array element, in the same order.
        elements.emplace_back(element);
    }
    // Ends the lock taken by SafeArrayAccessData; the data pointer must not be used after this.
    SafeArrayUnaccessData(array);
    return elements;
}

// How many postpositions an entry of that part of speech must have.
int RequiredPostpositions(std::int32_t gross, std::int32_t verbSubtype, std::int32_t adjectiveSubtype) {
    if (gross == 4) {
        // Indexed by verb subtype: subtypes 2 and 4 need two postpositions, 1, 3, 6, 8 and 9 need
        // one, and 0, 5 and 7 need none. The range test below must follow the table's length.
        static constexpr int kByVerbSubtype[] = {0, 1, 2, 1, 2, 0, 1, 0, 1, 1};
        return verbSubtype >= 0 && verbSubtype <= 9 ? kByVerbSubtype[verbSubtype] : 0;
    }
    // Outside verbs, only an adjective of subtype 2 needs a postposition.
    return gross == 1 && adjectiveSubtype == 2 ? 1 : 0;
}

}  // namespace

// ---------------------------------------------------------------- the exporter

class DictionaryBrowsingManager::MyExporter final : public DictionaryEntriesExporter {
public:
    MyExporter(std::shared_ptr<BrowsingSchemaView> schema, IDispatch* progress)
        : DictionaryEntriesExporter(std::move(schema)), progress_(progress), typed_(ProgressOf(progress)) {}

    // Appends to the base class's text at the same level, which is what puts the postpositions
    // last.
    std::u16string ExportEntryBody(EntryObjectView& entry, unsigned level) override {
        return DictionaryEntriesExporter::ExportEntryBody(entry, level) + ExportPostpositions(entry, level);
    }

    void ReportProgress(std::size_t handled) override { NoteProgress(typed_.Get(), handled); }

    // Postposition 0 and 1 of a user entry, each when not empty, after
    // everything else.
    virtual std::u16string ExportPostpositions(EntryObjectView& entry, unsigned level) {
        // A view of another kind, or an entry without the postposition interface, simply adds no
        // lines.
        auto* object = dynamic_cast<ComEntryObjectView*>(&entry);
        IDictionaryLookupResultEntry_UDEntry_EJ* ej = object ? object->Postpositions() : nullptr;
        if (!ej) return {};
        std::u16string lines;
        for (LONG index = 0; index < 2; ++index) {
            Bstr text;
            const HRESULT result = ej->get_Postposition(index, text.ReleaseAndGetAddressOf());
            // Leaves the exporter altogether: one unreadable postposition fails the export instead
            // of being left out of the text.
            if (FAILED(result)) throw result;
            if (BstrView(text.Get()).empty()) continue;
            // The interface counts from 0 and the element names from 1: index 0 becomes
            // "Postposition1" and index 1 "Postposition2". ImportEntryField maps the same two
            // names back.
            const std::u16string name = u"Postposition" + std::u16string(1, static_cast<char16_t>(u'1' + index));
            lines += Indent(level) + TextElement(name, std::u16string(BstrView(text.Get()))) + kXmlLineEnd;
        }
        return lines;
    }

private:
    ComPtr<IDispatch> progress_;
    ComPtr<ISimpleTranslationProgress> typed_;
};

// ---------------------------------------------------------------- the importer

class DictionaryBrowsingManager::MyImporter final : public DictionaryEntriesImporter {
public:
    MyImporter(IDispatch* manager, ComPtr<IUDFile> file, IDispatch* errors, IDispatch* progress)
        : DictionaryEntriesImporter(std::make_shared<ComManagerView>(manager)),
          file_(std::move(file)),
          errors_(errors),
          progress_(progress),
          typed_(ProgressOf(progress)) {}

    // Handles the fields that the base class is not given and passes on the rest. The entry must
    // be a ComEntryObjectView whatever the field, or the reference cast throws.
    void ImportEntryField(EntryObjectView& entry, const xml::XmlNode& child) override {
        const std::u16string name = child.NodeName();
        auto& object = dynamic_cast<ComEntryObjectView&>(entry);
        if (name.starts_with(u"Postposition")) {
            const std::u16string text = child.Text();
            if (IDictionaryLookupResultEntry_UDEntry_EJ* ej = object.Postpositions()) {
                // Any other name with this prefix, such as "Postposition3", gets -1 and is dropped
                // here without reaching the base class.
                const LONG index = name == u"Postposition1" ? 0 : name == u"Postposition2" ? 1 : -1;
                if (index >= 0) {
                    Bstr value{std::u16string_view(text)};
                    const HRESULT result = ej->put_Postposition(index, value.Get());
                    if (FAILED(result)) throw result;
                }
            }
        } else if (name.starts_with(u"PreferredPOS")) {
            // Its presence is the mark; the text is not read.
            if (EditableEntryView* editable = entry.Editable()) editable->SetPreferredPOS(1);
        } else {
            DictionaryEntriesImporter::ImportEntryField(entry, child);
        }
    }

    void ReportProgress(std::size_t handled) override { NoteProgress(typed_.Get(), handled); }

    // Adds the entry when it passes the check; every failure of one entry is
    // reported and the import goes on.
    void CommitEntry(const std::shared_ptr<EntryObjectView>& entry) override {
        // Borrowed from the view, which the shared pointer keeps alive for the call. The cast
        // stands outside the try block, so a view of the wrong kind is not reported as a failed
        // entry.
        IDispatch* object = dynamic_cast<ComEntryObjectView&>(*entry).Object();
        try {
            UDEntryInOSS_EX record = CopyUDEntryToUDEntryGroup(object, errors_.Get());
            // Completed before Validate, so that the check sees the postpositions filled in here.
            CompleteEntryGroup(record, object);
            ComPtr<COM_UDEntryGroup_EJ> group = MakeComObject<COM_UDEntryGroup_EJ>(record);
            // Any answer but S_OK, S_FALSE included, keeps the entry out. Validate was given the
            // error object itself, so no further report is made here.
            if (group->Validate(errors_.Get(), object) != S_OK) return;
            const HRESULT added = file_->AddEntry(static_cast<COM_UDEntryGroup_EJ::DefaultDispatch*>(group.Get()), nullptr);
            // Thrown so that a failure code from AddEntry and a thrown one go through the same
            // handler.
            if (FAILED(added)) throw added;
        } catch (HRESULT failure) {
            // Two different constants share this name: UDFile's is the failure code compared here,
            // the one reported below is the check number 25.
            if (failure == UDFile::kEntryExists) {
                Report(object, kEntryExists);
            } else {
                ReportFailure(object);
            }
        } catch (...) {
            ReportFailure(object);
        }
    }

    // The inflection pattern of a translation that needs no choice is
    // cleared; a missing required postposition gets the first of its choices.
    void CompleteEntryGroup(UDEntryInOSS_EX& record, IDispatch* entry) {
        const std::int32_t gross = record.GrossPOS();
        const auto verb = static_cast<std::int32_t>(record.VerbSubtype());
        const std::int32_t preposition = record.PrepositionSubtype();
        const std::int32_t adjective = record.AdjectiveSubtype();
        // Other parts of speech skip the inflection rules and keep their pattern as it came.
        if (gross == 1 || gross == 4 || gross == 6 || gross == 7) {
            const std::int32_t code = LookupUDPOSCode(gross, verb, preposition, adjective);
            const std::string translation = WideToNarrowString(record.Translation().c_str());
            int question = kNoQuestion;
            JapaneseInflectionCandidates forms;
            // No rule for the ending leaves the pattern as it is.
            if (GetJapaneseInflectionForms(question, forms, code, translation) == 0 && question == kNoQuestion) {
                // The record is a separate copy, so the pattern is cleared in both: the entry
                // object goes to Validate beside the group made from the record.
                UDEntryAccess(entry).PutTranslationInflectionPattern(u"");
                record.SetTranslationInflectionPattern(u"");
            }
        }
        // Postpositions already present are kept. A verb of subtype 2 needs two: with the first
        // given and the second empty, only the second is filled and one report is sent.
        const int required = RequiredPostpositions(gross, verb, adjective);
        for (int i = 0; i < required && i < 2; ++i) {
            if (!record.Postposition(i).empty()) continue;
            const std::vector<std::string>& choices =
                PostpositionChoicesForEntry(UDPOSKey{gross, 0, verb, preposition, adjective});
            // Without choices the place stays empty and unreported, and the entry goes on to
            // Validate like that.
            if (choices.empty()) continue;
            // Set in the record alone; the entry object is not changed, and the report tells the
            // client of the addition.
            record.SetPostposition(i, MultiByteToWideString(choices.front().c_str()));
            Report(entry, kPostpositionSet);
        }
    }

private:
    void Report(IDispatch* entry, LONG check) {
        // Without an error object the import runs the same way but silently.
        if (errors_) ReportUDEntryValidationError(errors_.Get(), entry, 0, check, 0, nullptr);
    }

    void ReportFailure(IDispatch* entry) {
        if (!errors_) return;
        // The general number is set first, so that a failure while reading the part of speech
        // below still leaves something to report.
        LONG check = kUnknownSaveFailure;
        try {
            if (UDEntryAccess(entry).SourcePartOfSpeech() == u"Special") check = kSpecialNotAllowed;
        } catch (...) {
        }
        Report(entry, check);
    }

    ComPtr<IUDFile> file_;
    // May be null, which turns off the reports made here.
    ComPtr<IDispatch> errors_;
    ComPtr<IDispatch> progress_;
    // Null when the client gave no progress object or one without this interface.
    ComPtr<ISimpleTranslationProgress> typed_;
};

// ---------------------------------------------------------------- the facet

HRESULT DictionaryBrowsingManager::Export(VARIANT arrayOfEntries, IDispatch* progressInterface, BSTR* exportText) {
    // Tested outside the mapped body because there is no place to put a result.
    if (!exportText) return E_POINTER;
    *exportText = nullptr;
    return MappingEntryPoint([&]() -> HRESULT {
        ComPtr<IDispatch> schema;
        const HRESULT made = get_DictionaryBrowsingSchema(schema.ReleaseAndGetAddressOf());
        if (FAILED(made)) return made;
        const std::vector<ComPtr<IUnknown>> elements = ExportedElements(arrayOfEntries);
        // The views own the entry wrappers and the second vector only points at them. Holding them
        // by unique_ptr keeps their addresses fixed while the vector grows, and they must outlive
        // ExportEntries.
        std::vector<std::unique_ptr<ComEntryObjectView>> views;
        std::vector<EntryObjectView*> entries;
        for (const ComPtr<IUnknown>& element : elements) {
            views.push_back(std::make_unique<ComEntryObjectView>(element.Get()));
            entries.push_back(views.back().get());
        }
        MyExporter exporter(std::make_shared<ComSchemaView>(schema.Get()), progressInterface);
        const std::u16string text = exporter.ExportEntries(entries);
        Bstr result{std::u16string_view(text)};
        // When the full text gets no BSTR, an empty string is returned instead; E_OUTOFMEMORY is
        // left for the case where that fails too.
        if (!result.Get()) {
            result = Bstr(std::u16string_view(u""));
            if (!result.Get()) return E_OUTOFMEMORY;
        }
        *exportText = result.Detach();
        // Reached only on success: an export that fails earlier sends no Done.
        ReportDone(progressInterface);
        return S_OK;
    });
}

// Success means that the text was worked through, not that each entry was added; refused entries
// show up only through ErrorInterface.
HRESULT DictionaryBrowsingManager::Import(BSTR dictionaryName, BSTR importText, IDispatch* progressInterface,
                                          IDispatch* ErrorInterface) {
    return MappingEntryPoint([&]() -> HRESULT {
        ComPtr<IUDFile> file = FindUserDictionaryFile(preferences_.Get(), std::u16string(BstrView(dictionaryName)));
        MyImporter importer(static_cast<DefaultDispatch*>(this), std::move(file), ErrorInterface, progressInterface);
        // CommitEntry adds to the file at once and nothing is rolled back, so a failure thrown
        // from here leaves the entries added before it in the dictionary.
        importer.LoadFromText(BstrView(importText));
        ReportDone(progressInterface);
        return S_OK;
    });
}

// The dot is part of the suffix.
HRESULT DictionaryBrowsingManager::get_FileSuffix(BSTR* suffix) { return ReturnText(u".xml", suffix); }

}  // namespace mv
