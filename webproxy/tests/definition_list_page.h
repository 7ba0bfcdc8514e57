#pragma once
// A page of a reference manual for the translating displays of both proxies.

#include <regex>
#include <string>
#include <vector>

namespace mv::webproxy::testing {

// A reference manual's definition list: a function's synopsis whose words
// the engine lets through, parameters in VAR, links around VAR and a
// style sheet in the head.
inline constexpr char kDefinitionListPage[] =
    "<HTML><HEAD><TITLE>The Basics</TITLE><STYLE type=\"text/css\">\n<!--\nvar { font-style: italic }\n-->\n</STYLE>"
    "</HEAD><BODY><DL class=\"def\">\n<DT id=\"f1\"><SPAN class=\"category\">Function: </SPAN><SPAN><STRONG>ffi_status"
    "</STRONG> <EM>ffi_prep_cif (ffi_cif *<VAR>cif</VAR>, ffi_abi <VAR>abi</VAR>, unsigned int <VAR>nargs</VAR>)"
    "</EM><A href=\"#f1\" class=\"copiable-anchor\"> &para;</A></SPAN></DT>\n<DD><P>This initializes <VAR>cif</VAR>"
    " according to the given parameters.</P>\n<P><VAR>abi</VAR> is the ABI to use. See <A href=\"Types.html\">Types"
    "</A> for more information.</P></DD>\n<DT><A href=\"size.html\"><VAR>size</VAR></A></DT><DD>The size of the house."
    "</DD>\n<DT><A href=\"house.html\">The big house</A></DT><DD>I see <A href=\"book.html\"><VAR>the book</VAR></A> on"
    " the table.</DD>\n</DL></BODY></HTML>";

// Words with elements inside them (a version placeholder, a library name)
// and a name whose words lie in two elements.
inline constexpr char kWordsWithMarkupPage[] =
    "<HTML><HEAD><TITLE>Versions</TITLE></HEAD><BODY><P>Install the package python<EM>X</EM>.<EM>Y</EM> first.</P>\n"
    "<P>The file lib<VAR>name</VAR>.so is loaded.</P>\n<P>We flew to <STRONG>New</STRONG> <EM>York</EM> today.</P>\n"
    "<P>Use <EM>X</EM>.<EM>Y</EM> here.</P>\n<P>Read it with <CODE>--file=<VAR>path</VAR></CODE> always.</P></BODY></HTML>";

// The inline elements of the text that hold nothing.
inline std::vector<std::string> EmptyInlineElements(const std::string& text) {
    static const std::regex empty("<(A|VAR|EM|STRONG|SPAN|CODE|B|I)( [^>]*)?></\\1>", std::regex::icase);
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), empty); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

}  // namespace mv::webproxy::testing
