// The bar's members, its road and the dictionary merge, with a recording
// helper, a page-information server double and a page that runs its
// functions on an emulated result area.

#include "browserbar/translation_bar.h"

#include <gtest/gtest.h>

#include "browserbar/tests/road_doubles.h"
#include "platform/com/apartment.h"
#include "platform/com/bstr.h"
#include "platform/win32/codepage.h"
#include "platform/win32/registry.h"

namespace mv::browserbar {
namespace {

using namespace testing;

// Both numbers are padded to eight places after a space. 13 is the length of "One. Two. Ok.", the
// text of the progress test below.
const std::u16string kProgress0 = u"English to Japanese エンジンにて翻訳中.        0 /       13";

// The bar is built on a fake view and host, which it gets as arguments, and on a helper and a
// server, which it has to find through COM. A test starts a run on the bar, plays the engine's
// part through the helper and then looks at the view's result, the host's posted messages and the
// calls the helper noted.
class BarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // COM has to be up on this thread before the doubles can be registered. A failure here
        // ends the set-up at once.
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
        // The bar is given neither the helper nor the server, so both doubles are published under
        // the ProgIDs it reaches them by.
        helperRegistration = std::make_unique<RegisteredObject>(
            "TenzoHelper.XlateHelper", "{7B2E0C51-2B7D-4E8F-9C3A-5D4B6E7F8A91}", helper.As<IUnknown>().Get());
        serverRegistration = std::make_unique<RegisteredObject>(
            "TenzoInfoStore.IEInfoServer", "{7B2E0C52-2B7D-4E8F-9C3A-5D4B6E7F8A91}", server.As<IUnknown>().Get());
        bar = MakeComObject<TranslationBar>(view, host, u"Software\\Merovance\\TenzoIEAddin\\HBar");
        // The bar takes the view in its constructor and the view needs the bar in return, so this
        // second half of the link is made once the bar exists.
        view.bar = bar.Get();
        // An empty list set this way still has its end mark. That matters because a list without
        // one makes the bar give up before it starts a translation, as the merge test shows.
        helper->engine->preferences->SetDictionaries({});
        helper->otherEngine->preferences->SetDictionaries({});
    }
    void TearDown() override {
        // The bar stops and is released while the doubles are still registered. The registrations
        // go next, and CoUninitialize comes after them because undoing a registration needs COM.
        bar->Stop();
        bar.Reset();
        helperRegistration.reset();
        serverRegistration.reset();
        CoUninitialize();
    }

    // A whole-text run of the text, played with one sentence per entry.
    void WholeRun(const std::u16string& text, const std::vector<std::pair<int, std::u16string>>& sentences) {
        // Each entry of a played run gives the number of source characters the engine consumed and
        // the translation it wrote for them. The pending text must be set first, because that is
        // what the bar translates.
        bar->SetPendingText(text);
        bar->TranslateWholeText();
        helper->PlayRun(sentences);
    }
    std::vector<std::u16string> Sources() const {
        std::vector<std::u16string> sources;
        for (const SentenceRecord& record : bar->Session()->Records()) sources.push_back(record.source);
        return sources;
    }

    // Members are destroyed in reverse order, so the bar, declared last, goes before the view and
    // the host it was built on.
    FakeView view;
    FakeHost host;
    ComPtr<RecordingHelper> helper = MakeComObject<RecordingHelper>();
    ComPtr<FakeInfoServer> server = MakeComObject<FakeInfoServer>();
    std::unique_ptr<RegisteredObject> helperRegistration;
    std::unique_ptr<RegisteredObject> serverRegistration;
    ComPtr<TranslationBar> bar;
};

// ---------------------------------------------------------------- members

TEST_F(BarTest, SideBySideMapsToTheLayoutAndStoresIt) {
    // The property and the layout use different numbers: 2 means layout 0, 1 means layout 1, and
    // anything else, here 0 and 7, means layout 3. The layout is stored under window 77, and one
    // redraw is posted.
    for (const auto& [put, layout] : std::vector<std::pair<LONG, int>>{{2, 0}, {1, 1}, {0, 3}, {7, 3}}) {
        host.posted.clear();
        EXPECT_EQ(S_OK, bar->put_SideBySide(put));
        EXPECT_EQ(layout, bar->Layout()) << put;
        EXPECT_EQ(layout, server->layouts[77]) << put;
        EXPECT_EQ((std::vector<BandMessage>{kRedraw}), host.posted) << put;
    }
    // Reading back loses a distinction, because layouts 2 and 3 both give 0. A caller that reads 0
    // for layout 2 and puts it back ends up in layout 3.
    for (const auto& [layout, got] : std::vector<std::pair<int, LONG>>{{0, 2}, {1, 1}, {2, 0}, {3, 0}}) {
        bar->SetLayout(layout);
        LONG value = -1;
        EXPECT_EQ(S_OK, bar->get_SideBySide(&value));
        EXPECT_EQ(got, value) << layout;
    }
    // A layout the server could not store is no error to the caller, but no redraw is posted for
    // it.
    server->failLayout = true;
    host.posted.clear();
    EXPECT_EQ(S_OK, bar->put_SideBySide(2));
    EXPECT_TRUE(host.posted.empty());
}

TEST_F(BarTest, DisplayTextIsHandedToThePageOnce) {
    // The view now holds page functions back until Flush, so both texts are waiting before the
    // page fetches either.
    view.deferred = true;
    bar->put_DisplayHTML(Bstr(u"<b>a</b>").Get());
    bar->put_DisplayHTML(Bstr(u"b").Get());
    view.Flush();
    // The waiting texts are joined and handed over once: the first of the two page functions gets
    // both, and the second finds nothing left. Were the text not emptied on reading, "a" and "b"
    // would show twice.
    EXPECT_EQ(u"\u00a0<b>a</b>b", view.result);
    EXPECT_EQ((std::vector<std::u16string>{u"AddTranslatedHTML", u"AddTranslatedHTML"}), view.functions);

    // The view still defers, so the page has not taken "c" and the test can fetch it in the page's
    // place. The first read returns it and empties it, so the second read gets an empty string.
    bar->put_DisplayHTML(Bstr(u"c").Get());
    Bstr first, second;
    bar->get_DisplayHTML(first.ReleaseAndGetAddressOf());
    bar->get_DisplayHTML(second.ReleaseAndGetAddressOf());
    EXPECT_EQ(u"c", first.View());
    EXPECT_EQ(u"", second.View());

    bar->put_DisplayHTML(Bstr(u"d").Get());
    // A null text clears: it drops the waiting "d" and has the page run its clear function.
    bar->put_DisplayHTML(nullptr);
    bar->get_DisplayHTML(first.ReleaseAndGetAddressOf());
    EXPECT_EQ(u"", first.View());
    EXPECT_EQ(u"ClearTranslatedHTML", view.functions.back());

    view.functions.clear();
    bar->put_EnabledViewType(1);
    bar->put_EnabledViewType(0);
    // Any value other than 0 counts as on, so 5 shows the stop control just as 1 would.
    bar->put_VisibleStop(5);
    bar->put_VisibleStop(0);
    EXPECT_EQ((std::vector<std::u16string>{u"EnableSideBySide", u"DisableSideBySide", u"VisibleStop",
                                           u"InvisibleStop"}),
              view.functions);
}

TEST_F(BarTest, ClickingAWordLightsItAndItsCounterpart) {
    WholeRun(u"cat dog", {{7, u"猫犬"}});
    // Two rows with labels made by hand: the page as the bar wrote it.
    const std::u16string page =
        u"<table cols=3><tbody id='G'><tr id='S0'><th><div>1</div></th><td id='E'><div id='SRC0'>"
        u"<label id='0'>cat</label> <label id='1'>dog</label></div></td><td id='J'><div><label id='0'>猫</label>"
        u"<label id='1'>犬</label></div></td></tr></tbody><tbody id='G'><tr id='S1'><th><div>2</div></th>"
        u"<td id='E'><div id='SRC1'><label id='0'>bird</label></div></td><td id='J'><div><label id='0'>鳥"
        u"</label></div></td></tr></tbody></table>";
    // The raw element pointers below belong to this tree, so it has to stay alive to the end of
    // the test.
    const ComPtr<DomElement> dom = ParsePage(page);
    std::vector<DomElement*> all;
    dom->Descendants(all);
    // Label ids start again at 0 in every row, and the source and target cells of a row share
    // them. An id therefore picks a word only together with its row, found by climbing to the
    // nearest TR. For "1" in S0 this gives two labels, dog and 犬.
    const auto labels = [&](std::u16string_view id, std::u16string_view row) {
        std::vector<DomElement*> found;
        for (DomElement* e : all) {
            if (e->tag != u"LABEL" || e->id != id) continue;
            DomElement* up = e;
            while (up && up->tag != u"TR") up = up->parent;
            if (up && up->id == row) found.push_back(e);
        }
        return found;
    };
    // The view answers the click with the element set here, so the coordinates 3 and 4 do not
    // matter. The event's bubbling is cancelled even when the click hits no label.
    const auto click = [&](IDispatch* target) {
        view.hit = target;
        auto event = MakeComObject<DomEvent>(3, 4);
        EXPECT_EQ(S_OK, bar->OnClickContents(event.Get()));
        EXPECT_TRUE(event->bubbleCancelled);
    };

    // Index 0 is the label in the source cell; the loop then checks that its counterpart in the
    // target cell turned red with it.
    click(labels(u"1", u"S0")[0]);
    EXPECT_EQ(u"S0", bar->RowId());
    EXPECT_EQ(u"1", bar->WordId());
    for (DomElement* label : labels(u"1", u"S0")) EXPECT_EQ(u"red", label->color);
    for (DomElement* label : labels(u"0", u"S0")) EXPECT_EQ(u"", label->color);
    for (DomElement* label : labels(u"0", u"S1")) EXPECT_EQ(u"", label->color);

    click(labels(u"0", u"S1")[0]);
    // A label that was lit goes back to black, while one that was never lit keeps its empty
    // colour. The two values tell "reset" from "not touched".
    for (DomElement* label : labels(u"1", u"S0")) EXPECT_EQ(u"black", label->color);
    for (DomElement* label : labels(u"0", u"S1")) EXPECT_EQ(u"red", label->color);
    for (DomElement* label : labels(u"0", u"S0")) EXPECT_EQ(u"", label->color);

    // Off a label, and outside the page, nothing changes.
    click(all[0]);
    click(nullptr);
    EXPECT_EQ(u"0", bar->WordId());
    for (DomElement* label : labels(u"0", u"S1")) EXPECT_EQ(u"red", label->color);

    // The bar works on the row of the last label clicked, S1. Both target cells have the id J, so
    // the test finds the right one by its text 鳥, which the page double leaves in place when
    // innerHtml changes.
    bar->ReplaceTargetCell(u"<div>新</div>");
    DomElement* cell = dom->Find([](const DomElement& e) { return e.id == u"J" && e.text == u"鳥"; });
    EXPECT_EQ(u"<div>新</div>", cell->innerHtml);
    // Despite the plural name, focus goes just to the source cell of the current row: once to SRC1
    // and not at all to SRC0.
    bar->FocusSourceCells();
    EXPECT_EQ(1, dom->Find([](const DomElement& e) { return e.id == u"SRC1"; })->focused);
    EXPECT_EQ(0, dom->Find([](const DomElement& e) { return e.id == u"SRC0"; })->focused);
}

TEST_F(BarTest, AnEditWhoseRowIsNotFoundStillPostsOneRetranslation) {
    // The edited div has no tr above it, so the climb to a row id finds nothing. The bar must
    // still take the edited text and post its message.
    const ComPtr<DomElement> loose = ParsePage(u"<div id='SRC3'>Edited.</div>");
    DomElement* source = loose->Find([](const DomElement& e) { return e.id == u"SRC3"; });
    EXPECT_EQ(S_OK, bar->ReTranslate(source));
    EXPECT_EQ((std::vector<BandMessage>{kRetranslateRow}), host.posted);
    EXPECT_EQ(u"Edited.", bar->PendingText());
    // A null element is accepted as well and posts a second message.
    EXPECT_EQ(S_OK, bar->ReTranslate(nullptr));
    EXPECT_EQ(2u, host.posted.size());
}

// ---------------------------------------------------------------- whole-text runs

TEST_F(BarTest, AWholeTextRunCallsTheHelperInOrder) {
    bar->SetPendingText(u"One. Two.");
    bar->TranslateWholeText();
    // Apart from the first two calls, which set the pair and fetch its engine, every call is
    // preceded by SetCurrentEngine, so the helper acts on this bar's engine. StopTranslate comes
    // before StartTranslate, so that an earlier run is ended before the new one begins.
    EXPECT_EQ((std::vector<std::u16string>{
                  u"SetEnginePair", u"GetCurrentEngine", u"SetCurrentEngine(engine)", u"StopTranslate",
                  u"SetCurrentEngine(engine)", u"GetCurrentEnginePair", u"SetCurrentEngine(engine)",
                  u"GetNeedCodePage", u"SetCurrentEngine(engine)", u"GetAppFontInfo", u"SetCurrentEngine(engine)",
                  u"GetCurrentEnginePair", u"SetCurrentEngine(engine)", u"GetNeedCodePage",
                  u"SetCurrentEngine(engine)", u"GetAppFontInfo", u"SetCurrentEngine(engine)", u"StartTranslate"}),
              helper->calls);
    // All five server calls of one request name the same window, 77.
    EXPECT_EQ((std::vector<long>{77, 77, 77, 77, 77}), server->windows);
    // The request uses up the pending text, so a repeated request would not translate it again.
    EXPECT_EQ(u"", bar->PendingText());
    // The text size is applied once, before the first run.
    EXPECT_EQ(u"pointSet(12)", view.functions[0]);

    // Before the first pair the helper is handed no engine.
    helper->calls.clear();
    auto fresh = MakeComObject<TranslationBar>(view, host, u"Software\\Merovance\\TenzoIEAddin\\HBar");
    fresh->ScriptStopTranslate();  // no helper yet: nothing
    EXPECT_TRUE(helper->calls.empty());
    // The server is read before the helper is touched, so a failure there leaves no half-made
    // set-up behind.
    server->failReads = true;
    fresh->TranslateWholeText();
    EXPECT_TRUE(helper->calls.empty());  // a failing server read leaves the helper uncalled
    server->failReads = false;
    fresh->SetPendingText(u"x");
    fresh->TranslateWholeText();
    fresh->ScriptStopTranslate();
    // Once a request has gone through, the bar does have a helper, and the same script call that
    // did nothing before now reaches it.
    EXPECT_EQ(u"StopTranslate", helper->calls.back());
    fresh->Stop();
}

TEST_F(BarTest, AWholeTextRunShowsProgressThenItsRows) {
    bar->SetLayout(kSideBySide);
    bar->SetPendingText(u"One. Two. Ok.");
    bar->TranslateWholeText();
    // The engine's first question about progress is what makes the session draw its line and
    // switch the controls, before any text has been read.
    helper->Progress();
    EXPECT_EQ(kProgress0, view.result);
    EXPECT_TRUE(view.stopVisible);
    EXPECT_FALSE(view.boxEnabled);
    EXPECT_EQ(u"One. Two. Ok.", helper->ReadAll());
    helper->Note(5);
    EXPECT_EQ(u"English to Japanese エンジンにて翻訳中.        5 /       13", view.result);
    // "One. " is 5 characters and "Two. Ok." is 8, which together make up the 13 of the text.
    helper->Sentence(5, u"一。");
    helper->Sentence(8, u"二。");
    // Consuming the whole text does not end a run; the engine's closing Done does. Until then no
    // row is shown.
    EXPECT_TRUE(bar->Session()->Running());
    helper->Finish(true);
    EXPECT_EQ(0u, view.result.find(u"<table cols=3><tbody id='G'><tr id='S0'>")) << ToNarrow(view.result, CP_UTF8);
    EXPECT_NE(std::u16string::npos, view.result.find(u"<tr id='S1'>"));
    EXPECT_TRUE(view.boxEnabled);
    EXPECT_FALSE(view.stopVisible);

    // An aborted run empties the result and leaves the controls.
    bar->SetPendingText(u"Three.");
    bar->TranslateWholeText();
    helper->Progress();
    helper->Finish(false);
    EXPECT_EQ(u"", view.result);
    // The controls stay as the progress line left them, with the box disabled and stop visible,
    // because an aborted run clears the text and nothing else.
    EXPECT_FALSE(view.boxEnabled);
    EXPECT_TRUE(view.stopVisible);
}

TEST_F(BarTest, EmptyAndBlankSelections) {
    bar->SetPendingText(u"");
    // An empty selection never gets as far as starting the engine, so there is no run to play
    // here.
    bar->TranslateWholeText();
    EXPECT_EQ(u"", view.result);
    EXPECT_EQ(0, std::count(helper->calls.begin(), helper->calls.end(), u"StartTranslate"));

    bar->SetLayout(kSideBySide);
    // Blanks do go to the engine. The one sentence that consumes all 4 characters with an empty
    // output leaves no record, so the table's opening and closing tags stand with no row between
    // them.
    WholeRun(u" \t\r\n", {{4, u""}});
    EXPECT_EQ(u"<table cols=3></table>", view.result);
}

TEST_F(BarTest, ASecondSelectionDuringARunShowsOnlyItsRows) {
    bar->SetPendingText(u"First one.");
    bar->TranslateWholeText();
    helper->Progress();
    helper->ReadAll();
    helper->Sentence(10, u"最初。");
    // The double ends the stopped run at once; a real engine's Done comes later.
    const ComPtr<IDispatch> firstRun = helper->filter;
    WholeRun(u"Second.", {{7, u"二番目。"}});
    // This late Done reports success, and the first run does have a sentence. It must neither draw
    // that row nor disturb the table of the second run.
    firstRun.As<ISimpleTranslationProgress>()->Done(1);
    EXPECT_EQ(std::u16string::npos, view.result.find(u"最初")) << ToNarrow(view.result, CP_UTF8);
    EXPECT_NE(std::u16string::npos, view.result.find(u"二番目"));
    EXPECT_EQ((std::vector<std::u16string>{u"Second."}), Sources());
}

// ---------------------------------------------------------------- re-translation

class RetranslationTest : public BarTest {
protected:
    void SetUp() override {
        BarTest::SetUp();
        bar->SetLayout(kTranslationOnly);
        // The counts 3, 3, 3, 3 and 2 add up to the 14 characters of the text, so each letter with
        // its stop becomes a row of its own: five records, rows 0 to 4.
        WholeRun(u"A. B. C. D. E.", {{3, u"あ"}, {3, u"い"}, {3, u"う"}, {3, u"え"}, {2, u"お"}});
        ASSERT_EQ(5u, Sources().size());
    }
    // The user edits row `row` into `text` and presses Enter.
    void Edit(long row, const std::u16string& text) {
        const ComPtr<DomElement> page = ParsePage(view.result);
        const std::u16string id = u"S" + ToWide(std::to_string(row), CP_UTF8);
        // A cell's div lies two levels below its tr, so the id of its grandparent tells which row
        // it belongs to.
        DomElement* cell = page->Find([&](const DomElement& e) { return e.tag == u"DIV" && e.parent && e.parent->parent && e.parent->parent->id == id; });
        ASSERT_TRUE(cell);
        cell->text = text;
        // ReTranslate notes the row and the text and posts a message. The host double only records
        // messages, so the test makes the call that should follow, RetranslateRow, itself.
        bar->ReTranslate(cell);
        EXPECT_EQ(id, bar->RowId());
        // Calls and list reads are reset here, after the first run, so that what a test sees
        // afterwards comes from the re-translation alone.
        helper->calls.clear();
        server->listReads = 0;
        bar->RetranslateRow();
    }
};

TEST_F(RetranslationTest, TwoSentencesReplaceTheEditedRow) {
    Edit(3, u"New one. Two.");
    // The edited record is removed as soon as the re-translation starts, before a sentence has
    // arrived, so four of the five remain.
    EXPECT_EQ(4u, Sources().size());
    view.functions.clear();
    // "New one. " takes 9 characters and "Two." takes 4. Both go in where "D. " stood, one after
    // the other, which moves "E." from row 4 to row 5.
    helper->PlayRun({{9, u"新。"}, {4, u"二。"}});
    EXPECT_EQ((std::vector<std::u16string>{u"A. ", u"B. ", u"C. ", u"New one. ", u"Two.", u"E."}), Sources());
    // The page is redrawn once at the end of the run, not once per sentence.
    EXPECT_EQ((std::vector<std::u16string>{u"ClearTranslatedHTML", u"AddTranslatedHTML"}), view.functions);
    EXPECT_NE(std::u16string::npos, view.result.find(u"<tr id='S5'>"));
    EXPECT_NE(std::u16string::npos, view.result.find(u"<tr id='S4'><th rowspan='1'><div>5</div>"));
}

TEST_F(RetranslationTest, AnEditWithoutSentencesRemovesTheRecordAndRedrawsNothing) {
    Edit(1, u"  ");
    view.functions.clear();
    helper->PlayRun({{2, u""}});
    EXPECT_EQ((std::vector<std::u16string>{u"A. ", u"C. ", u"D. ", u"E."}), Sources());
    // The record is gone but the page is not told, so the view goes on showing the earlier table.
    EXPECT_TRUE(view.functions.empty());
}

TEST_F(RetranslationTest, RequestsDuringARunOrBeforeAnyRunAreIgnored) {
    bar->SetPendingText(u"Another.");
    bar->TranslateWholeText();
    helper->Progress();
    // The whole-text run is under way and stays open, so any call noted from here on would come
    // from the request that has to be ignored.
    helper->calls.clear();
    server->listReads = 0;
    bar->RetranslateRow();
    EXPECT_TRUE(helper->calls.empty());

    auto fresh = MakeComObject<TranslationBar>(view, host, u"Software\\Merovance\\TenzoIEAddin\\HBar");
    fresh->RetranslateRow();
    EXPECT_TRUE(helper->calls.empty());
    EXPECT_EQ(0, server->listReads);
}

TEST_F(RetranslationTest, TheSamePairIsSetUpAgainAndAnotherIsLeftAlone) {
    // The first of the server's four lists adds technical dictionaries. It changes after the first
    // run, so the new name can reach the engine only if the re-translation reads the lists again.
    server->lists[0] = {u"/d/new.tdej"};
    Edit(0, u"Edited.");
    // One set-up reads four lists: dictionaries to add and to remove, for technical and user
    // dictionaries.
    EXPECT_EQ(4, server->listReads);
    EXPECT_EQ((std::vector<std::u16string>{u"SetEnginePair", u"GetCurrentEngine", u"GetCurrentEnginePair",
                                           u"GetNeedCodePage", u"GetAppFontInfo", u"GetCurrentEnginePair",
                                           u"GetNeedCodePage", u"GetAppFontInfo", u"StartTranslate"}),
              helper->CallsWithoutEngine());
    EXPECT_EQ((std::vector<std::u16string>{u"/d/new.tdej"}), helper->engine->preferences->Dictionaries());
    // The run is played to its end, because an edit requested during a run would be ignored.
    helper->PlayRun({{7, u"編集。"}});

    // The window's pair changed since the table was made: the table's engine
    // translates the edit, and the server's lists are not read.
    server->pair = u"Other pair";
    Edit(1, u"Again.");
    EXPECT_EQ(0, server->listReads);
    EXPECT_EQ(u"SetCurrentEngine(engine)", helper->calls.front());
    EXPECT_EQ(0, std::count(helper->calls.begin(), helper->calls.end(), u"SetEnginePair"));
    EXPECT_EQ(u"StartTranslate", helper->calls.back());
    // The bar keeps the pair its table was made with, although the server now names another one.
    EXPECT_EQ(u"English to Japanese", bar->EnginePair());
}

// ---------------------------------------------------------------- dictionary merge

TEST_F(BarTest, TheServersDictionariesAreMergedIntoTheEnginesList) {
    // The four lists are, in order, technical and user dictionaries to add, then technical and
    // user dictionaries to remove.
    struct Case {
        const char* name;
        std::vector<std::u16string> engine;
        std::vector<std::u16string> lists[4];
        std::vector<std::u16string> merged;
    };
    // Each addition goes in front of its own kind, so x and then y end up as y, x. The kinds
    // follow a fixed order: .tmaej, .mvuej, technical, then built-in entries; readme.txt fits none
    // of them and is dropped. Names match without regard to case, so "New.td" adds nothing beside
    // "new.TD", and the engine's spelling is the one that stays.
    const std::vector<Case> cases = {
        {"a removed technical dictionary",
         {u"/d/a.tdej", u"/d/b.tdej"}, {{}, {}, {u"/d/a.tdej"}, {}}, {u"/d/b.tdej"}},
        {"two additions",
         {u"/d/a.tdej"}, {{u"/d/x.tdej", u"/d/y.td"}, {}, {}, {}}, {u"/d/y.td", u"/d/x.tdej", u"/d/a.tdej"}},
        {"kinds in their places",
         {u"builtin://sys", u"/d/u.mvuej", u"/d/a.tdej", u"/d/m.tmaej", u"/d/readme.txt"},
         {{}, {u"/d/v.mvuej"}, {}, {}},
         {u"/d/m.tmaej", u"/d/v.mvuej", u"/d/u.mvuej", u"/d/a.tdej", u"builtin://sys"}},
        {"a removed user dictionary",
         {u"/d/u.mvuej", u"/d/w.mvuej"}, {{}, {}, {}, {u"/d/w.mvuej"}}, {u"/d/u.mvuej"}},
        {"names compared without case, spelled as given",
         {u"/d/Tech.TDEJ", u"/d/new.TD", u"/d/Keep.tdej"},
         {{u"/d/New.td"}, {}, {u"/d/tech.tdej"}, {}},
         {u"/d/new.TD", u"/d/Keep.tdej"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The preferences are emptied first, so that a long list from one case leaves no entries
        // behind a shorter one in the next.
        helper->engine->preferences->values.clear();
        helper->engine->preferences->SetDictionaries(c.engine);
        for (int i = 0; i < 4; ++i) server->lists[i] = c.lists[i];
        WholeRun(u"x", {{1, u"x"}});
        EXPECT_EQ(c.merged, helper->engine->preferences->Dictionaries());
    }

    // A list without its empty end ends the request.
    helper->engine->preferences->values.clear();
    // The second argument leaves out the empty entry that ends the list.
    helper->engine->preferences->SetDictionaries({u"/d/a.tdej"}, false);
    helper->calls.clear();
    bar->SetPendingText(u"x");
    bar->TranslateWholeText();
    // The request stops right after the engine was fetched: no later set-up call is made and no
    // translation starts.
    EXPECT_EQ((std::vector<std::u16string>{u"SetEnginePair", u"GetCurrentEngine"}), helper->calls);
}

// ---------------------------------------------------------------- user dictionary

TEST_F(BarTest, TheWordReachesTheEditorWithTheBarsDirection) {
    struct Case {
        const char16_t* pair;
        bool editor;
        std::vector<std::u16string> commands;
    };
    // The number before the colon is the direction: 1 for Japanese to English and 0 for anything
    // else, including a pair the bar does not know.
    const std::vector<Case> cases = {
        {u"Japanese to English", true, {u"1:book"}},
        {u"English to Japanese", true, {u"0:book"}},
        {u"Other pair", true, {u"0:book"}},
        {u"Japanese to English", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(ToNarrow(c.pair, CP_UTF8) + (c.editor ? "" : ", no editor"));
        server->pair = c.pair;
        // The direction comes from the bar's own pair, which it takes over from the server during
        // a run. Without this run the new pair would not be in effect.
        WholeRun(u"x", {{1, u"x"}});
        ASSERT_EQ(c.pair, bar->EnginePair());
        auto editor = MakeComObject<RecordingEditor>();
        // The registration lives as long as one pass of the loop, so the last case really finds no
        // editor.
        std::unique_ptr<RegisteredObject> registration;
        if (c.editor) {
            registration = std::make_unique<RegisteredObject>(
                "PiloTQUserDictEditor2.Application", "{7B2E0C54-2B7D-4E8F-9C3A-5D4B6E7F8A91}",
                editor.As<IUnknown>().Get());
        }
        bar->RegisterInUserDictionary(u"book");
        // Without a registered editor the word goes nowhere, and the call must simply return. The
        // unregistered double then shows no command and no question about its window.
        EXPECT_EQ(c.commands, editor->commands);
        EXPECT_EQ(c.editor ? 1 : 0, editor->windowAsks);
    }
}

}  // namespace
}  // namespace mv::browserbar
