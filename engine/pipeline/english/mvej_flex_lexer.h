#pragma once
// Declares MVEJFlexLexer, the scanner class flex generates from
// english_scanner.l. The generated source declares it itself and defines
// MV_MVEJ_FLEX_LEXER_DECLARED before including us.

#ifndef MV_MVEJ_FLEX_LEXER_DECLARED
#define MV_MVEJ_FLEX_LEXER_DECLARED
#undef yyFlexLexer
#define yyFlexLexer MVEJFlexLexer
#include <FlexLexer.h>
#undef yyFlexLexer
#endif
