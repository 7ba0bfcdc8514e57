#include "clientbase/qt/dictionary_credit_label.h"

#include <QLabel>

#include "clientbase/ui/dictionary_credit.h"

namespace mv::client {

QLabel* NewDictionaryCreditLabel(QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(kDictionaryCredit), parent);
    label->setObjectName(kDictionaryCreditLabel);
    label->setTextFormat(Qt::PlainText);
    // The line is longer than the boxes' names; wrapping keeps the boxes narrow.
    label->setWordWrap(true);
    return label;
}

}  // namespace mv::client
