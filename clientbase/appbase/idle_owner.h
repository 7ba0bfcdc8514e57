#pragma once
// A list of objects that want a share of the program's idle time. The list
// is guarded, so idlers may be added and removed from any thread; they are
// called on the program's main thread.

#include <mutex>
#include <vector>

namespace mv::client {

class IdleOwner {
public:
    class Idler {
    public:
        // True when it wants more idle time soon.
        virtual bool OnIdle() = 0;

    protected:
        ~Idler() = default;
    };

    IdleOwner();
    virtual ~IdleOwner() = default;
    IdleOwner(const IdleOwner&) = delete;
    IdleOwner& operator=(const IdleOwner&) = delete;

    // Calls every idler in list order, also after one asked for more time;
    // true when any did. An idler removed during the walk (by itself or by
    // another idler) is not called any more; one added is called next time.
    virtual bool RunIdlers();
    // Appends, also a pointer already listed (it is then called twice).
    virtual void AddIdler(Idler* idler);
    // Removes the first entry of the pointer, if any.
    virtual void RemoveIdler(Idler* idler);
    virtual void RemoveAllIdlers();

private:
    std::recursive_mutex lock_;
    std::vector<Idler*> idlers_;
    unsigned long generation_ = 0;  // counts removals, so a walk knows when to look again
};

}  // namespace mv::client
