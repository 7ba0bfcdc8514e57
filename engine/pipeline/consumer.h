#pragma once
// The consuming end of a pipeline stage: it pulls from its link, the
// producer side of the stage before it, which it does not own.

namespace mv {

class Producer;

class Consumer {
public:
    virtual ~Consumer() = default;
    virtual Producer* Link() const { return link_; }
    virtual void SetLink(Producer* link) { link_ = link; }

protected:
    Consumer() = default;
    Consumer(const Consumer&) = delete;
    Consumer& operator=(const Consumer&) = delete;

    Producer* link_ = nullptr;
};

}  // namespace mv
