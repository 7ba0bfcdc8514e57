/*
 * Builds the add-ins' messages, writes them to the log and passes them to whatever shows boxes in
 * the host. An exception is first reduced to a number and a description, then worded for the
 * add-in, and ends in ShowAddinMessage like any plain message. Logging comes first, so a presenter
 * that is absent or throws loses nothing already written. The presenter is shared by the whole
 * process and is reached only under its lock.
 */
#include "officeaddins/common/addin_messages.h"

#include <fcntl.h>
#include <unistd.h>

#include <ctime>
#include <mutex>

#include "examples/applet/user_data_folder.h"
#include "platform/hosts/office/office_error.h"
#include "platform/win32/codepage.h"

namespace mv::officeaddins {

namespace {

std::mutex& PresenterLock() {
    static std::mutex lock;
    return lock;
}

// Created on first use, so it exists even for a caller that runs during static initialisation.
// Hold PresenterLock while using the reference.
MessagePresenter& CurrentPresenter() {
    static MessagePresenter presenter;
    return presenter;
}

std::string Utf8(std::u16string_view text) { return ToNarrow(text, CP_UTF8); }

// One entry: time and title on a line, the text's lines, a blank line.
void AppendToLog(std::u16string_view title, std::u16string_view text) {
    const std::string path = AddinLogPath();
    // Without a user data folder the entry is dropped, and the box is still shown.
    if (path.empty()) return;
    std::string body = Utf8(text);
    std::string lines;
    for (std::size_t i = 0; i < body.size(); ++i) {
        // The CR of a CR LF pair is skipped and a lone CR becomes LF: "a\r\nb\rc" is logged as
        // three lines.
        if (body[i] == '\r' && i + 1 < body.size() && body[i + 1] == '\n') continue;
        lines += body[i] == '\r' ? '\n' : body[i];
    }
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // Times in the log are UTC, so they do not depend on the time zone of the machine.
    gmtime_r(&now, &utc);
    char stamp[32] = {};
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &utc);
    const std::string entry = std::string(stamp) + " " + Utf8(title) + "\n" + lines + "\n\n";
    // One append write per entry, so two offices' entries never interleave.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const ssize_t written = ::write(fd, entry.data(), entry.size());
    (void)written;
    ::close(fd);
}

}  // namespace

AddinError AddinErrorOf(const std::exception& error) {
    // The cast needs the original object: an exception copied into a plain std::exception on the
    // way here would lose its number.
    if (const auto* office = dynamic_cast<const office::OfficeError*>(&error))
        return {office->number(), ToWide(office->what(), CP_UTF8)};
    return {kInternalErrorNumber, ToWide(error.what(), CP_UTF8)};
}

std::u16string ReportAddinErrorText(const AddinIdentity& identity, const AddinError& error, std::u16string_view place) {
    // Only add-ins with the flag set replace error 4605 by this advice. For the others it goes
    // through the general text with its number.
    if (identity.caretInHeaderBox && error.number == kCaretInMailHeaderError)
        return u"キャレット（選択範囲）がメールヘッダーの中にあるときは実行できません。\r\n"
               u"キャレット（選択範囲）が本文の中にある状態で実行してください。";
    std::u16string text = u"An error occurred in the COM add-in named '";
    text += identity.title;
    text += u"'.\r\n";
    // With an empty place this line stays blank, so the error number is still on the line after
    // it.
    text += place;
    text += u"\r\nError #:";
    text += ToWide(std::to_string(error.number), CP_UTF8);
    text += u"\r\n";
    text += error.description;
    return text;
}

void ShowAddinMessage(std::u16string_view text, MessageIcon icon, std::u16string_view title) {
    AppendToLog(title, text);
    MessagePresenter presenter;
    {
        std::lock_guard<std::mutex> guard(PresenterLock());
        // The presenter is copied under the lock and called outside it. The mutex is not
        // recursive, so a presenter that itself shows a message or sets another presenter would
        // otherwise deadlock.
        presenter = CurrentPresenter();
    }
    if (!presenter) return;
    try {
        presenter(title, text, icon);
    } catch (...) {
        // A box the host cannot show is already in the log.
    }
}

void ReportAddinError(const AddinIdentity& identity, const AddinError& error, std::u16string_view place) {
    ShowAddinMessage(ReportAddinErrorText(identity, error, place), MessageIcon::None);
}

void ReportAddinError(const AddinIdentity& identity, const std::exception& error, std::u16string_view place) {
    ReportAddinError(identity, AddinErrorOf(error), place);
}

// A message that has already taken its copy may still call the old presenter after this returns,
// so what that one uses must live long enough.
void SetAddinMessagePresenter(MessagePresenter presenter) {
    std::lock_guard<std::mutex> guard(PresenterLock());
    CurrentPresenter() = std::move(presenter);
}

std::string AddinLogPath() {
    std::string folder;
    if (!applet::GetUserDataFolder("", folder)) return {};
    // No separator is added, so the folder has to end with one.
    return folder + kAddinLogName;
}

}  // namespace mv::officeaddins
