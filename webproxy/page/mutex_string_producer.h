#pragma once
// The translated text on its way from the engine's calls to the worker that
// writes the page: appended under a lock, handed out as one Word token of
// all the text at hand (the tokenizer reads a token's text in as many pieces
// as it needs), EOF once the input has ended and all is handed out.

#include <condition_variable>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/pipeline/producer.h"
#include "platform/win32/sync_event.h"

namespace mv::page {

class MutexStringProducer : public Producer {
public:
    // Waits while more than the window is waiting to be taken, so that a
    // page that the engine writes faster than the browser reads is held
    // only a window at a time; after Close the text goes nowhere.
    void Append(std::u16string_view text);
    // No more text comes; a waiting NextToken wakes up.
    void End();
    // The reader has gone: a waiting Append returns, later ones drop their text.
    void Close();
    // In UTF-16 units; 0 (the default) for no limit.
    void SetWindow(std::size_t units) { window_ = units; }

    // Waits, dispatching messages, until there is text or the input ended.
    Token NextToken() override;
    // The same wait, without taking anything.
    void WaitForInput();
    // Whether a token can be had without waiting for the engine, so that the
    // tokenizer writes out what it has before it waits.
    bool InputAtHand() const override;

private:
    mutable std::mutex lock_;
    std::u16string text_;  // what has not been handed out yet begins at position_
    std::size_t position_ = 0;
    bool noMore_ = false;
    bool closed_ = false;
    std::size_t window_ = 0;
    std::condition_variable taken_;
    SyncEvent event_;
};

}  // namespace mv::page
