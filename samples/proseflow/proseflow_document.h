#pragma once
// The paragraph sample's document, free of any window toolkit: a memo cut into
// paragraphs, some of them headings, with a page header, a table of contents
// whose lines link to the headings, and a bookmark for every heading.

#include <string>
#include <vector>

namespace folium {
class TFolium;
}

namespace proseflow {

// The program's title: the window's caption and the page header of the PDF.
inline constexpr char16_t kTitle[] = u"Folium Paragraph Demo";

// The memo the program starts with; it ships next to the program.
inline constexpr char kDefaultMemo[] = "lines.rtf";

// The lines of a plain text file in UTF-8 (a CR before a line's end is dropped).
// Throws folium::EFolium naming the file when it cannot be read, and
// folium::samples::ENotText when it is not text (a picture, a PDF).
std::vector<std::u16string> LoadLines(const std::string& path);

// Fills pdf with the memo: A4 pages with 5 mm margins, the title centred in the
// page header, the table of contents in section 0, the paragraphs in section 1
// and a bookmark for the contents and for each heading. Paragraphs are
// separated by blank lines; which of them are headings is fixed by position.
void BuildMemo(const std::vector<std::u16string>& lines, folium::TFolium& pdf);

}  // namespace proseflow
