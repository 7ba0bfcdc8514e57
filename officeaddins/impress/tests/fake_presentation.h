/*
 * Stands in for the office behind the presentation interfaces, so that translation code can run
 * over data a test builds in memory. A test fills a FakePresentation with shared shape and text
 * records, and the application, window, slide, shape and range objects are thin views made anew on
 * each call. An edit through a range lands in the shared record, so the test and later views both
 * see it. The application and its windows hold the FakePresentation by reference, so it must
 * outlive them.
 */
#pragma once
// A presentation in memory: windows, slides, shapes and text ranges whose
// Replace records where it found its text.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/hosts/office/office_error.h"
#include "platform/hosts/office/presentation_model.h"

namespace mv::officeaddins::impress::testing {

using namespace mv::office;

// The replace log and the read countdown sit in the record, not in the range, so they carry on
// across every range made over the same text.
struct FakeText {
    std::u16string text;
    std::vector<std::int32_t> replaced_at;  // where each Replace found its text
    // With -1 reads never fail, with 0 the next one throws. With 2, two reads succeed and each
    // later one throws, as the count then stays at 0.
    int fail_reads_after = -1;             // the reads that succeed before an error
};

class FakeTextRange : public PresentationTextRange {
public:
    explicit FakeTextRange(std::shared_ptr<FakeText> text) : text_(std::move(text)) {}
    std::u16string Text() override {
        if (text_->fail_reads_after == 0) throw OfficeError(OfficeErrorKind::Disposed, "gone");
        if (text_->fail_reads_after > 0) --text_->fail_reads_after;
        return text_->text;
    }
    std::int32_t Length() override { return static_cast<std::int32_t>(text_->text.size()); }
    // Searches from the zero-based offset `after`, a negative one counting as 0, and changes only
    // the first match. In "Go\rGo on", "Go" is found at 0 with after 0 and at 3 with after 1. The
    // two unnamed flags have no effect: the match is exact in case and may lie inside a word.
    // Without a match the text and the log stay as they were.
    bool Replace(const std::u16string& find, const std::u16string& replacement, std::int32_t after, bool,
                 bool) override {
        const std::size_t at = text_->text.find(find, static_cast<std::size_t>(std::max(after, 0)));
        if (at == std::u16string::npos) return false;
        text_->text.replace(at, find.size(), replacement);
        // The offset counts in the text as earlier replacements left it. Once "Alpha" in
        // "Alpha\rBeta" has become "〔Alpha〕", "Beta" is logged at 8, not 6.
        text_->replaced_at.push_back(static_cast<std::int32_t>(at));
        return true;
    }

private:
    std::shared_ptr<FakeText> text_;
};

struct FakeShapeData {
    int type = shape_type::kTextBox;
    bool has_text_frame = true;
    // Made even for shapes without a text frame, so TextRange has a record to point at unless a
    // test resets it.
    std::shared_ptr<FakeText> text = std::make_shared<FakeText>();
    std::vector<std::shared_ptr<FakeShapeData>> items;  // group items or table cells row by row
};

inline std::shared_ptr<FakeShapeData> TextShape(std::u16string text, int type = shape_type::kTextBox) {
    auto shape = std::make_shared<FakeShapeData>();
    shape->type = type;
    shape->text->text = std::move(text);
    return shape;
}

inline std::shared_ptr<FakeShapeData> Picture() {
    auto shape = std::make_shared<FakeShapeData>();
    shape->type = shape_type::kPicture;
    shape->has_text_frame = false;
    return shape;
}

// The container has no text frame of its own, so its text is reached only through the items. They
// are shared, so a test can keep a pointer to one and read it after the run.
inline std::shared_ptr<FakeShapeData> Container(int type, std::vector<std::shared_ptr<FakeShapeData>> items) {
    auto shape = std::make_shared<FakeShapeData>();
    shape->type = type;
    shape->has_text_frame = false;
    shape->items = std::move(items);
    return shape;
}

class FakeShape : public PresentationShape {
public:
    explicit FakeShape(std::shared_ptr<FakeShapeData> data) : data_(std::move(data)) {}
    int Type() override { return data_->type; }
    bool HasTextFrame() override { return data_->has_text_frame; }
    bool HasText() override { return data_->has_text_frame && !data_->text->text.empty(); }
    std::unique_ptr<PresentationTextRange> TextRange() override {
        return std::make_unique<FakeTextRange>(data_->text);
    }
    std::vector<std::unique_ptr<PresentationShape>> GroupItems() override { return Items(shape_type::kGroup); }
    std::vector<std::unique_ptr<PresentationShape>> TableCells() override { return Items(shape_type::kTable); }

private:
    // Gives the children only when the shape is of the type asked for: GroupItems on a table is an
    // empty list, not an error.
    std::vector<std::unique_ptr<PresentationShape>> Items(int type) {
        std::vector<std::unique_ptr<PresentationShape>> items;
        if (data_->type == type) {
            for (const auto& item : data_->items) items.push_back(std::make_unique<FakeShape>(item));
        }
        return items;
    }
    std::shared_ptr<FakeShapeData> data_;
};

inline std::vector<std::unique_ptr<PresentationShape>> Shapes(const std::vector<std::shared_ptr<FakeShapeData>>& data) {
    std::vector<std::unique_ptr<PresentationShape>> shapes;
    for (const auto& shape : data) shapes.push_back(std::make_unique<FakeShape>(shape));
    return shapes;
}

struct FakePresentation {
    int windows = 1;
    PresentationViewType view = PresentationViewType::Normal;
    PresentationSelectionType selection = PresentationSelectionType::None;
    std::vector<std::vector<std::shared_ptr<FakeShapeData>>> slides;  // every slide's shapes
    // Zero-based indexes into slides, used without a range check and in the order given here.
    std::vector<int> selected_slides;
    std::vector<std::shared_ptr<FakeShapeData>> selected_shapes;
    std::shared_ptr<FakeText> selected_text = std::make_shared<FakeText>();
    // Null until a test sets it, which it must do before SelectedTextFrameRange is called. Edits
    // to selected_text show up here only if both point at the same FakeText.
    std::shared_ptr<FakeShapeData> text_frame;  // holds the selected text
    int unselects = 0;
};

class FakeSlide : public PresentationSlide {
public:
    explicit FakeSlide(std::vector<std::shared_ptr<FakeShapeData>> shapes) : shapes_(std::move(shapes)) {}
    // The qualifier is needed because this method's own name hides the free function Shapes.
    std::vector<std::unique_ptr<PresentationShape>> Shapes() override { return testing::Shapes(shapes_); }

private:
    std::vector<std::shared_ptr<FakeShapeData>> shapes_;
};

class FakeWindow : public PresentationWindow {
public:
    explicit FakeWindow(FakePresentation& p) : p_(p) {}
    PresentationViewType ViewType() override { return p_.view; }
    PresentationSelectionType SelectionType() override { return p_.selection; }
    std::vector<std::unique_ptr<PresentationSlide>> SlideRange() override {
        std::vector<std::unique_ptr<PresentationSlide>> slides;
        for (int index : p_.selected_slides) slides.push_back(std::make_unique<FakeSlide>(p_.slides[index]));
        return slides;
    }
    std::vector<std::unique_ptr<PresentationShape>> ShapeRange() override { return Shapes(p_.selected_shapes); }
    std::unique_ptr<PresentationTextRange> SelectedTextRange() override {
        return std::make_unique<FakeTextRange>(p_.selected_text);
    }
    std::unique_ptr<PresentationTextRange> SelectedTextFrameRange() override {
        return std::make_unique<FakeTextRange>(p_.text_frame->text);
    }
    // Only counts the call; the selection stays as the test set it.
    void Unselect() override { ++p_.unselects; }

private:
    FakePresentation& p_;
};

class FakePresentationApplication : public PresentationApplication {
public:
    explicit FakePresentationApplication(FakePresentation& p) : p_(p) {}
    int WindowsCount() override { return p_.windows; }
    std::unique_ptr<PresentationWindow> ActiveWindow() override {
        // Null without a window, so a caller has to check WindowsCount or the result before using
        // it.
        return p_.windows > 0 ? std::make_unique<FakeWindow>(p_) : nullptr;
    }

private:
    FakePresentation& p_;
};

}  // namespace mv::officeaddins::impress::testing
