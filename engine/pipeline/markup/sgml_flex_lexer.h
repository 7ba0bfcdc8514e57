#pragma once
// Declares SGMLFlexLexer, the scanner class flex generates from
// sgml_scanner.l. The generated source declares it itself and defines
// MV_SGML_FLEX_LEXER_DECLARED before including us.

#ifndef MV_SGML_FLEX_LEXER_DECLARED
#define MV_SGML_FLEX_LEXER_DECLARED
#undef yyFlexLexer
#define yyFlexLexer SGMLFlexLexer
#include <FlexLexer.h>
#undef yyFlexLexer
#endif
