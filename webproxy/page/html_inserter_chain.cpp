/*
 * Builds a pull chain in which the start-of-body filter reads from the inserted filters, these
 * from the tokenizer, and the tokenizer from the source. The constructor makes both ends, but the
 * middle is linked on the first NextToken: a virtual call from the base constructor would not
 * reach the derived hook, whose filters do not exist yet. All stages share one generator and one
 * store.
 */
#include "webproxy/page/html_inserter_chain.h"

#include "engine/pipeline/markup/markup_tags.h"

namespace mv::page {

HTMLInserterChain::HTMLInserterChain(Producer* source, MarkupTags* tags, TokenIdGenerator* generator,
                                     TokenTextStore* store)
    : tags_(tags) {
    // The parameters themselves are replaced, so every stage made below gets the same objects
    // whether they were passed in or are owned here.
    if (generator == nullptr) {
        ownedGenerator_ = std::make_unique<TokenIdGenerator>();
        generator = ownedGenerator_.get();
    }
    if (store == nullptr) {
        ownedStore_ = std::make_unique<TokenTextStore>();
        store = ownedStore_.get();
    }
    generator_ = generator;
    store_ = store;
    // A table that already has a store keeps it.
    if (tags_->GetTextStore() == nullptr) tags_->SetTextStore(store);
    SetLink(source);
    SetTokenIdGenerator(generator);
    SetTokenTextStore(store);
    // A page's tokens are released once written or dropped, so the store
    // holds only what is still on its way, however long the page.
    generator_->SetRecycling(true);
    tokenizer_ = std::make_unique<SGMLTokenizer>(source, tags, generator, store);
    tokenizer_->SetDropConsumedTokens(true);
    startOfBody_ = std::make_unique<HTMLStartOfBodyFilter>(tokenizer_.get(), tags, generator, store);
}

HTMLInserterChain::~HTMLInserterChain() {
    // The stages go before the generator and store they use.
    startOfBody_.reset();
    // Goes second, because the start-of-body filter may be linked to it.
    tokenizer_.reset();
}

Token HTMLInserterChain::NextToken() {
    if (notYetConnected_) {
        startOfBody_->SetLink(InsertBeforeStartOfBody(tokenizer_.get()));
        notYetConnected_ = false;
    }
    return startOfBody_->NextToken();
}

// The filters take Generator() and Store() instead of the parameters, which may be null; the base
// constructor has already filled in the replacements. Their source link is only a first value that
// the hook overwrites.
HTMLHandAChain::HTMLHandAChain(Producer* source, MarkupTags* tags, TokenIdGenerator* generator,
                               TokenTextStore* store, InlineTranslator* translator)
    : HTMLInserterChain(source, tags, generator, store),
      headersAndAnchors_(source, tags, Generator(), Store()),
      dontCopy_(source, tags, Generator(), Store()),
      inline_(source, tags, Generator(), Store(), translator),
      tagTranslator_(source, tags, Generator(), Store()) {}

// The order matters: dropped tags must be gone before brackets are placed, the inline filter needs
// the brackets, and the tag step comes last so that it also sees the FONT tags the inline filter
// adds.
Producer* HTMLHandAChain::InsertBeforeStartOfBody(Producer* producer) {
    dontCopy_.SetLink(producer);
    headersAndAnchors_.SetLink(&dontCopy_);
    inline_.SetLink(&headersAndAnchors_);
    tagTranslator_.SetLink(&inline_);
    return &tagTranslator_;
}

HTMLPassThroughChain::HTMLPassThroughChain(Producer* source, MarkupTags* tags, TokenIdGenerator* generator,
                                           TokenTextStore* store)
    : HTMLInserterChain(source, tags, generator, store), tagTranslator_(source, tags, Generator(), Store()) {
    // The base constructor has made the tokenizer by now, and no token has been read yet.
    Tokenizer().SetJoinText(true);
}

Producer* HTMLPassThroughChain::InsertBeforeStartOfBody(Producer* producer) {
    tagTranslator_.SetLink(producer);
    return &tagTranslator_;
}

}  // namespace mv::page
