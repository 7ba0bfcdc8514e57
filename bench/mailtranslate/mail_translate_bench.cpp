// Judging and building 5 KB English mails with an instant engine, the
// settings read from the registry for every mail as the translation thread
// does. Target: at least 200 mails per second on one core.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "mailproxy/mail/mail_coder.h"
#include "mailproxy/translate/testing/fake_engine.h"
#include "mailproxy/translate/translated_mail_builder.h"
#include "mailproxy/translate/translation_decision.h"
#include "platform/com/apartment.h"
#include "platform/win32/registry.h"

namespace {

// The work sits in the initialiser of a static, so it runs once per process however often the
// benchmark function is called. mkdtemp writes the chosen name over the X's, which is why folder
// is a writable static array; being static, it can also be read by the exit handler, which
// captures nothing.
void UseOwnRegistry() {
    static char folder[] = "/tmp/mv-mail-translate-bench-XXXXXX";
    static const bool made = [] {
        if (!mkdtemp(folder)) abort();
        mv::registry::UseFolder(folder);
        atexit([] {
            // With an error_code, remove_all reports a file system failure there instead of
            // throwing out of the exit handler.
            std::error_code error;
            std::filesystem::remove_all(folder, error);
        });
        return true;
    }();
    (void)made;
}

// About 5 KB of English paragraphs, some quoted.
mv::mail::Lines EnglishMail() {
    mv::mail::Lines lines = {"From: Someone <someone@example.com>", "To: you@example.com", "Subject: Plans for the week",
                             "Content-Type: text/plain; charset=us-ascii", ""};
    std::size_t size = 0;
    // size counts sentence lines plus two for a line end, not headers or blank lines. A plain line
    // adds 80 and a quoted one 82, so the loop stops at 5138 after 64 sentences, 9 of them quoted.
    for (int i = 0; size < 5 * 1024; ++i) {
        const std::string line = (i % 7 == 3 ? "> " : "") + std::string("We will meet at the office on Monday and ") +
                                 "talk about the new plan for the team.";
        size += line.size() + 2;
        lines.push_back(line);
        if (i % 5 == 4) lines.emplace_back();
    }
    return lines;
}

void BM_JudgeAndBuildEnglishMail(benchmark::State& state) {
    UseOwnRegistry();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    {
        // The inner scope destroys the installation, engine and builder before CoUninitialize
        // runs.
        mv::mail::testing::FakeEngineInstallation installation;
        mv::mail::Tenzo2000Engine engine;
        engine.Open();
        mv::mail::TranslatedMailBuilder builder(engine);
        const mv::mail::Lines lines = EnglishMail();
        const mv::mail::MailCoder coder;
        for (auto _ : state) {
            // A fresh mail per round, since the steps below work on the mail in place.
            mv::mail::EMail2 mail;
            mail.SetMail(lines);
            mail.SetFlat(true);
            bool built = coder.DecodeTextParts(mail) && mv::mail::ShouldTranslate(mail) &&
                         builder.BuildTranslatedMail(mail) && coder.EncodeTextParts(mail);
            if (!built) state.SkipWithError("the mail was not translated");
            mv::mail::testing::FakeEngine().sources.clear();
            mv::mail::testing::FakeEngine().htmlAtCall.clear();
        }
        // One item is one mail, so items per second reads directly against the target.
        state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
        engine.Close();
    }
    CoUninitialize();
}
BENCHMARK(BM_JudgeAndBuildEnglishMail)->Unit(benchmark::kMillisecond);

}  // namespace
