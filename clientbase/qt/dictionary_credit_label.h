#pragma once
// The line of the about boxes that credits the built-in dictionary's sources
// (clientbase/ui/dictionary_credit.h), as a label of its own.

class QLabel;
class QWidget;

namespace mv::client {

// The label's object name, by which tests find it.
inline constexpr char kDictionaryCreditLabel[] = "dictionaryCredit";

// A plain-text, word-wrapped label with the credit.
QLabel* NewDictionaryCreditLabel(QWidget* parent = nullptr);

}  // namespace mv::client
