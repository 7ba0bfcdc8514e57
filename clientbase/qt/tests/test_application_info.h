/*
 * Gives the tests a fixed program identity, whose default name also begins the value names under
 * which the property sheet tests look up their stored page state.
 */
#pragma once
// The tests' program description.

#include <string>

#include "clientbase/qt/application_info.h"

namespace mv::client::testing {

class TestApplicationInfo : public ApplicationInfo {
public:
    explicit TestApplicationInfo(std::string name = "Merovance Test Program", std::string title = "Test Program")
        : name_(std::move(name)), title_(std::move(title)) {}
    std::string ApplicationName() const override { return name_; }
    std::string DisplayTitle() const override { return title_; }

private:
    std::string name_;
    std::string title_;
};

}  // namespace mv::client::testing
