#pragma once
// Japanese sets the scene first: adverbs of time and frequency, and the
// question adverb of a wh-question, stand at the front of their clause's
// predicate (right after the subject), whatever their place in English.

namespace mv {

struct GenerationNode;

// Runs on the tree in Japanese order (after the conversion passes). The
// question adverb of "where/when/why/how + auxiliary + clause", and the
// question word of "what/which color + auxiliary + clause", moves into the
// clause's predicate; adverbs of time and frequency move to the front of the
// predicate they modify, in their English order. Subordinate clauses, noun
// phrases and infinitives keep theirs.
void FrontSceneAdverbs(GenerationNode* root);

}  // namespace mv
