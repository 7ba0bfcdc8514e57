#include "webproxy/page/mutex_string_producer.h"

#include "engine/pipeline/token_id_generator.h"
#include "engine/pipeline/token_text_store.h"
#include "engine/pipeline/token_type_ids.h"

namespace mv::page {

void MutexStringProducer::Append(std::u16string_view text) {
    {
        std::unique_lock<std::mutex> hold(lock_);
        if (window_ != 0) taken_.wait(hold, [&] { return closed_ || text_.size() - position_ <= window_; });
        if (closed_) return;
        // What the worker has taken is never read again.
        if (position_ == text_.size()) {
            text_.clear();
            position_ = 0;
        }
        text_ += text;
    }
    event_.Set();
}

void MutexStringProducer::Close() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        closed_ = true;
        noMore_ = true;
        text_.clear();
        text_.shrink_to_fit();
        position_ = 0;
    }
    taken_.notify_all();
    event_.Set();
}

void MutexStringProducer::End() {
    {
        std::lock_guard<std::mutex> hold(lock_);
        noMore_ = true;
    }
    event_.Set();
}

bool MutexStringProducer::InputAtHand() const {
    std::lock_guard<std::mutex> hold(lock_);
    return position_ < text_.size() || noMore_;
}

void MutexStringProducer::WaitForInput() {
    while (!InputAtHand()) {
        const HANDLE handle = event_.Handle();
        // A wait that cannot be made would never end: take it as the end.
        if (WaitPumpingMessages(1, &handle) == WAIT_FAILED) End();
    }
}

Token MutexStringProducer::NextToken() {
    for (;;) {
        WaitForInput();
        std::lock_guard<std::mutex> hold(lock_);
        if (position_ < text_.size()) {
            // All the text at hand at once: one lock and one token for what
            // the engine wrote since, not for every character of it.
            const Token token = tokenIdGenerator_->NewToken(tokentype::Word);
            tokenTextStore_->SetText(token, &text_[position_], text_.size() - position_);
            position_ = text_.size();
            taken_.notify_all();
            return token;
        }
        if (noMore_) return tokenIdGenerator_->NewToken(tokentype::EndOfFile);
    }
}

}  // namespace mv::page
