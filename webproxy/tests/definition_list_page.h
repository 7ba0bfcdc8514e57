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

// Emphasis on words the translation renders with the sentence's form (an
// imperative's please, a future's will), and links whose sentence-end
// stop the translation moves to the end.
inline constexpr char kEmphasisAndLinkEndsPage[] =
    "<HTML><BODY><P>Bisect the versions. <STRONG>Please</STRONG> include session transcripts (as described in the "
    "last bullet point above) of <STRONG>both the working and failing versions.</STRONG> Often, the source of the "
    "problem can instantly identified by looking at the differences.</P>\n<P>Under no circumstances put your "
    "<STRONG>mailhost</STRONG> or <STRONG>any host you accept mail from</STRONG> into your reject file. You "
    "<STRONG>will</STRONG> lose mail if you do this!</P>\n<P>Note that this document is partly superseded by "
    "<A HREF=\"notes.html\">the updated design notes.</A></P></BODY></HTML>";

// Every match of the pattern in the text.
inline std::vector<std::string> AllMatches(const std::string& text, const std::regex& pattern) {
    std::vector<std::string> found;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
        found.push_back(it->str());
    return found;
}

// The inline elements of the text that hold nothing.
inline std::vector<std::string> EmptyInlineElements(const std::string& text) {
    static const std::regex empty("<(A|VAR|EM|STRONG|SPAN|CODE|B|I)( [^>]*)?></\\1>", std::regex::icase);
    return AllMatches(text, empty);
}

// The inline elements of the text opened again inside themselves.
inline std::vector<std::string> NestedInlineElements(const std::string& text) {
    static const std::regex nested("<(A|VAR|EM|STRONG|CODE|B|I)[ >]([^<]|<(?!/\\1>))*<\\1[ >]", std::regex::icase);
    return AllMatches(text, nested);
}

}  // namespace mv::webproxy::testing
