#pragma once
// Semantic features of entries: the atom table that names the semantic
// classes, and the reader that turns a feature text such as
// "SUBJ human OBJ1 food" into the restriction records a translation carries.

#include <span>
#include <string_view>

#include "engine/dictionary/semantic_slot.h"

namespace mv {

// Codes of the atoms the readers themselves use.
inline constexpr int kHumanAtom = 198;
inline constexpr int kDospeakAtom = 151;

// Every atom name; an atom's code is its position, and position 0 is no
// real atom.
std::span<const char* const> SemanticAtomTable();
// The code of a name (exact, case-sensitive), or 0 when there is none.
int SemanticAtomCode(std::string_view name);

// Fills the four records from the text ("N", "SUBJ", "OBJ1", "OBJ2" select
// records 1, 1, 2, 3; atom names, "-atom" excluded, "\"word\"" literals) and
// returns them. Unknown atoms, an eleventh atom and a third literal word of
// a record are dropped; a null or empty text leaves four cleared records.
SemanticSlot* ParseSemanticSlots(SemanticSlot (&records)[4], const char* text);

// A subject that may be human may also be one that speaks: the first
// "human" becomes "dospeak" and "human" moves to the end when there is room.
void AddDospeakToHumanSubject(SemanticSlot& record);

bool SemanticSlotsAreEmpty(const SemanticSlot (&records)[3]);

// A noun record is copied alone (the other two left empty); otherwise all
// three are copied.
SemanticSlot* CopySemanticSlots(SemanticSlot (&destination)[3], const SemanticSlot (&source)[3]);

// Three constant records parsed from "N", and from "N townname personname
// product" for proper nouns.
const SemanticSlot* NounSemanticSlots();
const SemanticSlot* ProperNounSemanticSlots();

}  // namespace mv
