/*
 * Stands in for what surrounds the translation bar in tests, with plain members through which a
 * test sets answers and reads what was done. ParsePage turns result HTML into a DomElement tree
 * whose objects answer late-bound calls: GetIDsOfNames maps a name to a number in one shared
 * table, and Invoke maps it back and asks the object's Member. FakeView logs page functions and
 * applies them at once or at Flush, pulling the translated text from the bar. RecordingHelper
 * keeps the filter given to StartTranslate; a test then drives that filter step by step until
 * Finish releases it. RegisteredObject makes such a double reachable through COM activation for as
 * long as it lives.
 */
#include "browserbar/tests/road_doubles.h"

#include <libxml/HTMLparser.h>

#include <algorithm>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/string_arrays.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::browserbar::testing {
namespace {

// A name's DISPID is its position here plus one, so tagName is 1 and length is 13. Both directions
// of the lookup read this table, so the order may change freely, but a member missing here cannot
// be reached by name even if some Member handles it.
const std::vector<std::u16string> kMemberNames = {u"tagName", u"id",  u"innerText", u"parentElement",
                                                  u"all",     u"style", u"innerHTML", u"focus",
                                                  u"color",   u"x",   u"y",         u"cancelBubble",
                                                  u"length",  u"item", u"contentEditable"};

// Changes only a to z; other characters pass through as they are.
std::u16string Upper(std::u16string text) {
    for (char16_t& c : text) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return text;
}

// A caller that passes no result still gets success, and the value is dropped. Otherwise
// VariantCopy clears the destination before copying, so it must already be an initialised VARIANT.
HRESULT PutResult(VARIANT* result, const Variant& value) {
    if (!result) return S_OK;
    return VariantCopy(result, &value);
}

// Gives the single argument as text, converting other types, so the number 5 arrives as "5". A
// missing or extra argument and a failed conversion all give an empty string, which the caller
// cannot tell from an empty text.
std::u16string TextArgument(DISPPARAMS* params) {
    if (!params || params->cArgs != 1) return {};
    Variant value(params->rgvarg[0]);
    if (FAILED(value.ChangeType(VT_BSTR))) return {};
    return std::u16string(BstrView(V_BSTR(&value)));
}

// Writes a colour straight through to the element it was made for. It holds a plain reference that
// does not keep the element alive, so the element must outlive it.
class DomStyle final : public DomObject {
public:
    explicit DomStyle(DomElement& element) : element_(element) {}

protected:
    HRESULT Member(const std::u16string& name, WORD flags, DISPPARAMS* params, VARIANT*) override {
        if (name != u"color" || !(flags & DISPATCH_PROPERTYPUT)) return E_NOTIMPL;
        element_.color = TextArgument(params);
        return S_OK;
    }

private:
    DomElement& element_;
};

// A snapshot of elements taken when "all" is read; its ComPtrs hold the elements even if the tree
// is released first.
class DomCollection final : public DomObject {
public:
    std::vector<ComPtr<DomElement>> items;

protected:
    HRESULT Member(const std::u16string& name, WORD, DISPPARAMS* params, VARIANT* result) override {
        if (name == u"length") return PutResult(result, Variant(static_cast<LONG>(items.size())));
        if (name != u"item" || !params || params->cArgs != 1) return E_NOTIMPL;
        // The index is converted to a LONG and checked for a negative value before the cast to
        // size_t, which would turn -1 into a huge number. With three items, 0 to 2 are valid and 3
        // gives E_INVALIDARG.
        Variant index(params->rgvarg[0]);
        if (FAILED(index.ChangeType(VT_I4)) || V_I4(&index) < 0 ||
            static_cast<std::size_t>(V_I4(&index)) >= items.size())
            return E_INVALIDARG;
        return PutResult(result, Variant(static_cast<IDispatch*>(items[static_cast<std::size_t>(V_I4(&index))].Get())));
    }
};

// Copies a parser node and the elements below it, recursively, into objects that no longer need
// the libxml document. An element's text covers its whole subtree: for <p>a<b>c</b></p>, P holds
// "ac" and B holds "c".
ComPtr<DomElement> Wrap(xmlNodePtr node, DomElement* parent) {
    auto element = MakeComObject<DomElement>();
    element->tag = Upper(ToWide(reinterpret_cast<const char*>(node->name), CP_UTF8));
    // A plain pointer, because the parent already owns its children through ComPtr and a counted
    // pointer back would form a cycle that is never freed. It is valid only while the parent
    // lives, so keep the root while walking upwards.
    element->parent = parent;
    // xmlGetProp and xmlNodeGetContent return allocated copies, hence the xmlFree calls. Without
    // the attribute the result is null and id stays empty.
    if (xmlChar* id = xmlGetProp(node, reinterpret_cast<const xmlChar*>("id"))) {
        element->id = ToWide(reinterpret_cast<const char*>(id), CP_UTF8);
        xmlFree(id);
    }
    if (xmlChar* text = xmlNodeGetContent(node)) {
        element->text = ToWide(reinterpret_cast<const char*>(text), CP_UTF8);
        xmlFree(text);
    }
    // Text and comment nodes get no object of their own; the characters of text nodes are already
    // in the element's text.
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) element->children.push_back(Wrap(child, element.Get()));
    }
    return element;
}

}  // namespace

// ---------------------------------------------------------------- DOM

HRESULT DomObject::GetTypeInfoCount(UINT* count) {
    if (count) *count = 0;
    return S_OK;
}

// Resolves one name per call and compares case-sensitively. Success means only that the name is in
// the shared table; whether this object has the member shows in Invoke.
HRESULT DomObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    if (count != 1) return E_INVALIDARG;
    const auto found = std::find(kMemberNames.begin(), kMemberNames.end(), std::u16string_view(names[0]));
    if (found == kMemberNames.end()) return DISP_E_UNKNOWNNAME;
    // Counting starts at 1 because 0 is DISPID_VALUE, the default member in Automation.
    ids[0] = static_cast<DISPID>(found - kMemberNames.begin()) + 1;
    return S_OK;
}

HRESULT DomObject::Invoke(DISPID member, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                          UINT*) {
    if (member < 1 || static_cast<std::size_t>(member) > kMemberNames.size()) return DISP_E_MEMBERNOTFOUND;
    const HRESULT hr = Member(kMemberNames[static_cast<std::size_t>(member) - 1], flags, params, result);
    // E_NOTIMPL is Member's way of saying "not mine", so it becomes the Automation error for an
    // unknown member. Other failures, such as E_INVALIDARG for a bad index, reach the caller
    // unchanged.
    return hr == E_NOTIMPL ? DISP_E_MEMBERNOTFOUND : hr;
}

// Only innerHTML looks at the flags: a put is stored in innerHtml without touching text or
// children, and a read ends as member not found.
HRESULT DomElement::Member(const std::u16string& name, WORD flags, DISPPARAMS* params, VARIANT* result) {
    if (name == u"tagName") return PutResult(result, Variant(std::u16string_view(tag)));
    if (name == u"id") return PutResult(result, Variant(std::u16string_view(id)));
    if (name == u"innerText") return PutResult(result, Variant(std::u16string_view(text)));
    if (name == u"parentElement")
        return PutResult(result, parent ? Variant(static_cast<IDispatch*>(parent)) : Variant());
    if (name == u"all") {
        // Each read builds a new collection, holding the descendants but not this element.
        auto all = MakeComObject<DomCollection>();
        std::vector<DomElement*> below;
        Descendants(below);
        for (DomElement* element : below) all->items.emplace_back(element);
        return PutResult(result, Variant(static_cast<IDispatch*>(all.Get())));
    }
    if (name == u"style") {
        auto style = MakeComObject<DomStyle>(*this);
        return PutResult(result, Variant(static_cast<IDispatch*>(style.Get())));
    }
    if (name == u"innerHTML" && (flags & DISPATCH_PROPERTYPUT)) {
        innerHtml = TextArgument(params);
        return S_OK;
    }
    if (name == u"focus") {
        ++focused;
        return S_OK;
    }
    return E_NOTIMPL;
}

// Depth first, with a parent tested before its children, so the outermost match on a branch wins.
// The pointer is borrowed from the tree, and is null if nothing passes.
DomElement* DomElement::Find(const std::function<bool(const DomElement&)>& test) {
    if (test(*this)) return this;
    for (const auto& child : children) {
        if (DomElement* found = child->Find(test)) return found;
    }
    return nullptr;
}

// Appends in document order without clearing out and without adding this element. From HTML over
// BODY over DIV with two P, it adds BODY, DIV, P, P.
void DomElement::Descendants(std::vector<DomElement*>& out) {
    for (const auto& child : children) {
        out.push_back(child.Get());
        child->Descendants(out);
    }
}

// A put of cancelBubble only marks that it took place; the value put is not read.
HRESULT DomEvent::Member(const std::u16string& name, WORD flags, DISPPARAMS*, VARIANT* result) {
    if (name == u"x") return PutResult(result, Variant(static_cast<LONG>(x)));
    if (name == u"y") return PutResult(result, Variant(static_cast<LONG>(y)));
    if (name == u"cancelBubble" && (flags & DISPATCH_PROPERTYPUT)) {
        bubbleCancelled = true;
        return S_OK;
    }
    return E_NOTIMPL;
}

// Returns the root element, not the result area itself; look for the id "result" to reach that.
// The wrapper markup gives the parser a whole page around the fragment.
ComPtr<DomElement> ParsePage(const std::u16string& resultHtml) {
    const std::string html = "<html><body><div id='result'>" + ToNarrow(resultHtml, CP_UTF8) + "</div></body></html>";
    htmlDocPtr document = htmlReadMemory(html.data(), static_cast<int>(html.size()), nullptr, "UTF-8",
                                         HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    // Must come before xmlFreeDoc, since Wrap reads the nodes; afterwards the tree stands on its
    // own copies.
    ComPtr<DomElement> root = Wrap(xmlDocGetRootElement(document), nullptr);
    xmlFreeDoc(document);
    return root;
}

// ---------------------------------------------------------------- the band

void FakeView::RunFunction(PageFunction function, long argument) {
    // The thread and the name are logged at the time of the call, even when deferred puts off the
    // effect, so the two lists stay in step entry by entry.
    threads.push_back(std::this_thread::get_id());
    std::u16string name(PageFunctionName(function));
    if (function == PageFunction::pointSet) name += u"(" + ToWide(std::to_string(argument), CP_UTF8) + u")";
    functions.push_back(name);
    // The argument is not queued: it matters only for pointSet, which Apply leaves without effect
    // and whose argument is already in the logged name.
    if (deferred) queued_.push_back(function);
    else Apply(function);
}

// Takes the queue into a local first, so a function that is queued while these are applied waits
// for the next Flush and does not disturb the loop.
void FakeView::Flush() {
    const std::vector<PageFunction> queued = std::move(queued_);
    queued_.clear();
    for (PageFunction function : queued) Apply(function);
}

void FakeView::Apply(PageFunction function) {
    switch (function) {
    case PageFunction::ClearTranslatedHTML: result.clear(); break;
    // The text is fetched from the bar when the function is applied, not when it was requested.
    // After a deferred run the page therefore gets what the bar holds at Flush time.
    case PageFunction::AddTranslatedHTML: {
        Bstr text;
        if (bar) bar->get_DisplayHTML(text.ReleaseAndGetAddressOf());
        result += text.View();
        break;
    }
    case PageFunction::EnableSideBySide: boxEnabled = true; break;
    case PageFunction::DisableSideBySide: boxEnabled = false; break;
    case PageFunction::VisibleStop: stopVisible = true; break;
    case PageFunction::InvisibleStop: stopVisible = false; break;
    case PageFunction::pointSet: break;
    }
}

// ---------------------------------------------------------------- outside objects

void FakePreferences::SetDictionaries(const std::vector<std::u16string>& names, bool ended) {
    // Stores the list under numbered keys, closed by an empty value: two names fill Dictionary_0
    // and Dictionary_1, and Dictionary_2 becomes empty. With ended false no closing entry is
    // written. Older entries beyond the list are not removed.
    for (std::size_t i = 0; i < names.size(); ++i)
        values[u"Dictionary_" + ToWide(std::to_string(i), CP_UTF8)] = names[i];
    if (ended) values[u"Dictionary_" + ToWide(std::to_string(names.size()), CP_UTF8)] = u"";
}

// Reads upwards from Dictionary_0 to the first empty value. If a key is missing before that,
// "(unended)" is added as a last entry, so a test comparing lists notices the absent end mark.
std::vector<std::u16string> FakePreferences::Dictionaries() const {
    std::vector<std::u16string> names;
    for (std::size_t i = 0;; ++i) {
        const auto found = values.find(u"Dictionary_" + ToWide(std::to_string(i), CP_UTF8));
        if (found == values.end()) {
            names.push_back(u"(unended)");
            return names;
        }
        if (found->second.empty()) return names;
        names.push_back(found->second);
    }
}

HRESULT FakePreferences::get_Preference(BSTR name, BSTR* value) {
    const auto found = values.find(std::u16string(BstrView(name)));
    // An unknown name fails and leaves the output untouched, unlike a stored empty value, which
    // succeeds.
    if (found == values.end()) return E_INVALIDARG;
    *value = Bstr(found->second).Detach();
    return S_OK;
}

HRESULT FakePreferences::put_Preference(BSTR name, BSTR value) {
    values[std::u16string(BstrView(name))] = BstrView(value);
    return S_OK;
}

namespace {
// Only the name is lowered, and only A to Z, so the endings must be given in lower case.
// "Medical.TDEJ" matches ".tdej"; the answer is 1 or 0.
HRESULT EndsWithAnyCase(BSTR name, std::initializer_list<std::u16string_view> endings, LONG* valid) {
    std::u16string lower(BstrView(name));
    for (char16_t& c : lower) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    *valid = std::any_of(endings.begin(), endings.end(), [&](std::u16string_view e) { return lower.ends_with(e); });
    return S_OK;
}
}  // namespace

HRESULT FakePreferences::IsTechnicalDictionaryName(BSTR name, LONG* valid) {
    return EndsWithAnyCase(name, {u".tdej", u".td"}, valid);
}
HRESULT FakePreferences::IsUserDictionaryName(BSTR name, LONG* valid) {
    return EndsWithAnyCase(name, {u".mvuej"}, valid);
}
HRESULT FakePreferences::IsTMADictionaryName(BSTR name, LONG* valid) {
    return EndsWithAnyCase(name, {u".tmaej", u".tma"}, valid);
}

// Counts the put and ignores the object; get_Preferences goes on returning this engine's own
// preferences.
HRESULT FakeEngine::put_Preferences(IDispatch*) {
    ++preferencesPut;
    return S_OK;
}

HRESULT FakeInfoServer::GetEnginePair(LONG window, BSTR* out) {
    // The window and the count are recorded before the failure switch is tested, so refused reads
    // are counted too; List does the same.
    windows.push_back(window);
    ++pairReads;
    if (failReads) return E_FAIL;
    *out = Bstr(pair).Detach();
    return S_OK;
}

HRESULT FakeInfoServer::SetLayout(LONG window, LONG layout) {
    // A refused layout leaves no trace in layouts; an accepted one replaces the window's earlier
    // layout.
    if (failLayout) return E_FAIL;
    layouts[window] = layout;
    return S_OK;
}

HRESULT FakeInfoServer::SetNamedValue(LONG window, BSTR name, BSTR value) {
    named.push_back(std::u16string(ToWide(std::to_string(window), CP_UTF8)) + u":" + std::u16string(BstrView(name)) +
                    u"=" + std::u16string(BstrView(value)));
    return S_OK;
}

HRESULT RecordingEditor::Command(LONG command, BSTR text) {
    commands.push_back(std::u16string(ToWide(std::to_string(command), CP_UTF8)) + u":" + std::u16string(BstrView(text)));
    return S_OK;
}

// which selects the list: 0 and 1 are technical and user dictionaries to add, 2 and 3 the same
// kinds to remove. It is not checked, so it must stay within 0 to 3.
HRESULT FakeInfoServer::List(int which, LONG window, VARIANT* out) {
    windows.push_back(window);
    ++listReads;
    if (failReads) return E_FAIL;
    StringsToVariantArray(lists[which], out);
    return S_OK;
}

// ---------------------------------------------------------------- the helper

HRESULT RecordingHelper::SetEnginePair(BSTR value) {
    calls.push_back(u"SetEnginePair");
    pair_ = BstrView(value);
    // Only the exact text "Other pair" selects otherEngine; any other value, even an empty one,
    // selects engine.
    held = pair_ == u"Other pair" ? otherEngine.As<IDispatch>() : engine.As<IDispatch>();
    return S_OK;
}

HRESULT RecordingHelper::GetCurrentEngine(IDispatch** out) {
    calls.push_back(u"GetCurrentEngine");
    *out = nullptr;
    // Holding no engine is not an error: the caller gets S_OK with a null pointer and must test
    // for it.
    return held ? held.CopyTo(out) : S_OK;
}

HRESULT RecordingHelper::SetCurrentEngine(IDispatch* dispEngine) {
    // The log tells the two known engines apart by comparing IDispatch pointers. pair_ is left
    // alone, so GetCurrentEnginePair still reports the pair last given to SetEnginePair.
    if (!dispEngine) calls.push_back(u"SetCurrentEngine(null)");
    else if (dispEngine == static_cast<IDispatch*>(otherEngine.Get())) calls.push_back(u"SetCurrentEngine(other)");
    else if (dispEngine == static_cast<IDispatch*>(engine.Get())) calls.push_back(u"SetCurrentEngine(engine)");
    else calls.push_back(u"SetCurrentEngine(?)");
    held = dispEngine;
    return S_OK;
}

HRESULT RecordingHelper::GetCurrentEnginePair(BSTR* pair) {
    calls.push_back(u"GetCurrentEnginePair");
    *pair = Bstr(pair_).Detach();
    return S_OK;
}

HRESULT RecordingHelper::GetNeedCodePage(BSTR, LONG* source, LONG* target) {
    calls.push_back(u"GetNeedCodePage");
    *source = 1252;
    *target = 932;
    return S_OK;
}

HRESULT RecordingHelper::GetAppFontInfo(BSTR, BSTR* source, BSTR* target, INT* sourceSize, INT* targetSize) {
    calls.push_back(u"GetAppFontInfo");
    *source = Bstr(u"Serif").Detach();
    *target = Bstr(u"Serif").Detach();
    *sourceSize = 10;
    *targetSize = 10;
    return S_OK;
}

// Only keeps the filter and returns. A second start before the end replaces the first filter
// without sending it Done.
HRESULT RecordingHelper::StartTranslate(IDispatch* dispFilter) {
    calls.push_back(u"StartTranslate");
    filter = dispFilter;
    return S_OK;
}

// Done reaches the filter before this call returns. A stop with no run in progress is only
// recorded.
HRESULT RecordingHelper::StopTranslate() {
    calls.push_back(u"StopTranslate");
    // The stopped run still ends with Done, as the engine's runs do.
    if (filter) Finish(true);
    return S_OK;
}

// Asks the question and drops the answer. Like Note, ReadAll, Sentence and Finish, it needs a
// filter, so call it only between StartTranslate and the end of the run.
void RecordingHelper::Progress() {
    FLOAT frequency = 0;
    filter.As<ISimpleTranslationProgress>()->get_NotificationFrequency(&frequency);
}

void RecordingHelper::Note(int characters) { filter.As<ISimpleTranslationProgress>()->NoteBytesProcessed(characters); }

std::u16string RecordingHelper::ReadAll() {
    std::u16string text;
    const auto source = filter.As<ITranslationSource>();
    // The limit keeps a source that never runs dry from hanging the test. A failed read ends the
    // loop just as an empty chunk does, and the text so far is returned.
    for (int i = 0; i < 10000; ++i) {
        Bstr chunk;
        if (FAILED(source->ReadCharacters(chunk.ReleaseAndGetAddressOf())) || chunk.Empty()) break;
        text += chunk.View();
    }
    return text;
}

void RecordingHelper::Sentence(int consumed, const std::u16string& output) {
    // The sink takes ten word-link arrays, here encoded from no links at all. They are initialised
    // before being filled and cleared only after the call, since WriteSentence receives them as
    // arguments.
    VARIANT empty[kWordEntryArrayCount];
    for (VARIANT& value : empty) VariantInit(&value);
    EncodeWordLinks({}, empty);
    filter.As<IFancyTranslationSink>()->WriteSentence(empty[0], empty[1], empty[2], empty[3], empty[4], empty[5],
                                                      empty[6], empty[7], empty[8], empty[9], consumed,
                                                      Bstr(output).Get());
    for (VARIANT& value : empty) VariantClear(&value);
}

void RecordingHelper::Finish(bool normally) {
    // The filter is moved out before Done is called, so the helper already counts as idle during
    // the callback. If Done led to a new StartTranslate, its filter would be kept and not wiped
    // afterwards.
    const ComPtr<IDispatch> ending = std::move(filter);
    filter.Reset();
    ending.As<ISimpleTranslationProgress>()->Done(normally ? 1 : 0);
}

void RecordingHelper::PlayRun(const std::vector<std::pair<int, std::u16string>>& sentences, bool normally) {
    Progress();
    ReadAll();
    for (const auto& [consumed, output] : sentences) Sentence(consumed, output);
    Finish(normally);
}

// Matches by prefix, so the null, other, engine and ? forms are all left out; the remaining calls
// keep their order.
std::vector<std::u16string> RecordingHelper::CallsWithoutEngine() const {
    std::vector<std::u16string> names;
    for (const std::u16string& call : calls) {
        if (!call.starts_with(u"SetCurrentEngine")) names.push_back(call);
    }
    return names;
}

// ---------------------------------------------------------------- registration

namespace {
// Creates nothing: each CreateInstance asks the one given object for the interface, so all clients
// share its state, and an unsupported interface fails with that object's own error.
class ObjectFactory final : public ComObject<IClassFactory> {
public:
    explicit ObjectFactory(IUnknown* object) : object_(object) {}
    HRESULT CreateInstance(IUnknown*, REFIID riid, void** out) override { return object_->QueryInterface(riid, out); }
    HRESULT LockServer(BOOL) override { return S_OK; }

private:
    ComPtr<IUnknown> object_;
};
}  // namespace

// The registry entries come first because CLSIDFromProgID below resolves the class through them.
// clsidText must be in the braced registry form for that to work.
RegisteredObject::RegisteredObject(const char* progId, const char* clsidText, IUnknown* object, DWORD context)
    : progId_(progId), clsid_(clsidText) {
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CLASSES_ROOT, (progId_ + "\\CLSID").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                    nullptr);
    // The size of a REG_SZ value includes the terminating null, hence the + 1.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsidText),
                   static_cast<DWORD>(std::string(clsidText).size() + 1));
    RegCloseKey(key);
    if (context & CLSCTX_LOCAL_SERVER) {
        // Other processes look for the running server by its class; the
        // program is never started while this one serves it.
        const std::string program = "/bin/false";
        RegCreateKeyExA(HKEY_CLASSES_ROOT, ("CLSID\\" + clsid_ + "\\LocalServer32").c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(program.c_str()),
                       static_cast<DWORD>(program.size() + 1));
        RegCloseKey(key);
    }
    CLSID clsid{};
    CLSIDFromProgID(ToWide(progId_, CP_UTF8).c_str(), &clsid);
    // REGCLS_MULTIPLEUSE lets one registration serve repeated activations. The cookie is the only
    // handle for revoking it.
    CoRegisterClassObject(clsid, MakeComObject<ObjectFactory>(object).Get(), context, REGCLS_MULTIPLEUSE, &cookie_);
}

// Stops serving the class before its names vanish. Both keys are deleted with everything below
// them, including what was there beforehand, so use a ProgID and CLSID that belong to the test
// alone.
RegisteredObject::~RegisteredObject() {
    CoRevokeClassObject(cookie_);
    RegDeleteTreeA(HKEY_CLASSES_ROOT, progId_.c_str());
    RegDeleteTreeA(HKEY_CLASSES_ROOT, ("CLSID\\" + clsid_).c_str());
}

}  // namespace mv::browserbar::testing
