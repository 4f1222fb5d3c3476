#pragma once
// Right-to-left and mixed-direction text (Unicode's bidirectional algorithm,
// through ICU): the embedding levels of a paragraph's characters, and the
// order in which a line's pieces are laid from left to right.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace folium {

// Whether text may be laid out other than left to right: it holds a
// character of a right-to-left script or a directional control. Text without
// one (nearly all text in most documents) skips the algorithm.
bool MayNeedBidi(std::u16string_view text) noexcept;

// The direction of text's first strong character: 0 left to right, 1 right
// to left, -1 when it has none.
int FirstStrongDirection(std::u16string_view text) noexcept;

// The embedding level of each UTF-16 unit of text, a paragraph at
// paragraphLevel (0 left to right, 1 right to left): odd levels run right to
// left. Explicit embeddings and isolates in the text are honoured.
void ResolveLevels(std::u16string_view text, uint8_t paragraphLevel, std::vector<uint8_t>& levels);

// The visual order of pieces with these levels: order[v] is the piece at
// visual position v, counted from the left (the reversal of the algorithm's
// rule L2).
void VisualOrder(const std::vector<uint8_t>& levels, std::vector<int32_t>& order);

// Whether text has a letter written right to left (Hebrew, Arabic, ...).
bool HasRightToLeftLetter(std::u16string_view text) noexcept;

// Neutral characters laid right to left as a left-to-right reader draws
// them: in reverse order, each bracket or other mirrored character as its
// mirror image. A surrogate pair stays one character.
std::u16string MirroredReversed(std::u16string_view text);

}  // namespace folium
