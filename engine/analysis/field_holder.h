#pragma once
// A record that holds one value, read and written whole (the formality
// setting of the translation options is kept in one).

namespace mv {

template <class T>
class FieldHolder {
public:
    FieldHolder() = default;
    explicit FieldHolder(T value) : value_(value) {}

    T Get() const { return value_; }
    void Set(T value) { value_ = value; }

private:
    T value_{};
};

}  // namespace mv
