#pragma once
// Declares MarkupTagsFlexLexer, the scanner class flex generates from
// markup_tags_scanner.l. The generated source declares it itself and
// defines MV_MARKUP_TAGS_FLEX_LEXER_DECLARED before including us.

#ifndef MV_MARKUP_TAGS_FLEX_LEXER_DECLARED
#define MV_MARKUP_TAGS_FLEX_LEXER_DECLARED
#undef yyFlexLexer
#define yyFlexLexer MarkupTagsFlexLexer
#include <FlexLexer.h>
#undef yyFlexLexer
#endif
