// The bar's members as its page calls them, and the page operations.

#include "browserbar/translation_bar.h"

#include "browserbar/page_element.h"
#include "platform/com/bstr.h"

namespace mv::browserbar {

// Serves the page's calls on the bar and works on the page's elements. Display text passes through
// a locked buffer: a put appends to it and runs a page function, and a get hands it over and
// empties it. Clicks and edits search upwards for the table around an element and keep its element
// collection, row id and word id, which highlighting, cell replacement and focusing then use.
// Redrawing and re-translating are left to the band, by message. Exceptions from reading or
// writing page elements are caught here.
std::u16string_view PageFunctionName(PageFunction function) {
    switch (function) {
    case PageFunction::ClearTranslatedHTML: return u"ClearTranslatedHTML";
    case PageFunction::AddTranslatedHTML: return u"AddTranslatedHTML";
    case PageFunction::EnableSideBySide: return u"EnableSideBySide";
    case PageFunction::DisableSideBySide: return u"DisableSideBySide";
    case PageFunction::VisibleStop: return u"VisibleStop";
    case PageFunction::InvisibleStop: return u"InvisibleStop";
    case PageFunction::pointSet: return u"pointSet";
    }
    return u"";
}

TranslationBar::TranslationBar(BarView& view, BarHost& host, std::u16string settingsKey)
    : view_(view), host_(host), settingsKey_(std::move(settingsKey)) {}

TranslationBar::~TranslationBar() {
    // The session keeps a bare pointer to the bar and can outlive it while the engine holds a
    // reference; detaching keeps late callbacks from reaching a destroyed bar.
    if (session_) session_->Detach();
}

void TranslationBar::Run(PageFunction function, long argument) { view_.RunFunction(function, argument); }

HRESULT TranslationBar::get_DisplayHTML(BSTR* pVal) {
    if (!pVal) return S_OK;
    std::lock_guard lock(displayLock_);
    *pVal = Bstr(displayText_).Detach();
    // Cleared under the same lock as the copy, so text from another put is either in this read or
    // left for the next. Puts of "A" and "B" read as "AB", then as an empty string.
    displayText_.clear();
    return S_OK;
}

HRESULT TranslationBar::put_DisplayHTML(BSTR newVal) {
    if (newVal) {
        {
            // The lock ends before Run: a page script that reads DisplayHTML during that call
            // would otherwise lock this non-recursive mutex again on the same thread.
            std::lock_guard lock(displayLock_);
            displayText_ += BstrView(newVal);
        }
        Run(PageFunction::AddTranslatedHTML);
    } else {
        {
            std::lock_guard lock(displayLock_);
            displayText_.clear();
        }
        Run(PageFunction::ClearTranslatedHTML);
    }
    return S_OK;
}

// Values other than 1 and 2 fall back to translation only, so a put of 5 reads back as 0.
int TranslationBar::LayoutOfSideBySide(LONG value) {
    if (value == 2) return kInterlinear;
    if (value == 1) return kSideBySide;
    return kTranslationOnly;
}

LONG TranslationBar::SideBySideOfLayout(int layout) {
    if (layout == kInterlinear) return 2;
    if (layout == kSideBySide) return 1;
    return 0;
}

HRESULT TranslationBar::get_SideBySide(LONG* pVal) {
    if (pVal) *pVal = SideBySideOfLayout(layout_);
    return S_OK;
}

HRESULT TranslationBar::put_SideBySide(LONG newVal) {
    layout_ = LayoutOfSideBySide(newVal);
    try {
        if (FAILED(InfoServer().SetLayout(host_.BrowserWindow(), layout_))) return S_OK;
    } catch (...) {
        return S_OK;
    }
    host_.PostBandMessage(kRedraw);
    return S_OK;
}

HRESULT TranslationBar::put_EnabledViewType(LONG newVal) {
    Run(newVal ? PageFunction::EnableSideBySide : PageFunction::DisableSideBySide);
    return S_OK;
}

HRESULT TranslationBar::put_VisibleStop(LONG newVal) {
    Run(newVal ? PageFunction::VisibleStop : PageFunction::InvisibleStop);
    return S_OK;
}

HRESULT TranslationBar::ScriptStopTranslate() {
    try {
        // Without a helper there is nothing to stop, and asking for one here would create it.
        if (helper_) HelperWithEngine().StopTranslate();
    } catch (...) {
    }
    return S_OK;
}

HRESULT TranslationBar::ReTranslate(IDispatch* dispSrcElement) {
    try {
        // The old highlight goes first because Highlight finds the word through rowElements_,
        // which the next line drops.
        Highlight(false);
        rowElements_.Reset();
        pendingText_ = TextMember(dispSrcElement, u"innerText");
        FindRow(dispSrcElement);
    } catch (...) {
    }
    host_.PostBandMessage(kRetranslateRow);
    return S_OK;
}

HRESULT TranslationBar::OnClickContents(IDispatch* dispEvent) {
    try {
        const long x = NumberMember(dispEvent, u"x");
        const long y = NumberMember(dispEvent, u"y");
        PutMember(dispEvent, u"cancelBubble", Variant(true));
        const ComPtr<IDispatch> element = view_.ElementFromPoint(x, y);
        if (element && TextMember(element.Get(), u"tagName") == u"LABEL") SelectWord(element.Get());
    } catch (...) {
    }
    return S_OK;
}

void TranslationBar::ForgetRow() {
    rowElements_.Reset();
    rowId_.clear();
    wordId_.clear();
}

// Climbs from the element, remembering the id of the last TR passed, until a TBODY or the id G.
// From a label in row "S3" it stores "S3" as rowId_ and keeps the elements under the TBODY, other
// rows included.
void TranslationBar::FindRow(IDispatch* element) {
    rowElements_.Reset();
    try {
        std::u16string rowId;
        // Bounded by the page's depth: every step goes one parent up.
        for (ComPtr<IDispatch> at(element); at; at = ObjectMember(at.Get(), u"parentElement")) {
            const std::u16string tag = TextMember(at.Get(), u"tagName");
            const std::u16string id = TextMember(at.Get(), u"id");
            if (tag == u"TBODY" || id == u"G") {
                rowElements_ = ObjectMember(at.Get(), u"all");
                rowId_ = rowId;
                return;
            }
            if (tag == u"TR") rowId = id;
        }
    } catch (...) {
        rowElements_.Reset();
    }
}

namespace {

// Calls `visit` with every element of a collection until it returns false.
template <class Visit>
void ForEachElement(IDispatch* elements, Visit visit) {
    if (!elements) return;
    const long count = NumberMember(elements, u"length");
    for (long i = 0; i < count; ++i) {
        const Variant index(static_cast<LONG>(i));
        Variant item = CallMember(elements, u"item", &index);
        if (V_VT(&item) != VT_DISPATCH || !V_DISPATCH(&item)) continue;
        if (!visit(V_DISPATCH(&item))) return;
    }
}

}  // namespace

void TranslationBar::Highlight(bool on) {
    if (wordId_.empty()) return;  // an empty id would match every element without one
    try {
        ForEachElement(rowElements_.Get(), [&](IDispatch* element) {
            if (TextMember(element, u"id") == wordId_) {
                const ComPtr<IDispatch> style = ObjectMember(element, u"style");
                if (style) PutMember(style.Get(), u"color", Variant(on ? u"red" : u"black"));
            }
            return true;
        });
    } catch (...) {
    }
}

// The order matters: the old word is reset through the old elements and id, then both are
// replaced, then the new word is coloured.
void TranslationBar::SelectWord(IDispatch* label) {
    Highlight(false);
    FindRow(label);
    try {
        wordId_ = TextMember(label, u"id");
    } catch (...) {
        // An empty id turns the Highlight below into a no-op, so the previous word is not coloured
        // again.
        wordId_.clear();
    }
    Highlight(true);
}

void TranslationBar::ReplaceTargetCell(const std::u16string& html) {
    Highlight(false);
    try {
        ForEachElement(rowElements_.Get(), [&](IDispatch* element) {
            if (TextMember(element, u"id") != u"J") return true;
            PutMember(element, u"innerHTML", Variant(std::u16string_view(html)));
            // Stops at the first J cell; the write has changed the page under a collection whose
            // length was read before the loop.
            return false;
        });
    } catch (...) {
    }
    Highlight(true);
}

void TranslationBar::FocusSourceCells() {
    try {
        ForEachElement(rowElements_.Get(), [&](IDispatch* element) {
            // Matching DIVs are focused one after another, so the last match in the collection is
            // the last to get the focus.
            if (TextMember(element, u"tagName") == u"DIV" && TextMember(element, u"id").starts_with(u"SRC"))
                CallMember(element, u"focus");
            return true;
        });
    } catch (...) {
    }
}

}  // namespace mv::browserbar
