/*
 * Turns a language name into a code page by way of its character set, and answers which code pages
 * the system has installed. Both installed-page queries go through Installed, which enumerates
 * once per list under its once_flag and then only reads. The system's callback receives nothing
 * but the code page text, so g_filling tells it which list to fill.
 */
#include "webproxy/page/code_pages.h"

#include <algorithm>
#include <deque>
#include <mutex>

namespace mv::page {
namespace {

struct LanguageCharset {
    std::string_view name;
    std::uint8_t charset;
};

constexpr LanguageCharset kLanguages[] = {
    {"Japanese", 128}, {"Korean", 129}, {"Arabic", 178}, {"Chinese", 136}, {"Russian", 204},
};

struct CharsetCodePage {
    std::uint8_t charset;
    int codePage;
};

constexpr CharsetCodePage kCharsets[] = {
    {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},  {161, 1253}, {162, 1254},
    {163, 1258}, {177, 1255}, {178, 1256}, {204, 1251}, {222, 874},  {238, 1250},
};

// Filled once, by the first thread that asks; read-only afterwards.
struct InstalledList {
    std::once_flag filled;
    std::vector<std::string> codePages;
};

BOOL (*g_enumerate)(CODEPAGE_ENUMPROCA, DWORD) = &EnumSystemCodePagesA;
// A deque, because growing at the end leaves existing elements in place: g_list and references
// handed out by Installed stay valid, and a once_flag could not be moved.
std::deque<InstalledList> g_lists(1);  // a replaced list stays, since it may still be read
InstalledList* g_list = &g_lists.back();
InstalledList* g_filling = nullptr;

BOOL AppendCodePage(LPSTR codePage) {
    g_filling->codePages.emplace_back(codePage);
    // TRUE asks the system to go on with the next code page.
    return TRUE;
}

const std::vector<std::string>& Installed() {
    InstalledList* list = g_list;
    std::call_once(list->filled, [list] {
        g_filling = list;
        g_enumerate(&AppendCodePage, CP_INSTALLED);
        g_filling = nullptr;
    });
    return list->codePages;
}

}  // namespace

std::uint8_t CharsetOfLanguageName(std::string_view name) {
    for (const LanguageCharset& entry : kLanguages)
        if (entry.name == name) return entry.charset;
    return 0;
}

int CodePageOfCharset(std::uint8_t charset) {
    for (const CharsetCodePage& entry : kCharsets)
        if (entry.charset == charset) return entry.codePage;
    return 1252;
}

// "Russian" gives 204 and then 1251; an unlisted name gives 0, which has no entry and so becomes
// 1252.
int CodePageForLanguageName(std::string_view name) { return CodePageOfCharset(CharsetOfLanguageName(name)); }

std::vector<std::string> InstalledCodePages() { return Installed(); }

bool IsCodePageInstalled(int codePage) {
    std::string text = std::to_string(codePage);
    // The list holds decimal text, so the comparison is made on strings.
    if (text == "51932" || text == "50220") text = "932";
    const std::vector<std::string>& installed = Installed();
    return std::find(installed.begin(), installed.end(), text) != installed.end();
}

void SetCodePageEnumeratorForTesting(BOOL (*enumerate)(CODEPAGE_ENUMPROCA, DWORD)) {
    g_enumerate = enumerate;
    // A once_flag cannot be rearmed, so a fresh list is what makes the next query enumerate again.
    g_list = &g_lists.emplace_back();
}

}  // namespace mv::page
