// A client of the Japanese-to-English window in a process of its own, for the
// test that kills a client in the middle of a translation: it opens the
// window and translates a long text, then waits to be killed.

#include <unistd.h>

#include <string>

#include "officeaddins/common/tx_trans.h"
#include "platform/com/apartment.h"
#include "platform/com/remote/remote.h"

int main() {
    using namespace mv::officeaddins;
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 1;
    mv::com::SetLocalServersRunApart(true);
    OutlookTXTrans client;
    if (!client.CreateTransWindow(1)) return 2;
    std::u16string title = u"和英翻訳", text, translated;
    for (int i = 0; i < 200000; ++i) text += u"犬が走る。\r\n";
    if (!client.ShowTransWindow(title, static_cast<std::int32_t>(text.size()))) return 3;
    client.TranslateByTransWindow(text, translated);
    for (;;) pause();
}
