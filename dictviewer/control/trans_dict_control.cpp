#include "dictviewer/control/trans_dict_control.h"

#include <cstdio>
#include <cstdlib>

#include <QApplication>
#include <QVBoxLayout>

#include "platform/com/bstr.h"

namespace mv::dictviewer {

// Where the look-up threads leave their results: read only on the main
// thread, so the control can leave before a look-up ends.
struct TransDictControl::Mailbox {
    TransDictControl* owner = nullptr;
};

namespace {

using Table = atl::DispatchImpl<ITransDictControl>;

// With MEROVANCE_DICTCONTROL_LOG naming a file, every finished look-up adds
// a line to it: the text, a tab and what the window shows (lines joined by
// " | "), so that a look-up in another process can be followed.
void LogLookup(const std::u16string& text, const QString& shown) {
    const char* path = std::getenv("MEROVANCE_DICTCONTROL_LOG");
    if (!path || !*path) return;
    QString line = QString::fromStdU16String(text) + "\t" + shown;
    line.replace("\n", " | ");
    if (std::FILE* file = std::fopen(path, "a")) {
        const QByteArray bytes = (line + "\n").toUtf8();
        std::fwrite(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), file);
        std::fclose(file);
    }
}

}  // namespace

TransDictControl::TransDictControl() : mailbox_(std::make_shared<Mailbox>()) { mailbox_->owner = this; }

TransDictControl::~TransDictControl() {
    mailbox_->owner = nullptr;
    delete view_.data();
    delete input_.data();
}

HRESULT TransDictControl::QueryInterface(REFIID riid, void** out) {
    return QueryInterfaceTable<Table, Via<IDispatch, Table>, ITransDictControlSite>(this, riid, out);
}

HRESULT TransDictControl::AttachEngine(IDispatch* engine, LONG, IDispatch* callback, LONG) {
    engine_ = engine;
    callback_ = nullptr;
    if (callback) callback->QueryInterface(IID_ITransDictCallback, callback_.ReleaseAndGetVoidAddressOf());
    return S_OK;
}

HRESULT TransDictControl::LookupText(BSTR text) {
    // A text that replaces a running look-up ends that one first.
    if (running_) {
        running_ = false;
        NotifyFinished();
    }
    const unsigned generation = ++generation_;
    running_ = true;
    text_ = std::u16string(BstrView(text));
    if (view_) view_->ShowLookingUp(text_);
    if (input_ && !text_.empty()) input_->setText(QString::fromStdU16String(text_));

    std::weak_ptr<Mailbox> mailbox = mailbox_;
    auto deliver = [mailbox, generation](DictLookupOutcome outcome) {
        // From the manager's thread (or this one) to the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [mailbox, generation, outcome = std::move(outcome)]() mutable {
                if (auto box = mailbox.lock(); box && box->owner) box->owner->Finish(generation, std::move(outcome));
            },
            Qt::QueuedConnection);
    };
    if (!engine_) {
        deliver(DictLookupOutcome{E_UNEXPECTED, {}});
        return S_OK;
    }
    StartDictionaryLookup(engine_.Get(), text_, deliver);
    return S_OK;
}

void TransDictControl::Finish(unsigned generation, DictLookupOutcome outcome) {
    if (generation != generation_ || !running_) return;
    running_ = false;
    if (view_) {
        if (FAILED(outcome.result)) {
            view_->ShowFailure(text_);
        } else {
            view_->ShowEntries(text_, outcome.entries);
        }
        LogLookup(text_, view_->toPlainText());
    }
    NotifyFinished();
}

void TransDictControl::NotifyFinished() {
    ComPtr<ITransDictCallback> callback = callback_;
    if (callback) callback->LookupFinished();
}

void TransDictControl::RequestLookup(const std::u16string& word) {
    ComPtr<ITransDictCallback> callback = callback_;
    if (!callback) return;
    Bstr text{std::u16string_view(word)};
    callback->RequestLookup(text.Get());
}

HRESULT TransDictControl::CreateInHost(BSTR hostName) {
    if (view_) return S_OK;
    const QString name = QString::fromUtf16(BstrView(hostName).data(), static_cast<qsizetype>(BstrView(hostName).size()));
    if (name.isEmpty() || !QApplication::instance()) return E_INVALIDARG;
    QWidget* host = nullptr;
    for (QWidget* widget : QApplication::allWidgets()) {
        if (widget->objectName() == name) {
            host = widget;
            break;
        }
    }
    if (!host) return E_INVALIDARG;
    auto* layout = host->layout();
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The field where a user who started the viewer alone types a word.
    input_ = new QLineEdit(host);
    input_->setObjectName("TransDictControlInput");
    input_->setPlaceholderText(QString::fromUtf8("調べる語句を入力して Enter"));
    input_->setClearButtonEnabled(true);
    QObject::connect(input_, &QLineEdit::returnPressed, input_, [this] {
        const std::u16string word = input_->text().trimmed().toStdU16String();
        if (!word.empty()) RequestLookup(word);
    });
    layout->addWidget(input_);
    host->setFocusProxy(input_);
    view_ = new DictResultView(host);
    view_->setObjectName("TransDictControlView");
    view_->SetWordRequest([this](const std::u16string& word) { RequestLookup(word); });
    layout->addWidget(view_);
    input_->show();
    view_->show();
    input_->setFocus();
    return S_OK;
}

}  // namespace mv::dictviewer
